#define M_PI 3.1415926535897932384626433832795

#define ALIGNMENT_NONE 0
#define ALIGNMENT_CAMERA 1
#define ALIGNMENT_MOTION 2
#define ALIGNMENT_EMISSION 3
#define ALIGNMENT_EMITTER 4

#define LIGHT_DIRECTIONAL 0
#define LIGHT_POINT 1
#define LIGHT_SPOT 2

struct LightSource {
    vec4 position;
    vec4 direction;
    vec4 color;
    float intensity;
    float range;
    float attenuation;
    float spotAngle;
    float spotAngleAttenuation;
    int type;
};

vec4 toLinearColor(vec4 c) {
    return vec4(pow(c.rgb, vec3(2.2)), c.a);
}

mat3 rotateEuler(vec3 r) {
    float cy = cos(r.y);
    float sy = sin(r.y);
    float cp = cos(r.z);
    float sp = sin(r.z);
    float cr = cos(r.x);
    float sr = sin(r.x);
    return mat3(vec3(cy * cr + sy * sp * sr, sr * cp, -sy * cr + cy * sp * sr),
                vec3(-cy * sr + sy * sp * cr, cr * cp, sr * sy + cy * sp * cr),
                vec3(sy * cp, -sp, cy * cp));
}

vec3 rotate3d(vec3 position, vec3 pivot, vec3 angle) {
    return rotateEuler(radians(angle)) * (position - pivot) + pivot;
}

vec2 rotate2d(vec2 position, vec2 pivot, float angle) {
    float sn = sin(radians(angle));
    float cs = cos(radians(angle));
    vec2 p = position - pivot;
    return vec2(cs * p.x + sn * p.y, -sn * p.x + cs * p.y) + pivot;
}

float orientedAngle(vec2 a, vec2 b) {
    float angle = degrees(acos(clamp(dot(a, b), -1.0, 1.0)));
    vec2 difference = abs(b - rotate2d(a, vec2(0.0), angle));
    return all(lessThan(difference, vec2(0.01))) ? angle : -angle;
}

// A zero (or too short to normalise) vector stays zero instead of becoming NaN.
vec3 normalizeOrZero(vec3 v) {
    float lengthSquared = dot(v, v);
    return lengthSquared > 1.0e-30 ? v * inversesqrt(lengthSquared) : vec3(0.0);
}

// A particle at rest, or on the point it is aligned to, has no direction: it keeps the
// orientation of the direction -Z (no turn) rather than NaN vertices that make it vanish.
mat3 lookAt(vec3 direction) {
    if (!(dot(direction, direction) > 1.0e-30)) {
        return mat3(1.0);
    }
    vec3 front = normalize(direction);
    vec3 up = vec3(0.0, 1.0, 0.0);
    if (abs(abs(dot(front, up)) - 1.0) < 0.001) {
        up = vec3(1.0, 0.0, 0.0);
    }
    vec3 right = normalize(cross(front, up));
    up = normalize(cross(right, front));
    return mat3(right, up, -front);
}

float noiseRandom(float x) {
    return fract(sin(x) * 43758.5453123);
}

float noise1d(float x) {
    return mix(noiseRandom(floor(x)), noiseRandom(floor(x) + 1.0), fract(x));
}

vec3 noisePermute289(vec3 x) {
    return mod(((x * 34.0) + 1.0) * x, 289.0);
}

float noise2d(vec2 v) {
    const vec4 K = vec4(0.211324865405187, 0.366025403784439, -0.577350269189626, 0.024390243902439);
    vec2 i = floor(v + dot(v, K.yy));
    vec2 x0 = v - i + dot(i, K.xx);
    vec2 i1 = (x0.x > x0.y) ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    vec4 x12 = x0.xyxy + K.xxzz;
    x12.xy -= i1;
    i = mod(i, 289.0);
    vec3 p = noisePermute289(noisePermute289(i.y + vec3(0.0, i1.y, 1.0)) + i.x + vec3(0.0, i1.x, 1.0));
    vec3 m = max(0.5 - vec3(dot(x0, x0), dot(x12.xy, x12.xy), dot(x12.zw, x12.zw)), 0.0);
    m = m * m;
    m = m * m;
    vec3 x = 2.0 * fract(p * K.www) - 1.0;
    vec3 h = abs(x) - 0.5;
    vec3 a0 = x - floor(x + 0.5);
    m *= 1.79284291400159 - 0.85373472095314 * (a0 * a0 + h * h);
    vec3 g;
    g.x = a0.x * x0.x + h.x * x0.y;
    g.yz = a0.yz * x12.xz + h.yz * x12.yw;
    return 130.0 * dot(m, g);
}

