/*
 * Builds one table that describes four shader uniform blocks: name, binding point, byte size and
 * the byte offsets of named members. Sizes and offsets come from sizeof and offsetof on the C++
 * structures, so they follow a change of a structure, while the shader names are plain strings
 * that must be kept in step by hand. The table is created on the first call and then shared by
 * reference.
 */
#include "editor/rendering/PipelineUniformBlocks.h"

namespace lumeditor::rendering {

namespace {

// Size of the structure itself, not rounded up to 16-byte rows: 184 for GlobalUniformBlock. A
// buffer for the block has to be sized with uniformBufferSize, which makes that 192.
template <typename Block>
constexpr std::uint32_t blockSize() {
    return static_cast<std::uint32_t>(sizeof(Block));
}

// Turns an offset counted from the start of the light array into one counted from the start of the
// block, by adding the 16 bytes of ambientLight. For type in slot 0 that is 16 + 68 = 84, for type
// in slot 7 it is 16 + 7 * 80 + 68 = 644.
constexpr std::uint32_t lightMember(std::size_t memberOffset) {
    return static_cast<std::uint32_t>(offsetof(LightSourcesUniformBlock, lightSources) + memberOffset);
}

}

const std::array<UniformBlockLayout, 4>& pipelineUniformBlockLayouts() {
    // The number that closes an entry is its memberCount and must be changed along with the list.
    // The members array has 16 places and the unused ones keep a null name, so a reader has to
    // stop at memberCount.
    static const std::array<UniformBlockLayout, 4> layouts{{
        {"ub_Global",
         UniformBindingPoint::global,
         blockSize<GlobalUniformBlock>(),
         {{{"u_ProjectionMatrix", offsetof(GlobalUniformBlock, projectionMatrix)},
           {"u_ViewMatrix", offsetof(GlobalUniformBlock, viewMatrix)},
           {"u_Viewport", offsetof(GlobalUniformBlock, viewport)},
           {"u_CameraPosition", offsetof(GlobalUniformBlock, cameraPosition)},
           {"u_CameraRange", offsetof(GlobalUniformBlock, cameraRange)},
           {"u_Time", offsetof(GlobalUniformBlock, time)},
           {"u_Effect3d", offsetof(GlobalUniformBlock, effect3d)}}},
         7},
        {"ub_ParticleType",
         UniformBindingPoint::particleType,
         blockSize<ParticleTypeUniformBlock>(),
         {{{"u_Offset", offsetof(ParticleTypeUniformBlock, offset)},
           {"u_Pivot", offsetof(ParticleTypeUniformBlock, pivot)},
           {"u_EmitterPosition", offsetof(ParticleTypeUniformBlock, emitterPosition)},
           {"u_EmitterOrientation", offsetof(ParticleTypeUniformBlock, emitterOrientation)},
           {"u_AlignmentMode", offsetof(ParticleTypeUniformBlock, alignmentMode)},
           {"u_TrailId", offsetof(ParticleTypeUniformBlock, trailId)},
           {"u_TrailTextureRotation", offsetof(ParticleTypeUniformBlock, trailTextureRotation)},
           {"u_TrailTextureTiling", offsetof(ParticleTypeUniformBlock, trailTextureTiling)},
           {"u_EffectTime", offsetof(ParticleTypeUniformBlock, effectTime)},
           {"u_EmitterTime", offsetof(ParticleTypeUniformBlock, emitterTime)}}},
         10},
        {"ub_LightSources",
         UniformBindingPoint::lightSources,
         blockSize<LightSourcesUniformBlock>(),
         {{{"u_AmbientLight", offsetof(LightSourcesUniformBlock, ambientLight)},
           {"u_LightSources[0].position", lightMember(offsetof(LightSourceUniform, position))},
           {"u_LightSources[0].direction", lightMember(offsetof(LightSourceUniform, direction))},
           {"u_LightSources[0].color", lightMember(offsetof(LightSourceUniform, color))},
           {"u_LightSources[0].intensity", lightMember(offsetof(LightSourceUniform, intensity))},
           {"u_LightSources[0].range", lightMember(offsetof(LightSourceUniform, range))},
           {"u_LightSources[0].attenuation", lightMember(offsetof(LightSourceUniform, attenuation))},
           {"u_LightSources[0].spotAngle", lightMember(offsetof(LightSourceUniform, spotAngle))},
           {"u_LightSources[0].spotAngleAttenuation", lightMember(offsetof(LightSourceUniform, spotAngleAttenuation))},
           {"u_LightSources[0].type", lightMember(offsetof(LightSourceUniform, type))},
           {"u_LightSources[7].type", lightMember(7 * sizeof(LightSourceUniform) + offsetof(LightSourceUniform, type))}}},
         11},
        {"ub_PostProcessParameters",
         UniformBindingPoint::postProcessParameters,
         blockSize<PostProcessParametersUniformBlock>(),
         {{{"u_ParameterFloat[0]", offsetof(PostProcessParametersUniformBlock, parameterFloat)},
           {"u_ParameterInt[0]", offsetof(PostProcessParametersUniformBlock, parameterInt)}}},
         2},
    }};
    return layouts;
}

}
