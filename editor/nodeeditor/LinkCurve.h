#pragma once

#include <imgui.h>

namespace lumeditor::nodeeditor {

// The cubic bezier of a link. It leaves the output side to the right and enters the input side
// from the left, with handles a quarter of the link's length long, so a link between pins
// placed side by side is a straight line and a link running backwards loops around.
struct LinkCurve {
    ImVec2 start;
    ImVec2 startHandle;
    ImVec2 endHandle;
    ImVec2 end;

    // From the output side to the input side.
    static LinkCurve between(ImVec2 outputSide, ImVec2 inputSide);

    // Segments to draw and hit-test with: the style's segments per length, at least one.
    int segmentCount(float segmentsPerLength) const;
    ImVec2 closestPoint(ImVec2 point, int segments) const;
    float distanceTo(ImVec2 point, int segments) const;
    // Whether any point of the flattened curve lies inside the rectangle or a segment crosses it.
    bool overlaps(ImVec2 rectMin, ImVec2 rectMax, int segments) const;
};

}
