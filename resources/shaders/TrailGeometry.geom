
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

layout(lines) in;
layout(triangle_strip, max_vertices = 12) out;

in float g_TrailIndex[];
in float g_TrailWidth[];
in vec3 g_Direction[];
in vec3 g_DirectionToEdge[];
in vec4 g_Color[];
in vec3 g_Velocity[];
in float g_Life[];

out vec3 v_WorldPosition;
out vec3 v_WorldNormal;
out vec2 v_TextureCoord;
out vec4 v_Color;
out vec3 v_Velocity;
out vec4 v_CurrClipPosition;
out vec4 v_PrevClipPosition;
out float v_Life;
flat out int v_Id;

struct TrailVertex {
    vec3 position;
    vec3 normal;
    vec2 textureCoord;
    vec4 color;
    vec3 velocity;
    float life;
};

// j is 1 on the corners left of the centre line and 0 on those right of it; t runs along
// the trail.
vec2 trailTextureCoord(float j, float t) {
    if (u_TrailTextureRotation == 1) {
        return vec2(t, 1.0 - j);
    } else if (u_TrailTextureRotation == 2) {
        return vec2(1.0 - j, 1.0 - t);
    } else if (u_TrailTextureRotation == 3) {
        return vec2(1.0 - t, j);
    }
    return vec2(j, t);
}

TrailVertex corner(int point, vec3 position, vec3 normal, float j) {
    return TrailVertex(position, normal, trailTextureCoord(j, g_TrailIndex[point] * u_TrailTextureTiling),
                       g_Color[point], g_Velocity[point], g_Life[point]);
}

void emitTrailVertex(TrailVertex vertex) {
    v_WorldPosition = vertex.position;
    v_WorldNormal = vertex.normal;
    v_TextureCoord = vertex.textureCoord;
    v_Color = vertex.color;
    v_Velocity = vertex.velocity;
    v_CurrClipPosition = u_ProjectionMatrix * u_ViewMatrix * vec4(vertex.position, 1.0);
    v_PrevClipPosition = v_CurrClipPosition;
    v_Life = vertex.life;
    v_Id = u_TrailId;
    gl_Position = v_CurrClipPosition;
    EmitVertex();
}

void emitTriangle(TrailVertex a, TrailVertex b, TrailVertex c) {
    emitTrailVertex(a);
    emitTrailVertex(b);
    emitTrailVertex(c);
    EndPrimitive();
}

// The sideways vector that turns the band towards the camera; a segment without direction, or
// one pointing at the camera, keeps the one it was given.
vec3 facingEdge(vec3 direction, vec3 edge, vec3 position) {
    vec3 facing = normalizeOrZero(cross(direction, normalizeOrZero(u_CameraPosition.xyz - position)));
    return dot(facing, facing) > 0.0 ? -facing : edge;
}

// A band without direction or width faces the camera, so lit materials get a usable normal.
vec3 trailNormal(vec3 direction, vec3 edge, vec3 position) {
    vec3 n = cross(direction, edge);
    if (dot(n, n) > 0.0) {
        return n;
    }
    vec3 towardsCamera = normalizeOrZero(u_CameraPosition.xyz - position);
    return dot(towardsCamera, towardsCamera) > 0.0 ? towardsCamera : vec3(0.0, 0.0, 1.0);
}

void main() {
    vec3 S = gl_in[0].gl_Position.xyz;
    vec3 E = gl_in[1].gl_Position.xyz;
    vec3 d0 = g_Direction[0];
    vec3 d1 = g_Direction[1];
    vec3 e0 = g_DirectionToEdge[0];
    vec3 e1 = g_DirectionToEdge[1];
    if (u_AlignmentMode == ALIGNMENT_CAMERA && u_Effect3d != 0) {
        e0 = facingEdge(d0, e0, S);
        e1 = facingEdge(d1, e1, E);
    }
    vec3 h0 = e0 * g_TrailWidth[0] * 0.5;
    vec3 h1 = e1 * g_TrailWidth[1] * 0.5;
    vec3 n0 = trailNormal(d0, e0, S);
    vec3 n1 = trailNormal(d1, e1, E);

    TrailVertex k0 = corner(0, S - h0, n0, 1.0);
    TrailVertex k1 = corner(0, S + h0, n0, 0.0);
    TrailVertex k2 = corner(1, E - h1, n1, 1.0);
    TrailVertex k3 = corner(1, E + h1, n1, 0.0);

    float t = (g_TrailIndex[0] + g_TrailIndex[1]) * 0.5 * u_TrailTextureTiling;
    vec2 centreCoord = trailTextureCoord(0.5, t);
    TrailVertex k4 = TrailVertex((S + E) * 0.5, (n0 + n1) * 0.5, centreCoord, (g_Color[0] + g_Color[1]) * 0.5,
                                 (g_Velocity[0] + g_Velocity[1]) * 0.5, (g_Life[0] + g_Life[1]) * 0.5);

    emitTriangle(k0, k1, k4);
    emitTriangle(k1, k3, k4);
    emitTriangle(k2, k0, k4);
    emitTriangle(k3, k2, k4);
}