// Sheet sizes and the duration come from user parameters whose ranges allow zero; the
// divisors are kept positive so that such a value shows the first frame instead of NaN.
vec2 spriteSheetAnimation(vec2 textureCoord, float life, int origin, int startFrame, int numFrames, int rowNumber,
                          int columnNumber, float duration, bool loop) {
    int rows = max(rowNumber, 1);
    int columns = max(columnNumber, 1);
    int frames = max(numFrames, 1);
    float progress = duration > 0.0 ? life / duration * float(frames) : 0.0;
    int frame = startFrame + (loop ? int(mod(progress, float(frames))) : clamp(int(progress), 0, frames - 1));
    int f = frame % (rows * columns);
    int u = f % rows;
    int w = f / rows;
    vec2 cell = vec2(1.0 / float(rows), 1.0 / float(columns));
    vec2 corner;
    if (origin == 0) {
        corner = vec2(float(u) * cell.x, float(w) * cell.y);
    } else if (origin == 1) {
        corner = vec2(1.0 - float(u) * cell.x - cell.x, float(w) * cell.y);
    } else if (origin == 2) {
        corner = vec2(float(u) * cell.x, 1.0 - float(w) * cell.y - cell.y);
    } else if (origin == 3) {
        corner = vec2(1.0 - float(u) * cell.x - cell.x, 1.0 - float(w) * cell.y - cell.y);
    } else {
        return textureCoord;
    }
    return corner + cell * textureCoord;
}

vec4 blend(vec4 colorA, vec4 colorB, int blendMode) {
    float alpha = colorA.a * colorB.a;
    switch (blendMode) {
    case 0:
        return colorA * colorB;
    case 1:
        return vec4(clamp(colorA.rgb + colorB.rgb, 0.0, 1.0), alpha);
    case 2:
        return vec4(clamp(colorA.rgb - colorB.rgb, 0.0, 1.0), alpha);
    case 3:
        return vec4(abs(colorA.rgb - colorB.rgb), alpha);
    case 4:
        return vec4(1.0 - (1.0 - colorA.rgb) * (1.0 - colorB.rgb), alpha);
    case 5:
        return vec4(mix(1.0 - 2.0 * (1.0 - colorA.rgb) * (1.0 - colorB.rgb), 2.0 * colorA.rgb * colorB.rgb,
                        vec3(lessThan(colorA.rgb, vec3(0.5)))),
                    alpha);
    case 6:
        return vec4(max(colorA.rgb, colorB.rgb), alpha);
    case 7:
        return vec4(min(colorA.rgb, colorB.rgb), alpha);
    case 8:
        return vec4(colorB.rgb, alpha);
    default:
        return colorA;
    }
}

float linearDepth(float depth, float zNear, float zFar) {
    return 2.0 * zNear * zFar / (zNear + zFar - (2.0 * depth - 1.0) * (zFar - zNear));
}

// smoothstep (0, transition, x), and for a transition of 0 (where smoothstep is undefined) its
// limit: a hard step that lets through everything in front.
float fadeIn(float transitionSize, float x) {
    return transitionSize > 0.0 ? smoothstep(0.0, transitionSize, x) : (x > 0.0 ? 1.0 : 0.0);
}

float softParticleFade(sampler2D depthTexture, vec3 fragCoord, float cameraNear, float cameraFar, vec2 screenSize,
                       float transitionSize) {
    float fragmentDepth = linearDepth(fragCoord.z, cameraNear, cameraFar);
    float sceneDepth = linearDepth(texture(depthTexture, fragCoord.xy / screenSize).r, cameraNear, cameraFar);
    return fadeIn(transitionSize, clamp(sceneDepth - fragmentDepth, 0.0, 1.0));
}

float distanceFade(float fragDepth, float cameraNear, float cameraFar, float transitionSize) {
    return fadeIn(transitionSize, linearDepth(fragDepth, cameraNear, cameraFar) - cameraNear);
}

vec3 fresnelSchlick(float cosTheta, vec3 F0) {
    return F0 + (1.0 - F0) * pow(clamp(1.0 - cosTheta, 0.0, 1.0), 5.0);
}

