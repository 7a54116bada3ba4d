#pragma once

#include <imgui.h>

#include "editor/dock/DockTree.h"
#include "editor/settings/LayoutPreset.h"

namespace lumeditor::ui {

// Rebuilds the dock space `dockSpaceId` of the tree as the preset lays it out for a dock space
// of `size`: the right column holds the properties and image effects above the keyframe
// editor, inputs, triggers and compute graph; the scene, the timeline and the object browser
// share the rest in two or three columns. Any other preset value leaves the tree untouched.
void buildDockLayout(dock::DockTree& tree, unsigned int dockSpaceId, settings::LayoutPreset preset, ImVec2 size);

}
