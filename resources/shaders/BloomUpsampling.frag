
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

in vec2 v_TextureCoord;

layout(location = 0) out vec4 out_Color;

uniform sampler2D s_Texture0;

void main() {
    float aspect = u_Viewport.z / u_Viewport.w;
    float dx = 0.01;
    float dy = 0.01 * aspect;
    vec2 uv = v_TextureCoord;
    vec4 sum = texture(s_Texture0, uv) * 4.0;
    sum += (texture(s_Texture0, uv + vec2(0.0, -dy)) + texture(s_Texture0, uv + vec2(0.0, dy)) +
            texture(s_Texture0, uv + vec2(-dx, 0.0)) + texture(s_Texture0, uv + vec2(dx, 0.0))) *
           2.0;
    sum += texture(s_Texture0, uv + vec2(-dx, -dy)) + texture(s_Texture0, uv + vec2(dx, -dy)) +
           texture(s_Texture0, uv + vec2(-dx, dy)) + texture(s_Texture0, uv + vec2(dx, dy));
    out_Color = sum / 16.0;
}
