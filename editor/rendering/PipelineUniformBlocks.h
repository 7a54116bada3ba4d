#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace lumeditor::rendering {

// Byte images of the uniform blocks that the pipeline's shaders share, in the std140
// layout the shaders declare: 32-bit scalars, single-precision floats, column-major
// matrices, arrays with a stride of 16 bytes. The static assertions below pin every offset,
// and the rendering tests compare them with what the driver reports for linked programs.

enum class UniformBindingPoint : std::uint32_t {
    global = 0,
    particleType = 1,
    lightSources = 2,
    materialParameters = 3,
    postProcessParameters = 4,
};

struct GlobalUniformBlock {
    glm::mat4 projectionMatrix{1.0f};
    glm::mat4 viewMatrix{1.0f};
    // (0, 0, frame width, frame height)
    glm::vec4 viewport{0.0f};
    // (x, y, z, 0)
    glm::vec4 cameraPosition{0.0f};
    // (near plane, far plane, 0, 0)
    glm::vec4 cameraRange{0.0f};
    float time = 0.0f;
    std::int32_t effect3d = 0;
};

struct ParticleTypeUniformBlock {
    glm::vec4 offset{0.0f};
    glm::vec4 pivot{0.0f};
    glm::vec4 emitterPosition{0.0f};
    // Degrees.
    glm::vec4 emitterOrientation{0.0f};
    std::int32_t alignmentMode = 0;
    std::int32_t trailId = 0;
    std::int32_t trailTextureRotation = 0;
    float trailTextureTiling = 0.0f;
    float effectTime = 0.0f;
    float emitterTime = 0.0f;
};

// One light slot. The defaults are those of an empty slot: no intensity, so it adds
// nothing, and the shaders skip it before normalising its zero direction.
struct LightSourceUniform {
    glm::vec4 position{0.0f};
    glm::vec4 direction{0.0f};
    glm::vec4 color{1.0f};
    float intensity = 0.0f;
    float range = 1.0f;
    float attenuation = 1.0f;
    float spotAngle = 0.0f;
    float spotAngleAttenuation = 1.0f;
    std::int32_t type = 0;
    std::array<std::int32_t, 2> padding{};
};

struct LightSourcesUniformBlock {
    static constexpr std::size_t maxLightSources = 8;

    glm::vec4 ambientLight{0.0f};
    std::array<LightSourceUniform, maxLightSources> lightSources{};
};

struct PostProcessParametersUniformBlock {
    static constexpr std::size_t floatParameterCount = 256;
    static constexpr std::size_t intParameterCount = 64;

    std::array<glm::vec4, floatParameterCount> parameterFloat{};
    std::array<glm::ivec4, intParameterCount> parameterInt{};
};

// A block member as the shaders name it, with its byte offset in the block image.
struct UniformBlockMember {
    const char* name;
    std::uint32_t offset;
};

struct UniformBlockLayout {
    const char* name;
    UniformBindingPoint bindingPoint;
    std::uint32_t size;
    // The members the driver lists by name; arrays of scalars and vectors by their first
    // element ("u_ParameterFloat[0]"), arrays of structures by the first element's members.
    std::array<UniformBlockMember, 16> members;
    std::size_t memberCount;
};

// Drivers may report a block's size rounded up to whole 16-byte rows (Mesa reports 192 bytes
// for the 184 of ub_Global); a uniform buffer bound to a block must be at least that large,
// so buffers are sized by this rather than by the structure alone.
constexpr std::uint32_t uniformBufferSize(std::uint32_t blockSize) {
    return (blockSize + 15u) / 16u * 16u;
}

// The four fixed blocks, with sizes and offsets taken from the C++ structures above.
const std::array<UniformBlockLayout, 4>& pipelineUniformBlockLayouts();

static_assert(sizeof(GlobalUniformBlock) == 184);
static_assert(offsetof(GlobalUniformBlock, viewMatrix) == 64);
static_assert(offsetof(GlobalUniformBlock, viewport) == 128);
static_assert(offsetof(GlobalUniformBlock, cameraPosition) == 144);
static_assert(offsetof(GlobalUniformBlock, cameraRange) == 160);
static_assert(offsetof(GlobalUniformBlock, time) == 176);
static_assert(offsetof(GlobalUniformBlock, effect3d) == 180);

static_assert(sizeof(ParticleTypeUniformBlock) == 88);
static_assert(offsetof(ParticleTypeUniformBlock, alignmentMode) == 64);
static_assert(offsetof(ParticleTypeUniformBlock, trailTextureTiling) == 76);
static_assert(offsetof(ParticleTypeUniformBlock, emitterTime) == 84);

static_assert(sizeof(LightSourceUniform) == 80);
static_assert(offsetof(LightSourceUniform, intensity) == 48);
static_assert(offsetof(LightSourceUniform, type) == 68);
static_assert(sizeof(LightSourcesUniformBlock) == 656);
static_assert(offsetof(LightSourcesUniformBlock, lightSources) == 16);

static_assert(sizeof(PostProcessParametersUniformBlock) == 5120);
static_assert(offsetof(PostProcessParametersUniformBlock, parameterInt) == 4096);

}
