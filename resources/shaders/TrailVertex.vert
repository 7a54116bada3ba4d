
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
layout(location = 1) in vec3 in_Size;
layout(location = 2) in vec4 in_Color;
layout(location = 3) in vec3 in_Velocity;
layout(location = 4) in vec3 in_Direction;
layout(location = 5) in vec3 in_DirectionToEdge;
layout(location = 6) in float in_Index;
layout(location = 7) in float in_Life;

out float g_TrailIndex;
out float g_TrailWidth;
out vec3 g_Direction;
out vec3 g_DirectionToEdge;
out vec4 g_Color;
out vec3 g_Velocity;
out float g_Life;

void main() {
    g_TrailIndex = in_Index;
    g_TrailWidth = max(in_Size.x, max(in_Size.y, in_Size.z));
    // Two points on one spot give a segment without direction (and a single point no sideways
    // vector): zero, not NaN.
    g_Direction = normalizeOrZero(in_Direction);
    g_DirectionToEdge = normalizeOrZero(in_DirectionToEdge);
    g_Color = toLinearColor(in_Color);
    g_Velocity = in_Velocity;
    g_Life = in_Life;
    gl_Position = vec4(u_Offset.xyz + in_Vertex, 1.0);
}
