#pragma once

#include <imgui.h>

// The editor's own widgets, beside Dear ImGui's. Immediate-mode functions: call them once per
// frame on the main thread between the frame's begin and render.
namespace ImGui {

// The busy indicator: an arc that spins while its length swings. An item of
// 2 x radius by 2 x (radius + frame padding y); colour packed with red in the lowest byte.
void Spinner(float radius, ImU32 color, float thickness);

}
