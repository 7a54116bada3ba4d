
#version 330 core

{common}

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

layout(location = 0) in vec3 in_Vertex;
layout(location = 1) in vec3 in_Normal;
layout(location = 2) in vec2 in_TextureCoord;
layout(location = 3) in vec3 in_Position;
layout(location = 4) in vec3 in_Size;
layout(location = 5) in vec3 in_Rotation;
layout(location = 6) in vec4 in_Color;
layout(location = 7) in vec3 in_Velocity;
layout(location = 8) in float in_Life;
layout(location = 9) in int in_Id;

out vec3 v_WorldPosition;
out vec3 v_WorldNormal;
out vec2 v_TextureCoord;
out vec4 v_Color;
out vec3 v_Velocity;
out vec4 v_CurrClipPosition;
out vec4 v_PrevClipPosition;
out float v_Life;
flat out int v_Id;

void main() {
    vec3 O = u_Offset.xyz;
    vec3 P = in_Position;
    vec3 local = rotate3d(in_Vertex * in_Size, u_Pivot.xyz * in_Size, in_Rotation);
    vec3 localNormal = rotate3d(in_Normal, u_Pivot.xyz, in_Rotation);
    mat3 M = mat3(1.0);
    if (u_AlignmentMode == ALIGNMENT_MOTION) {
        M = lookAt(in_Velocity);
    } else if (u_AlignmentMode == ALIGNMENT_EMISSION) {
        M = lookAt(u_EmitterPosition.xyz - P);
    } else if (u_AlignmentMode == ALIGNMENT_EMITTER) {
        M = rotateEuler(radians(u_EmitterOrientation.xyz));
    }
    vec3 worldPosition = O + P + M * local;
    vec3 worldNormal = M * localNormal;
    v_WorldPosition = worldPosition;
    v_WorldNormal = dot(worldNormal, worldNormal) > 0.0 ? normalize(worldNormal) : vec3(0.0, 0.0, 1.0);
    v_TextureCoord = in_TextureCoord;
    v_Color = toLinearColor(in_Color);
    v_Velocity = in_Velocity;
    v_CurrClipPosition = u_ProjectionMatrix * u_ViewMatrix * vec4(worldPosition, 1.0);
    v_PrevClipPosition = u_ProjectionMatrix * u_ViewMatrix * vec4(worldPosition - in_Velocity / 60.0, 1.0);
    v_Life = in_Life;
    v_Id = in_Id;
    gl_Position = v_CurrClipPosition;
}
