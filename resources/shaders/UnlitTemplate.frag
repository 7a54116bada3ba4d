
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

layout(std140) uniform ub_MaterialParameters {
{parameter}
};

uniform sampler2D u_DepthTexture;
uniform sampler2D u_Texture0;
uniform sampler2D u_Texture1;
uniform sampler2D u_Texture2;
uniform sampler2D u_Texture3;
uniform sampler2D u_Texture4;
uniform sampler2D u_Texture5;
uniform sampler2D u_Texture6;
uniform sampler2D u_Texture7;

const int c_ValueBufferSize = 100;

void main() {
    vec3 out_Emission = vec3(0.0);
    float out_Roughness = 0.5;
    float out_Metallic = 0.0;
    out_Color = vec4(0.0, 0.0, 0.0, 1.0);

{main}

    out_Color.rgb += out_Emission;
    out_Color.rgb *= out_Color.a;
    out_MotionVector = calculateMotionVector(v_CurrClipPosition, v_PrevClipPosition, out_Color.a);
}
