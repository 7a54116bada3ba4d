/*
 * Converts one variant value to single precision or a 32-bit int and stores it in a CPU-side copy
 * of a uniform block, with the shader locating the member by name; the caller uploads the finished
 * copy.
 */
#include "editor/rendering/MaterialParameterWriter.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <glm/glm.hpp>

namespace lumeditor::rendering {

void writeMaterialParameter(graphics::Shader& shader, const std::string& member,
                            const emberlume::VariantParameter::Value& value,
                            emberlume::VariantParameter::Value::Type type, std::vector<unsigned char>& image) {
    using Value = emberlume::VariantParameter::Value;
    // An empty image means the block has no bytes to write into.
    if (image.empty()) {
        return;
    }
    switch (type) {
    case Value::type_int:
    case Value::type_enum: {
        // The clamp comes before the narrowing cast: 3000000000 is stored as 2147483647 instead of
        // turning negative.
        auto v = std::clamp<std::int64_t>(value.valueInt(), std::numeric_limits<std::int32_t>::min(),
                                          std::numeric_limits<std::int32_t>::max());
        shader.setUniformInt(member, static_cast<int>(v), image.data());
        break;
    }
    case Value::type_bool:
        shader.setUniformInt(member, value.valueBool() ? 1 : 0, image.data());
        break;
    case Value::type_float:
        shader.setUniformFloat(member, static_cast<float>(value.valueFloat()), image.data());
        break;
    case Value::type_float2: {
        // The local vector gives the setter consecutive floats to read, starting at &v.x.
        glm::vec2 v(value.valueFloat2());
        shader.setUniformVec2(member, &v.x, image.data());
        break;
    }
    case Value::type_float3: {
        glm::vec3 v(value.valueFloat3());
        shader.setUniformVec3(member, &v.x, image.data());
        break;
    }
    case Value::type_float4:
    case Value::type_color: {
        glm::vec4 v(value.valueFloat4());
        shader.setUniformVec4(member, &v.x, image.data());
        break;
    }
    // The member's bytes keep what the caller put there.
    default:
        break;
    }
}

}
