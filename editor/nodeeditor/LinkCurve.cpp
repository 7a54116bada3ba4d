/*
 * Computes the geometry of a link: its control points, how finely to flatten it, the point nearest
 * to a position and whether it meets a rectangle. The hit tests replace the curve by straight
 * segments, so they agree with the drawn link when given the same count from segmentCount.
 */
#include "editor/nodeeditor/LinkCurve.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

namespace lumeditor::nodeeditor {

namespace {

float length(ImVec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

bool segmentCrossesRect(ImVec2 a, ImVec2 b, const ImRect& rect) {
    if (rect.Contains(a) || rect.Contains(b)) {
        return true;
    }
    // Liang-Barsky clipping: the segment meets the rectangle when a parameter range survives.
    float low = 0.0f;
    float high = 1.0f;
    const ImVec2 delta = b - a;
    // One entry for each side: left, right, top, bottom. The segment is within a side while p * t
    // <= q; a negative p enters it, a positive one leaves. From x 0 to 10 against a rectangle from
    // 4 to 6, low becomes 0.4 and high 0.6.
    const float p[4] = {-delta.x, delta.x, -delta.y, delta.y};
    const float q[4] = {a.x - rect.Min.x, rect.Max.x - a.x, a.y - rect.Min.y, rect.Max.y - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) {
                return false;
            }
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0.0f) {
            low = std::max(low, t);
        } else {
            high = std::min(high, t);
        }
        if (low > high) {
            return false;
        }
    }
    return true;
}

}

LinkCurve LinkCurve::between(ImVec2 outputSide, ImVec2 inputSide) {
    // Ends at x 0 and 100 on one height put the handles at 25 and 75.
    const float handle = 0.25f * length(inputSide - outputSide);
    return {outputSide, outputSide + ImVec2(handle, 0.0f), inputSide - ImVec2(handle, 0.0f), inputSide};
}

int LinkCurve::segmentCount(float segmentsPerLength) const {
    const float segments = length(end - start) * segmentsPerLength;
    // NaN and huge values never reach the conversion; a thousand segments is plenty at any zoom.
    if (!(segments >= 1.0f)) {
        return 1;
    }
    return static_cast<int>(std::min(segments, 1000.0f));
}

ImVec2 LinkCurve::closestPoint(ImVec2 point, int segments) const {
    return ImBezierCubicClosestPoint(start, startHandle, endHandle, end, point, std::max(segments, 1));
}

float LinkCurve::distanceTo(ImVec2 point, int segments) const {
    return length(point - closestPoint(point, segments));
}

bool LinkCurve::overlaps(ImVec2 rectMin, ImVec2 rectMax, int segments) const {
    // The corners may come in any order, as from a box dragged up and to the left.
    const ImRect rect(ImMin(rectMin, rectMax), ImMax(rectMin, rectMax));
    const int count = std::max(segments, 1);
    ImVec2 previous = start;
    for (int i = 1; i <= count; ++i) {
        const ImVec2 next = ImBezierCubicCalc(start, startHandle, endHandle, end, static_cast<float>(i) / count);
        if (segmentCrossesRect(previous, next, rect)) {
            return true;
        }
        previous = next;
    }
    return false;
}

}
