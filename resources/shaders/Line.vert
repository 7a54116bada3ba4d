
#version 330 core

layout(std140) uniform ub_Global {
    mat4 u_ProjectionMatrix;
    mat4 u_ViewMatrix;
    vec4 u_Viewport;
    vec4 u_CameraPosition;
    vec4 u_CameraRange;
    float u_Time;
    int u_Effect3d;
};

layout(location = 0) in vec4 in_Position;
layout(location = 1) in vec4 in_LinePosition;

out vec4 v_Position;
out vec4 v_LinePosition;

void main() {
    v_Position = in_Position;
    v_LinePosition = in_LinePosition;
    gl_Position = u_ProjectionMatrix * u_ViewMatrix * in_Position;
}
