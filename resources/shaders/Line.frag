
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

in vec4 v_Position;
in vec4 v_LinePosition;

layout(location = 0) out vec4 out_Color;

void main() {
    const float radius = 0.04;
    float e = distance(v_Position, v_LinePosition);
    float f = (radius - e) / radius;
    float alpha = 0.5 * max(sign(f) * f * f, 0.0);
    float fade = smoothstep(1.0, 20.0, distance(v_Position.xz, u_CameraPosition.xz));
    alpha *= 1.0 - fade;
    out_Color = vec4(alpha);
}
