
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
layout(location = 1) in vec3 in_Position;
layout(location = 2) in vec3 in_Size;
layout(location = 3) in vec3 in_Rotation;
layout(location = 4) in vec4 in_Color;
layout(location = 5) in vec3 in_Velocity;
layout(location = 6) in float in_Life;
layout(location = 7) in int in_Id;

out vec3 v_WorldPosition;
out vec3 v_WorldNormal;
out vec2 v_TextureCoord;
out vec4 v_Color;
out vec3 v_Velocity;
out vec4 v_CurrClipPosition;
out vec4 v_PrevClipPosition;
out float v_Life;
flat out int v_Id;

// Angle that turns the sprite's up direction (0, 1) towards the direction; a zero
// direction leaves the sprite upright.
float directionAngle(vec2 direction) {
    vec2 d = dot(direction, direction) > 0.0 ? normalize(direction) : vec2(0.0, 1.0);
    return orientedAngle(vec2(0.0, 1.0), d);
}

vec3 rotatedInPlane(float angle) {
    return vec3(rotate2d(in_Vertex.xy * in_Size.xy, u_Pivot.xy * in_Size.xy, in_Rotation.x + angle), 0.0);
}

void main() {
    vec3 O = u_Offset.xyz;
    vec3 P = in_Position;
    vec3 local = rotate3d(in_Vertex * in_Size, u_Pivot.xyz * in_Size, in_Rotation);
    vec3 localNormal = rotate3d(vec3(0.0, 0.0, 1.0), u_Pivot.xyz, in_Rotation);
    vec3 worldPosition = O + P + local;
    vec3 worldNormal = localNormal;
    if (u_AlignmentMode == ALIGNMENT_CAMERA) {
        vec3 right = vec3(u_ViewMatrix[0].x, u_ViewMatrix[1].x, u_ViewMatrix[2].x);
        vec3 up = vec3(u_ViewMatrix[0].y, u_ViewMatrix[1].y, u_ViewMatrix[2].y);
        worldPosition = O + P + right * local.x + up * local.y;
        worldNormal = u_CameraPosition.xyz - P;
    } else if (u_AlignmentMode == ALIGNMENT_MOTION || u_AlignmentMode == ALIGNMENT_EMISSION) {
        vec3 direction = u_AlignmentMode == ALIGNMENT_MOTION ? in_Velocity : u_EmitterPosition.xyz - P;
        if (u_Effect3d != 0) {
            mat3 M = lookAt(direction);
            worldPosition = O + P + M * local;
            worldNormal = M * localNormal;
        } else {
            worldPosition = O + P + rotatedInPlane(directionAngle(direction.xy));
            worldNormal = vec3(0.0);
        }
    } else if (u_AlignmentMode == ALIGNMENT_EMITTER) {
        mat3 M = rotateEuler(radians(u_EmitterOrientation.xyz));
        worldPosition = O + P + M * local;
        worldNormal = M * localNormal;
    }
    v_WorldPosition = worldPosition;
    // A flat 2D sprite has no defined normal; it faces the viewer along +Z.
    v_WorldNormal = dot(worldNormal, worldNormal) > 0.0 ? normalize(worldNormal) : vec3(0.0, 0.0, 1.0);
    v_TextureCoord = in_Vertex.xy + vec2(0.5, 0.5);
    v_Color = toLinearColor(in_Color);
    v_Velocity = in_Velocity;
    v_CurrClipPosition = u_ProjectionMatrix * u_ViewMatrix * vec4(worldPosition, 1.0);
    v_PrevClipPosition = u_ProjectionMatrix * u_ViewMatrix * vec4(worldPosition - in_Velocity / 60.0, 1.0);
    v_Life = in_Life;
    v_Id = in_Id;
    gl_Position = v_CurrClipPosition;
}
