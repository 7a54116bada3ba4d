#version 330 core
{common}

in vec3 v_WorldPosition;
in vec3 v_WorldNormal;
in vec2 v_TextureCoord;
in vec4 v_Color;
in vec3 v_Velocity;
in vec4 v_CurrClipPosition;
in vec4 v_PrevClipPosition;
in float v_Life;
flat in int v_Id;

layout(location = 0) out vec4 out_Color;
layout(location = 1) out vec4 out_MotionVector;

layout(std140) uniform ub_Global {
    mat4 u_ProjectionMatrix;
    mat4 u_ViewMatrix;
    vec4 u_Viewport;
    vec4 u_CameraPosition;
    vec4 u_CameraRange;
    float u_Time;
    int u_Effect3d;
};

layout(std140) uniform ub_ParticleType {
    vec4 u_Offset;
    vec4 u_Pivot;
    vec4 u_EmitterPosition;
    vec4 u_EmitterOrientation;
    int u_AlignmentMode;
    int u_TrailId;
    int u_TrailTextureRotation;
    float u_TrailTextureTiling;
    float u_EffectTime;
    float u_EmitterTime;
};

const int MaxNumLightSources = 8;

layout(std140) uniform ub_LightSources {
    vec4 u_AmbientLight;
    LightSource u_LightSources[MaxNumLightSources];
};

layout(std140) uniform ub_MaterialParameters {
    vec3 u_Emission;
    float u_Roughness;
    float u_Metallic;
    int u_ColorBlendMode;
    int u_SpriteSheetRowNumber;
    int u_SpriteSheetColumnNumber;
    int u_SpriteSheetOrigin;
    int u_SpriteAnimationNumFrames;
    int u_SpriteAnimationStartFrame;
    float u_SpriteAnimationDuration;
    bool u_SpriteAnimationLoop;
    bool u_SoftParticles;
    float u_SoftParticleTransition;
    bool u_DistanceFade;
    float u_DistanceFadeTransition;
};

uniform sampler2D u_DepthTexture;
uniform sampler2D u_MainTexture;

vec3 directLighting(vec3 albedo) {
    vec3 N = normalize(v_WorldNormal);
    vec3 V = normalize(u_CameraPosition.xyz - v_WorldPosition);
    float roughness = clamp(u_Roughness, 0.0, 1.0);
    float metallic = clamp(u_Metallic, 0.0, 1.0);
    vec3 light = vec3(0.0);
    for (int i = 0; i < MaxNumLightSources; ++i) {
        if (u_LightSources[i].type == LIGHT_DIRECTIONAL) {
            directionalLighting(u_LightSources[i], N, V, albedo, roughness, metallic, light);
        } else if (u_LightSources[i].type == LIGHT_POINT) {
            pointLighting(u_LightSources[i], v_WorldPosition, N, V, albedo, roughness, metallic, light);
        } else if (u_LightSources[i].type == LIGHT_SPOT) {
            spotLighting(u_LightSources[i], v_WorldPosition, N, V, albedo, roughness, metallic, light);
        }
    }
    return light;
}

void main() {
    vec2 textureCoord = spriteSheetAnimation(v_TextureCoord, v_Life, u_SpriteSheetOrigin, u_SpriteAnimationStartFrame,
                                             u_SpriteAnimationNumFrames, u_SpriteSheetRowNumber,
                                             u_SpriteSheetColumnNumber, u_SpriteAnimationDuration,
                                             u_SpriteAnimationLoop);
    vec4 color = blend(texture(u_MainTexture, textureCoord), v_Color, u_ColorBlendMode);
    color.rgb = color.rgb * toLinearColor(u_AmbientLight).rgb + directLighting(color.rgb);
    color.rgb += u_Emission;
    if (u_SoftParticles) {
        color.a *= softParticleFade(u_DepthTexture, gl_FragCoord.xyz, u_CameraRange.x, u_CameraRange.y, u_Viewport.zw,
                                    u_SoftParticleTransition);
    }
    if (u_DistanceFade) {
        color.a *= distanceFade(gl_FragCoord.z, u_CameraRange.x, u_CameraRange.y, u_DistanceFadeTransition);
    }
    out_Color = vec4(color.rgb * color.a, color.a);
    out_MotionVector = calculateMotionVector(v_CurrClipPosition, v_PrevClipPosition, color.a);
}
