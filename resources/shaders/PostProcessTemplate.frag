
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

layout(std140) uniform ub_PostProcessParameters {
    vec4 u_ParameterFloat[256];
    ivec4 u_ParameterInt[64];
};

in vec2 v_TextureCoord;

layout(location = 0) out vec4 out_Color;

uniform sampler2D s_Texture0;
uniform sampler2D s_Texture1;

const float PI = 3.14159265;

float normpdf(float x, float sigma) {
    return 0.39894 * exp(-0.5 * x * x / (sigma * sigma)) / sigma;
}

float normpdf3(vec3 v, float sigma) {
    return 0.39894 * exp(-0.5 * dot(v, v) / (sigma * sigma)) / sigma;
}

vec4 toLinearColor(vec4 c) {
    return vec4(pow(c.rgb, vec3(2.2)), c.a);
}

// Branch-free hexcone conversions.
vec4 hexconeExtremes(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    return mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
}

vec3 rgb2hsv(vec3 c) {
    vec4 q = hexconeExtremes(c);
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 rgb2hsl(vec3 rgb) {
    vec4 q = hexconeExtremes(rgb);
    float d = q.x - min(q.w, q.y);
    float h = abs((q.w - q.y) / (6.0 * d + 1.0e-10) + q.z);
    float l = q.x - d / 2.0;
    float s = d / (1.0 - abs(2.0 * l - 1.0) + 1.0e-10);
    return vec3(h, s, l);
}

vec3 hsv2rgb(vec3 c) {
    return c.z * mix(vec3(1.0), clamp(abs(fract(c.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0), c.y);
}

vec3 hsl2rgb(vec3 hsl) {
    vec3 rgb = clamp(vec3(abs(6.0 * hsl.x - 3.0) - 1.0, 2.0 - abs(6.0 * hsl.x - 2.0), 2.0 - abs(6.0 * hsl.x - 4.0)),
                     0.0, 1.0);
    return (rgb - 0.5) * (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y + hsl.z;
}

void analyzeColors(ivec2 lower, ivec2 upper, out vec3 mean, out float variance) {
    vec3 sum = vec3(0.0);
    vec3 sumOfSquares = vec3(0.0);
    float count = 0.0;
    for (int i = lower.x; i < upper.x; ++i) {
        for (int j = lower.y; j < upper.y; ++j) {
            vec3 color = texture(s_Texture0, v_TextureCoord + vec2(i, j) / u_Viewport.zw).rgb;
            sum += color;
            sumOfSquares += color * color;
            count += 1.0;
        }
    }
    count = max(count, 1.0);
    mean = sum / count;
    variance = length(abs(sumOfSquares / count - mean * mean));
}

void main() {
{main}
}
