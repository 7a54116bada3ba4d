
#version 330 core

in vec2 v_TextureCoord;

layout(location = 0) out vec4 out_Color;

uniform sampler2D s_Texture0;

void main() {
    vec2 t = 1.0 / vec2(textureSize(s_Texture0, 0));
    vec2 uv = v_TextureCoord;
    vec4 sum = texture(s_Texture0, uv) * 0.125;
    sum += (texture(s_Texture0, uv + vec2(-2.0 * t.x, -2.0 * t.y)) + texture(s_Texture0, uv + vec2(2.0 * t.x, -2.0 * t.y)) +
            texture(s_Texture0, uv + vec2(-2.0 * t.x, 2.0 * t.y)) + texture(s_Texture0, uv + vec2(2.0 * t.x, 2.0 * t.y))) *
           0.03125;
    sum += (texture(s_Texture0, uv + vec2(0.0, -2.0 * t.y)) + texture(s_Texture0, uv + vec2(0.0, 2.0 * t.y)) +
            texture(s_Texture0, uv + vec2(-2.0 * t.x, 0.0)) + texture(s_Texture0, uv + vec2(2.0 * t.x, 0.0))) *
           0.0625;
    sum += (texture(s_Texture0, uv + vec2(-t.x, -t.y)) + texture(s_Texture0, uv + vec2(t.x, -t.y)) +
            texture(s_Texture0, uv + vec2(-t.x, t.y)) + texture(s_Texture0, uv + vec2(t.x, t.y))) *
           0.125;
    out_Color = sum;
}
