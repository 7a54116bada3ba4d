
#version 330 core

layout(location = 0) in vec4 in_Position;

out vec2 v_TextureCoord;

void main() {
    v_TextureCoord = (in_Position.xy + vec2(1.0, 1.0)) * 0.5;
    gl_Position = vec4(in_Position.xyz, 1.0);
}