float distributionGGX(vec3 N, vec3 H, float roughness) {
    float a = roughness * roughness;
    float a2 = a * a;
    float NdotH = max(dot(N, H), 0.0);
    float d = NdotH * NdotH * (a2 - 1.0) + 1.0;
    // Only a roughness of 0 where N meets H makes both terms 0; a floor under the denominator
    // would flatten every highlight sharper than it.
    float denominator = M_PI * d * d;
    return denominator > 0.0 ? a2 / denominator : 0.0;
}

float geometrySchlickGGX(float NdotV, float roughness) {
    float r = roughness + 1.0;
    float k = r * r / 8.0;
    return NdotV / (NdotV * (1.0 - k) + k);
}

float geometrySmith(vec3 N, vec3 V, vec3 L, float roughness) {
    return geometrySchlickGGX(max(dot(N, V), 0.0), roughness) * geometrySchlickGGX(max(dot(N, L), 0.0), roughness);
}

vec3 lighting(vec3 L, vec3 N, vec3 V, vec3 radiance, vec3 albedo, float roughness, float metallic) {
    vec3 H = normalize(V + L);
    vec3 F0 = mix(vec3(0.04), albedo, metallic);
    vec3 F = fresnelSchlick(max(dot(H, V), 0.0), F0);
    float NDF = distributionGGX(N, H, roughness);
    float G = geometrySmith(N, V, L, roughness);
    vec3 specular = NDF * G * F / (4.0 * max(dot(N, V), 0.0) * max(dot(N, L), 0.0) + 0.0001);
    vec3 kD = (vec3(1.0) - F) * (1.0 - metallic);
    return (kD * albedo / M_PI + specular) * radiance * max(dot(N, L), 0.0);
}

// A slot without a light has a zero direction or sits where the surface is; such a slot
// must add nothing rather than normalise a zero vector into NaN.
bool isLightDirectionUsable(vec3 direction) {
    return dot(direction, direction) > 1.0e-12;
}

void directionalLighting(LightSource light, vec3 N, vec3 V, vec3 albedo, float roughness, float metallic,
                         inout vec3 Lout) {
    if (light.intensity <= 0.0 || !isLightDirectionUsable(light.direction.xyz)) {
        return;
    }
    Lout += lighting(normalize(-light.direction.xyz), N, V, light.color.rgb * light.intensity, albedo, roughness,
                     metallic);
}

float pointLightFactor(LightSource light, float d) {
    float a = pow(d / max(light.range, 1.0e-6), 4.0);
    a = max(1.0 - a, 0.0);
    a = a * a;
    return a * pow(max(d, 0.0001), -light.attenuation);
}

void pointLighting(LightSource light, vec3 P, vec3 N, vec3 V, vec3 albedo, float roughness, float metallic,
                   inout vec3 Lout) {
    vec3 toLight = light.position.xyz - P;
    if (light.intensity <= 0.0 || !isLightDirectionUsable(toLight)) {
        return;
    }
    vec3 L = normalize(toLight);
    vec3 radiance = light.color.rgb * light.intensity * pointLightFactor(light, length(toLight));
    Lout += lighting(L, N, V, radiance, albedo, roughness, metallic);
}

void spotLighting(LightSource light, vec3 P, vec3 N, vec3 V, vec3 albedo, float roughness, float metallic,
                  inout vec3 Lout) {
    vec3 toLight = light.position.xyz - P;
    if (light.intensity <= 0.0 || !isLightDirectionUsable(toLight) || !isLightDirectionUsable(light.direction.xyz)) {
        return;
    }
    vec3 L = normalize(toLight);
    vec3 S = normalize(light.direction.xyz);
    float cs = cos(light.spotAngle * 0.5);
    float sc = max(dot(-L, S), cs);
    // A cone of zero width lights nothing, rather than dividing by zero.
    float q = 1.0 - cs > 1.0e-6 ? max((1.0 - sc) / (1.0 - cs), 0.0001) : 1.0;
    float spot = 1.0 - pow(q, 1.0 / max(light.spotAngleAttenuation, 1.0e-6));
    vec3 radiance = light.color.rgb * light.intensity * pointLightFactor(light, length(toLight)) * spot;
    Lout += lighting(L, N, V, radiance, albedo, roughness, metallic);
}

vec4 calculateMotionVector(vec4 currClipPosition, vec4 prevClipPosition, float alpha) {
    return vec4(currClipPosition.xyz / currClipPosition.w - prevClipPosition.xyz / prevClipPosition.w, alpha);
}
