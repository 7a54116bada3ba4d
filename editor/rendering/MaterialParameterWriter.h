#pragma once

#include <string>
#include <vector>

#include "editor/graphics/Shader.h"
#include "engine/common/VariantParameter.h"

namespace lumeditor::rendering {

// Writes one material parameter value, read as `type`, at the member of the shader's
// ub_MaterialParameters in the block image, in single precision: int, enum and bool as int,
// float to float4 and colour as vectors. Curves, gradients and images have no block member and
// are not written. Integers beyond 32 bits are clamped rather than converted undefinedly.
void writeMaterialParameter(graphics::Shader& shader, const std::string& member,
                            const emberlume::VariantParameter::Value& value,
                            emberlume::VariantParameter::Value::Type type, std::vector<unsigned char>& image);

}
