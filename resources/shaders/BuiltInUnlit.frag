#version 330 core
{common}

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

layout(std140) uniform ub_MaterialParameters {
    vec3 u_Emission;
    int u_ColorBlendMode;
    bool u_SoftParticles;
    float u_SoftParticleTransition;
    bool u_DistanceFade;
    float u_DistanceFadeTransition;
};

uniform sampler2D u_DepthTexture;
uniform sampler2D u_MainTexture;

void main() {
    vec2 textureCoord = v_TextureCoord;
    vec4 color = blend(texture(u_MainTexture, textureCoord), v_Color, u_ColorBlendMode);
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
