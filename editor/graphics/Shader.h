#pragma once

#include <string>
#include <vector>

#include "editor/graphics/GraphicsDeviceObject.h"

namespace lumeditor::graphics {

// A linked shader program. Uniform values are not sent to the program: the setters write them
// into `buffer`, the caller's byte image of the uniform's block, at the offsets the linked
// program reports; the caller uploads the image into a uniform buffer.
class Shader final : public GraphicsDeviceObject {
public:
    explicit Shader(GraphicsDevice& device);
    // With an empty vertex or fragment source the object stays empty and nothing is raised.
    // A build that fails raises GraphicsDeviceException "Failed to create shader: " followed
    // by the build log.
    Shader(GraphicsDevice& device, const std::string& vertexSource, const std::string& fragmentSource,
        const std::string& geometrySource, const std::string& defines);
    // Then binds block i of `uniformBlockNames` to binding point i and sampler j of
    // `samplerNames` to texture unit j; an empty name keeps its position free.
    Shader(GraphicsDevice& device, const std::string& vertexSource, const std::string& fragmentSource,
        const std::string& geometrySource, const std::string& defines,
        const std::vector<std::string>& uniformBlockNames, const std::vector<std::string>& samplerNames);
    Shader(Shader&& other) noexcept;
    Shader& operator=(Shader&& other) noexcept;
    ~Shader() override;

    void bindUniformBlock(const std::string& blockName, std::uint32_t binding);
    void bindSampler(const std::string& samplerName, std::uint32_t unit);

    void setUniform(const std::string& name, const void* data, std::uint32_t size, unsigned char* buffer);
    void setUniformInt(const std::string& name, int value, unsigned char* buffer);
    void setUniformFloat(const std::string& name, float value, unsigned char* buffer);
    void setUniformVec2(const std::string& name, const float* value, unsigned char* buffer);
    void setUniformVec3(const std::string& name, const float* value, unsigned char* buffer);
    void setUniformVec4(const std::string& name, const float* value, unsigned char* buffer);
    void setUniformMat3(const std::string& name, const float* value, unsigned char* buffer);
    void setUniformMat4(const std::string& name, const float* value, unsigned char* buffer);

    std::uint32_t uniformBlockSize(const std::string& blockName);
    // The build log of a failed build; empty otherwise.
    const std::string& log() const { return buildLog; }

    // Size of the log buffer handed to the device.
    static constexpr std::uint32_t logCapacity = 2048;

private:
    std::string buildLog;
};

}
