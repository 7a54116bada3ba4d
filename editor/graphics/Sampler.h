#pragma once

#include "editor/graphics/GraphicsDeviceObject.h"

namespace lumeditor::graphics {

class Sampler final : public GraphicsDeviceObject {
public:
    explicit Sampler(GraphicsDevice& device);
    // Raises GraphicsDeviceException "Failed to create sampler" when the device refuses.
    Sampler(GraphicsDevice& device, TextureFilter filter, TextureWrapMode mode, bool mipmaps);
    Sampler(Sampler&& other) noexcept;
    Sampler& operator=(Sampler&& other) noexcept;
    ~Sampler() override;
};

}
