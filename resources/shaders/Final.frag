
#version 330 core

layout(std140) uniform ub_PostProcessParameters {
    vec4 u_ParameterFloat[256];
    ivec4 u_ParameterInt[64];
};

in vec2 v_TextureCoord;

layout(location = 0) out vec4 out_Color;

uniform sampler2D s_Texture0;

void main() {
    vec4 col = texture(s_Texture0, v_TextureCoord);
    vec4 result = col;
    if (u_ParameterInt[0].x > 0) {
        vec4 background = u_ParameterFloat[0];
        background.rgb = pow(max(background.rgb, vec3(0.0)), vec3(2.2));
        float alpha = background.a * (1.0 - col.a) + col.a;
        // Over a transparent background a transparent pixel stays transparent black
        // rather than dividing by zero.
        vec3 rgb = alpha > 0.0 ? (background.rgb * background.a * (1.0 - col.a) + col.rgb * col.a) / max(alpha, 1.0e-6)
                               : vec3(0.0);
        result = vec4(rgb, alpha);
    }
    out_Color = vec4(pow(max(result.rgb, vec3(0.0)), vec3(1.0 / 2.2)), result.a);
}
