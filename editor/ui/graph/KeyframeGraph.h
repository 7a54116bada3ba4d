#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/common/Curve.h"

namespace lumeditor::ui {

// How the keyframe curve widgets show a curve: filled by the calling window every frame.
// Colours are packed with red in the low byte and alpha in the high byte.
struct KeyframeGraphConfiguration {
    // Most keyframes a right click may create; none: no limit.
    std::optional<std::size_t> maxNumPoints;
    // The value range shown at value zoom 1 and offset 0; zooming scales it about zero.
    double minValue = 0.0;
    double maxValue = 1.0;
    double positionZoom = 1.0;
    double valueZoom = 1.0;
    // First visible position.
    double positionOffset = 0.0;
    // Shift of the visible value range.
    double valueOffset = 0.0;
    // Grid spacings, also the snapping steps; not positive: no grid and no snapping.
    double positionGrid = 0.1;
    double valueGrid = 0.1;
    // Factors applied before a position or value is formatted.
    double positionScale = 1.0;
    double valueScale = 1.0;
    // printf formats with one floating-point conversion.
    std::string positionFormat = "%.2f";
    std::string valueFormat = "%.2f";
    ImU32 backgroundColor = IM_COL32(40, 40, 40, 255);
    ImU32 positionColor = IM_COL32(255, 255, 255, 255);
    ImU32 gridColor = IM_COL32(128, 128, 128, 128);
    std::array<ImU32, 4> graphColors = {IM_COL32(255, 120, 120, 255), IM_COL32(120, 255, 120, 255),
                                        IM_COL32(120, 120, 255, 255), IM_COL32(255, 255, 255, 255)};
    // Keyframe radius in pixels; the hit radius is five times this.
    float pointSize = 3.0f;
    float lineWidth = 1.0f;
    // False: edited values stay at or above 0 and the grids stop at the zero line.
    bool allowNegative = true;
    bool snapToGrid = false;
};

// The visible ranges of a configuration and the normalised coordinates within them.
struct KeyframeGraphView {
    explicit KeyframeGraphView(const KeyframeGraphConfiguration& configuration);

    double u(double position) const { return (position - positionMin) / (positionMax - positionMin); }
    double q(double value) const { return (value - valueMin) / (valueMax - valueMin); }
    // The position under a normalised horizontal coordinate, kept within [0, 1].
    double positionAt(double normalised) const;
    // False when a range is empty or not finite: nothing can be mapped then.
    bool positionsUsable() const;
    bool valuesUsable() const;

    double positionMin;
    double positionMax;
    double valueMin;
    double valueMax;
};

// A normalised coordinate of a view that lies within its visible range.
inline bool inUnitRange(double x) { return x >= 0.0 && x <= 1.0; }

// The position of grid line `index` at `step` apart: index x step, computed from the index and
// not summed, with a line that exact arithmetic puts at 1 held at 1 (20 x 0.05 summed passes
// 1, and the line at the end of the curve went missing).
double gridLinePosition(int index, double step);

// The position snapped to the grid when within a quarter step of a grid line inside [0, 1].
double snapKeyframePosition(double position, double step);
// The value snapped to the grid when within a quarter step of a grid line.
double snapKeyframeValue(double value, double step);

// Components of a keyframe value type.
template <typename T>
constexpr std::size_t keyframeComponentCount() {
    if constexpr (std::is_same_v<T, double>) {
        return 1;
    } else {
        return static_cast<std::size_t>(T::length());
    }
}

// Squared pixel distance between the mouse and (position, component c of value) in the plot.
template <typename T>
float distanceToPosition(const ImRect& plot, ImVec2 mouse, double position, const T& value, std::size_t c,
                         const KeyframeGraphConfiguration& configuration);

// The distance in position from keyframe k to its left or right handle: a third of the way
// to the neighbour. Throws std::out_of_range when k or the neighbour does not exist.
template <typename T>
double leftControlPointOffset(const emberlume::Curve<T>& curve, std::size_t k);
template <typename T>
double rightControlPointOffset(const emberlume::Curve<T>& curve, std::size_t k);

// A keyframe or handle as a filled circle, when it lies within the visible ranges.
template <typename T>
void drawPoint(ImDrawList* drawList, const ImRect& plot, double position, const T& value, std::size_t c,
               const KeyframeGraphConfiguration& configuration, bool selected, bool active);

// A line between two points, both ends clamped into the plot.
template <typename T>
void drawLine(ImDrawList* drawList, const ImRect& plot, double position0, const T& value0, double position1,
              const T& value1, std::size_t c, const KeyframeGraphConfiguration& configuration);

// Shows a keyframe curve as one value graph per component and edits it with the mouse: select
// and drag keyframes and bezier handles with the left button, add and remove keyframes with
// the right one, scrub the position cursor. Returns true only when the curve was changed in
// this call. The caller owns the curve, the cursor and the selections; no state of the
// widget outlives the call apart from ImGui's active item. A null curve draws the empty plot.
template <typename T>
bool displayKeyframeGraph(emberlume::Curve<T>* curve, std::size_t graphCount, const char* label, ImVec2 size,
                          const KeyframeGraphConfiguration& configuration, double& positionCursor,
                          std::optional<std::size_t> selectedGraph, std::optional<std::size_t>& selectedKeyframe,
                          std::optional<std::size_t>& selectedControlPoint);

// The index a keyframe that was at `from` has after a stable sort by position, once its
// position has become `position`: the dragged keyframe, even when it lands on another.
template <typename T>
std::size_t sortedIndexAfterMove(const std::vector<typename emberlume::Curve<T>::Point>& points, std::size_t from,
                                 double position);

}
