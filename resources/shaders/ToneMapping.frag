
#version 330 core

layout(std140) uniform ub_PostProcessParameters {
    vec4 u_ParameterFloat[256];
    ivec4 u_ParameterInt[64];
};

in vec2 v_TextureCoord;

layout(location = 0) out vec4 out_Color;

uniform sampler2D s_HdrTexture;
uniform sampler2D s_BloomTexture;

// The scene holds premultiplied colour; a fully transparent pixel has nothing to
// un-premultiply and stays black instead of dividing by zero.
vec3 unpremultiplied(vec4 color) {
    return color.a > 0.0 ? color.rgb / max(color.a, 1.0e-6) : vec3(0.0);
}

void main() {
    vec4 col = texture(s_HdrTexture, v_TextureCoord);
    if (u_ParameterInt[0].x != 0) {
        float exposure = max(u_ParameterFloat[0].x, 0.01);
        float bloomIntensity = clamp(u_ParameterFloat[1].x, 0.0, 1.0);
        col = mix(col, texture(s_BloomTexture, v_TextureCoord), bloomIntensity);
        vec3 rgb = unpremultiplied(col);
        out_Color = vec4(vec3(1.0) - exp(-rgb * exposure), col.a);
    } else {
        out_Color = vec4(unpremultiplied(col), col.a);
    }
}
