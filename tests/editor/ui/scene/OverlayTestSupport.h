#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>
#include <imgui.h>

#include "engine/common/Curve.h"

namespace lumeditor::ui::test {

// Keyframes through the values, spread evenly over [0, 1] (a single value sits at 0).
inline emberlume::Curve<glm::dvec3> curveThrough(const std::vector<glm::dvec3>& values) {
    emberlume::Curve<glm::dvec3> curve;
    for (std::size_t i = 0; i < values.size(); ++i) {
        curve.addPoint(values.size() > 1 ? static_cast<double>(i) / static_cast<double>(values.size() - 1) : 0.0,
                       values[i]);
    }
    return curve;
}

// Vertices of the frame just drawn in exactly that colour (anti-aliasing fringes have other
// alphas) within a few pixels of the point.
inline int drawnNear(ImU32 color, ImVec2 point) {
    int count = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; data != nullptr && list < data->CmdListsCount; ++list) {
        for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
            const float dx = vertex.pos.x - point.x;
            const float dy = vertex.pos.y - point.y;
            count += vertex.col == color && dx * dx + dy * dy <= 36.0f ? 1 : 0;
        }
    }
    return count;
}

}
