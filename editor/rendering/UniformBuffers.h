#pragma once

#include <cstdint>
#include <memory>

#include "editor/graphics/BufferObject.h"
#include "editor/graphics/GraphicsDevice.h"
#include "editor/rendering/PipelineUniformBlocks.h"

namespace lumeditor::rendering {

// An unfilled uniform buffer for a block of `size` bytes, as large as drivers report the block.
inline std::unique_ptr<graphics::BufferObject> uniformBuffer(graphics::GraphicsDevice& device, std::uint32_t size) {
    return std::make_unique<graphics::BufferObject>(device, graphics::BufferType::uniform, uniformBufferSize(size),
                                                    nullptr);
}

}
