/*
 * Draws one keyframe curve as an interactive plot and applies the pointer's edits to it. Each
 * displayKeyframeGraph call maps the configuration's zoom and offset to a visible range, drops
 * selections that are out of range, hit-tests the pointer and then selects, drags, adds or erases.
 * Drawing comes last, so a frame already shows its own edit. Selection and cursor belong to the
 * caller and are passed by reference, and the return value tells whether a pointer edit changed
 * the curve. Control values lie in pairs, 2k and 2k + 1 for keyframe k, and are stored relative to
 * that keyframe's value.
 */
#include "editor/ui/graph/KeyframeGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "editor/ui/graph/CustomItem.h"
#include "editor/util/Format.h"
#include "engine/common/Math.h"

namespace lumeditor::ui {

namespace {

// Grid loops stop after this many lines, whatever spacing a caller passes: a spacing that is
// tiny against the value range would otherwise keep a frame busy for ever.
constexpr int maxGridLines = 4096;
// A grid line within this fraction of a step beyond 1 lies at 1: a multiple of the step rounds
// by far less.
constexpr double gridTolerance = 1e-9;
// Measured in curve units, for values and positions alike, not in pixels. Drags compare the
// pointer with the stored value, so a slow drag is not lost: its small steps add up until they
// pass the threshold.
constexpr double editThreshold = 0.001;
// Out of 255. It replaces a graph colour's own alpha instead of scaling it, so inactive graphs
// come out equally faint whatever alpha they were configured with.
constexpr ImU32 inactiveAlpha = 100;

// The old alpha bits must be cleared first, because the new ones are merged with OR.
ImU32 withAlpha(ImU32 color, ImU32 alpha) { return (color & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT); }

// Lets the same code read a plain double and a glm vector by index. The index is not checked here,
// so callers must keep c below the component count of T.
template <typename T>
double component(const T& value, std::size_t c) {
    return emberlume::valuePtr(value)[c];
}

// The writable counterpart: assigning through the result changes one component in place and leaves
// the others as they are.
template <typename T>
double& component(T& value, std::size_t c) {
    return emberlume::valuePtr(value)[c];
}

// Doesn't clamp, so points outside the view get pixels outside the plot. The value axis is flipped
// with 1 - q because pixel rows grow downwards: a q of 0.25 lands three quarters of the way down
// the plot.
ImVec2 toPixel(const ImRect& plot, const KeyframeGraphView& view, double position, double value) {
    return ImVec2(static_cast<float>(plot.Min.x + view.u(position) * plot.GetWidth()),
                  static_cast<float>(plot.Min.y + (1.0 - view.q(value)) * plot.GetHeight()));
}

// The pixel of a point moved onto the plot's edge when it lies outside.
ImVec2 clampedPixel(const ImRect& plot, const KeyframeGraphView& view, double position, double value) {
    double u = std::clamp(view.u(position), 0.0, 1.0);
    double q = std::clamp(view.q(value), 0.0, 1.0);
    return ImVec2(static_cast<float>(plot.Min.x + u * plot.GetWidth()),
                  static_cast<float>(plot.Min.y + (1.0 - q) * plot.GetHeight()));
}

// The keyframe whose position is nearest to `position`, the first of equals.
template <typename T>
std::optional<std::size_t> nearestKeyframe(const emberlume::Curve<T>& curve, double position) {
    // Stays empty for a curve without keyframes. The strict comparison below is what makes the
    // first of several equally near keyframes win.
    std::optional<std::size_t> nearest;
    double best = std::numeric_limits<double>::infinity();
    const auto& points = curve.points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        double distance = std::abs(points[i].position - position);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

// Erases keyframe k with its two control values.
template <typename T>
void eraseKeyframe(emberlume::Curve<T>& curve, std::size_t k) {
    auto& points = curve.points();
    auto& controls = curve.controlPoints();
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(k));
    // Both ends are limited to the size of the control list, so a list that is too short loses
    // only what it has. Erasing k = 1 removes entries 2 and 3; with an empty list both ends are 0
    // and nothing is erased.
    std::size_t first = std::min(2 * k, controls.size());
    std::size_t last = std::min(2 * k + 2, controls.size());
    controls.erase(controls.begin() + static_cast<std::ptrdiff_t>(first),
                   controls.begin() + static_cast<std::ptrdiff_t>(last));
    // Needed after both lists have shrunk, since drawCurve reads the cache and not the keyframes.
    curve.updateCache();
}

// A selection that names a keyframe or handle the curve no longer has (after an undo, a
// paste or a change of property) is no selection; a handle is only valid on the selected
// keyframe of a bezier curve.
template <typename T>
void dropStaleSelection(const emberlume::Curve<T>& curve, std::optional<std::size_t>& selectedKeyframe,
                        std::optional<std::size_t>& selectedControlPoint) {
    std::size_t count = curve.points().size();
    if (selectedKeyframe && *selectedKeyframe >= count) {
        selectedKeyframe.reset();
    }
    // A handle index divided by 2 gives its keyframe. Both tests are needed because the control
    // list need not match the keyframe list in length: with 3 keyframes, index 6 fails the first
    // test, and index 4 fails the second when only 4 controls exist.
    if (selectedControlPoint &&
        (*selectedControlPoint / 2 >= count || *selectedControlPoint >= curve.controlPoints().size())) {
        selectedControlPoint.reset();
    }
}

// What lies under the pointer. Both members can be set at once: then the handle is strictly nearer
// than the keyframe, which is why users of this struct look at the handle first.
struct Hover {
    std::optional<std::size_t> keyframe;
    std::optional<std::size_t> controlPoint;
};

// Finds the keyframe and the handle near the pointer, measured on graph c alone. Only the handles
// of the selected keyframe take part, as no others are drawn. The selected index must be in range,
// so dropStaleSelection has to run before this.
template <typename T>
Hover hitTest(const emberlume::Curve<T>& curve, const ImRect& plot, ImVec2 mouse, std::size_t c,
              const KeyframeGraphConfiguration& configuration, std::optional<std::size_t> selectedKeyframe) {
    Hover hover;
    // Squared, because distanceToPosition returns squared pixels. With a pointSize of 4 the reach
    // is 20 pixels and best starts at 400.
    float best = 5.0f * configuration.pointSize * 5.0f * configuration.pointSize;
    const auto& points = curve.points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        float distance = distanceToPosition(plot, mouse, points[i].position, points[i].value, c, configuration);
        if (distance < best) {
            best = distance;
            hover.keyframe = i;
        }
    }
    // The handle tests go on with the best distance found for keyframes, so a handle is reported
    // only when it beats them. The first keyframe has no left handle and the last no right one,
    // because a handle's position needs a neighbour on that side.
    if (selectedKeyframe && curve.interpolation() == emberlume::CurveInterpolation::bezier) {
        std::size_t k = *selectedKeyframe;
        const auto& controls = curve.controlPoints();
        const auto& keyframe = points.at(k);
        if (k > 0) {
            T handle = keyframe.value + controls.at(2 * k);
            float distance = distanceToPosition(plot, mouse, keyframe.position - leftControlPointOffset(curve, k),
                                                handle, c, configuration);
            if (distance < best) {
                best = distance;
                hover.controlPoint = 2 * k;
            }
        }
        if (k + 1 < points.size()) {
            T handle = keyframe.value + controls.at(2 * k + 1);
            float distance = distanceToPosition(plot, mouse, keyframe.position + rightControlPointOffset(curve, k),
                                                handle, c, configuration);
            // best is not updated here since nothing is compared after this.
            if (distance < best) {
                hover.controlPoint = 2 * k + 1;
            }
        }
    }
    return hover;
}

// The position of a handle, which is derived from the neighbours and never stored.
template <typename T>
double handlePosition(const emberlume::Curve<T>& curve, std::size_t controlPoint) {
    std::size_t k = controlPoint / 2;
    double position = curve.points().at(k).position;
    return controlPoint % 2 == 0 ? position - leftControlPointOffset(curve, k)
                                 : position + rightControlPointOffset(curve, k);
}

// Turns a press without a drag into a selection and moves the cursor to what was hit, or to the
// pointer when nothing was. Later drag frames act on this selection instead of the hover, so a
// point keeps following a pointer that has run ahead of it.
template <typename T>
void selectWithoutDragging(const emberlume::Curve<T>& curve, const Hover& hover, double pointerPosition,
                           double& positionCursor, std::optional<std::size_t>& selectedKeyframe,
                           std::optional<std::size_t>& selectedControlPoint) {
    // selectedKeyframe is left alone: hitTest only offers handles of the selected keyframe, so it
    // already names the handle's owner.
    if (hover.controlPoint) {
        selectedControlPoint = hover.controlPoint;
        positionCursor = handlePosition(curve, *hover.controlPoint);
    } else if (hover.keyframe) {
        selectedKeyframe = hover.keyframe;
        selectedControlPoint.reset();
        positionCursor = curve.points()[*hover.keyframe].position;
    } else {
        selectedKeyframe.reset();
        selectedControlPoint.reset();
        positionCursor = pointerPosition;
    }
}

// Changes only the height of a handle, as its position follows from the neighbouring keyframes.
// The pointer gives an absolute value while the curve stores a difference: with a keyframe at 2
// and a control of 0.5 the handle sits at 2.5, and dragging it to 3 stores 1.
template <typename T>
bool dragHandle(emberlume::Curve<T>& curve, std::size_t controlPoint, std::size_t c, double value) {
    std::size_t k = controlPoint / 2;
    const T& keyframeValue = curve.points().at(k).value;
    T handle = keyframeValue + curve.controlPoints().at(controlPoint);
    // Written as a negated comparison so that a NaN value also counts as no change.
    if (!(std::abs(value - component(handle, c)) > editThreshold)) {
        return false;
    }
    component(handle, c) = value;
    curve.controlPoints()[controlPoint] = handle - keyframeValue;
    curve.updateCache();
    return true;
}

// Moves keyframe k to the cursor with component c set to the value. The sort may move it to
// another index; the selection follows the keyframe itself, also when it lands exactly on
// the position of another one.
template <typename T>
bool dragKeyframe(emberlume::Curve<T>& curve, std::size_t& k, std::size_t c, double value, double cursor) {
    auto& points = curve.points();
    // A full copy taken before anything moves: the other components must survive the edit, and
    // after the sort index k may name another keyframe.
    T edited = points.at(k).value;
    component(edited, c) = value;
    bool valueMoved = std::abs(value - component(points[k].value, c)) > editThreshold;
    bool positionMoved = std::abs(cursor - points[k].position) > editThreshold;
    if (!valueMoved && !positionMoved) {
        return false;
    }
    double position = std::clamp(cursor, 0.0, 1.0);
    // Has to be computed from the order before the sort, as k and the other indices refer to that
    // order.
    std::size_t target = sortedIndexAfterMove<T>(points, k, position);
    points[k].position = position;
    // This first update puts the keyframes in order, which makes target the index of the moved
    // one. Only then can the value be written there, and the second update brings the cache in
    // line with that value.
    curve.updateCache();
    k = target;
    curve.points()[k].value = edited;
    curve.updateCache();
    return true;
}

// Appends a keyframe with flat handles. The components other than c take the curve's current value
// at that position, so adding a point on one graph does not pull the others to an arbitrary
// height.
template <typename T>
bool addKeyframe(emberlume::Curve<T>& curve, std::size_t c, double position, double value,
                 double& positionCursor, std::optional<std::size_t>& selectedKeyframe) {
    // Must be sampled before the new keyframe is appended, while the curve still has its old
    // shape.
    T sample = curve.at(position);
    component(sample, c) = value;
    curve.points().push_back({position, sample});
    // Two controls per keyframe keep the 2k and 2k + 1 pairing intact. They are offsets, so zero
    // puts both handles level with the keyframe.
    curve.controlPoints().push_back(T(0));
    curve.controlPoints().push_back(T(0));
    curve.updateCache();
    // The update may have moved the appended keyframe away from the end, so its index is looked up
    // again by position.
    selectedKeyframe = nearestKeyframe(curve, position);
    positionCursor = position;
    return true;
}

// Every component of every keyframe and control value takes the first component's value, so
// that edits of the first component drive them all.
template <typename T>
void linkComponents(emberlume::Curve<T>& curve) {
    // A single component is linked already, so the whole body drops out for double. For a vector,
    // (1, 2, 3) becomes (1, 1, 1).
    if constexpr (keyframeComponentCount<T>() > 1) {
        auto linked = [](const T& value) { return T(component(value, 0)); };
        bool differs = false;
        for (const auto& point : curve.points()) {
            differs = differs || point.value != linked(point.value);
        }
        for (const auto& control : curve.controlPoints()) {
            differs = differs || control != linked(control);
        }
        // This runs in every frame in which no graph is selected, so a curve that is already
        // linked is left alone instead of being rebuilt each time.
        if (!differs) {
            return;
        }
        auto points = curve.points();
        for (auto& point : points) {
            point.value = linked(point.value);
        }
        auto controls = curve.controlPoints();
        for (auto& control : controls) {
            control = linked(control);
        }
        curve = emberlume::Curve<T>(points, controls, curve.interpolation());
    }
}

void drawPositionGrid(ImDrawList* drawList, const ImRect& plot, const KeyframeGraphView& view,
                      const KeyframeGraphConfiguration& configuration) {
    double step = configuration.positionGrid;
    if (!(step > 0.0)) {
        return;
    }
    float bottom = plot.Max.y;
    // Where negative values are not allowed, the vertical lines end at value 0 even when the view
    // reaches below it. If the whole view lies below 0, bottom ends up above the plot and no line
    // is drawn.
    if (!configuration.allowNegative) {
        float zeroLine = toPixel(plot, view, 0.0, 0.0).y;
        bottom = std::min(bottom, zeroLine);
    }
    if (!(bottom > plot.Min.y)) {
        return;
    }
    drawList->PushClipRect(plot.Min, plot.Max, true);
    for (int line = 0; line < maxGridLines; ++line) {
        const double t = gridLinePosition(line, step);
        // The margin above 1 keeps the closing line at position 1 and stops at the next multiple:
        // a step of 0.3 draws 0, 0.3, 0.6 and 0.9, then ends at 1.2.
        if (!(t < 1.001)) {
            break;
        }
        if (inUnitRange(view.u(t))) {
            float x = toPixel(plot, view, t, 0.0).x;
            drawList->AddLine(ImVec2(x, plot.Min.y), ImVec2(x, bottom), configuration.gridColor, 1.0f);
        }
    }
    drawList->PopClipRect();
}

void drawValueLine(ImDrawList* drawList, const ImRect& plot, const ImRect& frame, const KeyframeGraphView& view,
                   const KeyframeGraphConfiguration& configuration, double value) {
    float fontSize = ImGui::GetFontSize();
    float y = static_cast<float>(plot.Max.y - view.q(value) * plot.GetHeight());
    // The curve ends at position 1, so the line does too when the view reaches further. In a view
    // from 0 to 2 it stops halfway across the plot.
    float right = std::min(toPixel(plot, view, 1.0, 0.0).x, plot.Max.x);
    drawList->PushClipRect(plot.Min, plot.Max, true);
    drawList->AddLine(ImVec2(plot.Min.x, y), ImVec2(right, y), configuration.gridColor, 1.0f);
    drawList->PopClipRect();
    std::string label = util::format(configuration.valueFormat.c_str(), value * configuration.valueScale);
    // The label is clipped to the whole frame and not to the plot, because it stands in the margin
    // left of the plot. It shows the scaled value, while the line's height comes from the unscaled
    // one.
    drawList->PushClipRect(frame.Min, frame.Max, true);
    drawList->AddText(nullptr, fontSize - 4.0f, ImVec2(plot.Min.x - 2.0f * fontSize, y - 0.5f * fontSize),
                      configuration.gridColor, label.c_str());
    drawList->PopClipRect();
}

// Walks from minValue upwards and, where negative values are allowed, also downwards from one step
// below it, so that minValue is not drawn twice. With minValue 0 and a step of 0.25 the first pass
// gives 0, 0.25, 0.5 and the second -0.25, -0.5.
void drawValueGrid(ImDrawList* drawList, const ImRect& plot, const ImRect& frame, const KeyframeGraphView& view,
                   const KeyframeGraphConfiguration& configuration) {
    double step = configuration.valueGrid;
    if (!(step > 0.0)) {
        return;
    }
    int lines = 0;
    for (double v = configuration.minValue; lines < maxGridLines; v += step, ++lines) {
        double q = view.q(v);
        if (q > 1.1) {
            break;
        }
        // Lines up to a tenth of the plot's height outside are still passed on. The line itself is
        // clipped away there, but its label can reach into the frame, so labels slide out at the
        // edge instead of vanishing.
        if (q >= -0.1) {
            drawValueLine(drawList, plot, frame, view, configuration, v);
        }
    }
    if (!configuration.allowNegative) {
        return;
    }
    lines = 0;
    for (double v = configuration.minValue - step; lines < maxGridLines; v -= step, ++lines) {
        double q = view.q(v);
        if (q < -0.1) {
            break;
        }
        if (q <= 1.1) {
            drawValueLine(drawList, plot, frame, view, configuration, v);
        }
    }
}

void drawPositionMarker(ImDrawList* drawList, const ImRect& plot, const KeyframeGraphView& view,
                        const KeyframeGraphConfiguration& configuration, double positionCursor) {
    // A negative cursor means there is none and hides the marker; NaN fails the test as well.
    if (!(positionCursor >= 0.0)) {
        return;
    }
    float fontSize = ImGui::GetFontSize();
    float x = toPixel(plot, view, positionCursor, 0.0).x;
    drawList->PushClipRect(plot.Min, plot.Max, true);
    drawList->AddLine(ImVec2(x, plot.Min.y), ImVec2(x, plot.Max.y), configuration.positionColor,
                      configuration.lineWidth);
    drawList->PopClipRect();
    std::string label = util::format(configuration.positionFormat.c_str(), positionCursor * configuration.positionScale);
    drawList->AddText(nullptr, fontSize - 4.0f, ImVec2(x - 0.5f * fontSize, plot.Max.y), configuration.positionColor,
                      label.c_str());
}

template <typename T>
void drawCurve(ImDrawList* drawList, const ImRect& plot, const KeyframeGraphView& view,
               const KeyframeGraphConfiguration& configuration, const emberlume::Curve<T>& curve,
               const std::vector<std::size_t>& order, std::size_t c) {
    const auto& cache = curve.cache();
    std::size_t n = cache.size();
    if (n < 2) {
        return;
    }
    // Picks a cache entry by truncation, without interpolating. The clamp keeps the index within 0
    // to n - 1. With 5 entries, 0.8 gives 3.2 and so entry 3, while 1.0 gives entry 4, the last.
    auto sample = [&cache, n](double a, std::size_t component) {
        auto index = static_cast<std::size_t>(std::clamp(a, 0.0, 1.0) * static_cast<double>(n - 1));
        return emberlume::valuePtr(cache[index])[component];
    };
    // Segment k spans [k / n, (k + 1) / n], from the count: a sum of the steps passed 1 - 1/n
    // one segment early for some sizes (100, 1000), and the curve's last segment went missing.
    for (std::size_t segment = 0; segment < n; ++segment) {
        double a = static_cast<double>(segment) / static_cast<double>(n);
        double b = static_cast<double>(segment + 1) / static_cast<double>(n);
        double u0 = view.u(a);
        double u1 = view.u(b);
        // A segment is kept when at least one end is inside, and clampedPixel moves the other end
        // to the plot's edge. The same test follows for the values of each graph.
        if (!inUnitRange(u0) && !inUnitRange(u1)) {
            continue;
        }
        for (std::size_t graph : order) {
            double v0 = sample(a, graph);
            double v1 = sample(b, graph);
            if (!inUnitRange(view.q(v0)) && !inUnitRange(view.q(v1))) {
                continue;
            }
            ImU32 color = configuration.graphColors[graph];
            drawList->AddLine(clampedPixel(plot, view, a, v0), clampedPixel(plot, view, b, v1), graph == c ? color : withAlpha(color, inactiveAlpha),
                              configuration.lineWidth);
        }
    }
}

// Draws the keyframes of the graphs in the given order, then the handles of the selected keyframe,
// each joined to it by a line. Handles appear for graph c alone, the one hitTest measures against.
template <typename T>
void drawKeyframes(ImDrawList* drawList, const ImRect& plot, const KeyframeGraphConfiguration& configuration,
                   const emberlume::Curve<T>& curve, const std::vector<std::size_t>& order, std::size_t c,
                   std::optional<std::size_t> selectedKeyframe) {
    const auto& points = curve.points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t graph : order) {
            drawPoint(drawList, plot, points[i].position, points[i].value, graph, configuration, selectedKeyframe == i,
                      graph == c);
        }
    }
    if (!selectedKeyframe || curve.interpolation() != emberlume::CurveInterpolation::bezier) {
        return;
    }
    std::size_t k = *selectedKeyframe;
    const auto& keyframe = points[k];
    const auto& controls = curve.controlPoints();
    if (k > 0 && 2 * k < controls.size()) {
        T handle = keyframe.value + controls[2 * k];
        double position = keyframe.position - leftControlPointOffset(curve, k);
        drawPoint(drawList, plot, position, handle, c, configuration, false, true);
        drawLine(drawList, plot, position, handle, keyframe.position, keyframe.value, c, configuration);
    }
    if (k + 1 < points.size() && 2 * k + 1 < controls.size()) {
        T handle = keyframe.value + controls[2 * k + 1];
        double position = keyframe.position + rightControlPointOffset(curve, k);
        drawPoint(drawList, plot, position, handle, c, configuration, false, true);
        drawLine(drawList, plot, position, handle, keyframe.position, keyframe.value, c, configuration);
    }
}

}

// Zoom divides the range and offset shifts it afterwards, so offset is in curve units and
// independent of zoom. A position zoom of 2 with offset 0.25 shows 0.25 to 0.75. Zero divided by a
// zoom of 0 gives NaN, which positionsUsable turns down.
KeyframeGraphView::KeyframeGraphView(const KeyframeGraphConfiguration& configuration)
    : positionMin(0.0 / configuration.positionZoom + configuration.positionOffset),
      positionMax(1.0 / configuration.positionZoom + configuration.positionOffset),
      valueMin(configuration.minValue / configuration.valueZoom + configuration.valueOffset),
      valueMax(configuration.maxValue / configuration.valueZoom + configuration.valueOffset) {}

// Goes from a fraction of the plot's width back to a curve position. The clamp matters when the
// view reaches past the curve: in a view from 0 to 2, the fraction 0.75 means 1.5 and becomes 1.
double KeyframeGraphView::positionAt(double normalised) const {
    return std::clamp(positionMin + normalised * (positionMax - positionMin), 0.0, 1.0);
}

// The span must be positive as well as finite: a negative zoom would mirror the axis, and an empty
// span leaves nothing to divide by when mapping to pixels.
bool KeyframeGraphView::positionsUsable() const {
    double span = positionMax - positionMin;
    return std::isfinite(positionMin) && std::isfinite(span) && span > 0.0;
}

bool KeyframeGraphView::valuesUsable() const {
    double span = valueMax - valueMin;
    return std::isfinite(valueMin) && std::isfinite(span) && span > 0.0;
}

// Multiplies by the index instead of adding up steps, so rounding errors do not build up from line
// to line. A result just above 1 becomes exactly 1, since the caller's unit range test could
// otherwise drop the last line. With a step of 0.05 the tolerance is 5e-11.
double gridLinePosition(int index, double step) {
    const double position = static_cast<double>(index) * step;
    return position > 1.0 && position - 1.0 <= gridTolerance * step ? 1.0 : position;
}

// Snaps only within a quarter step of a grid line, which leaves the middle half of each cell free.
// With a step of 0.1, 0.32 becomes 0.3, 0.38 becomes 0.4 and 0.35 stays. Grid lines outside 0 to 1
// are not targets: with a step of 0.3, 0.98 stays because the next line is 1.2.
double snapKeyframePosition(double position, double step) {
    if (!(step > 0.0)) {
        return position;
    }
    double low = std::floor(position / step) * step;
    if (low >= 0.0 && std::abs(position - low) < 0.25 * step) {
        return low;
    }
    double high = std::ceil(position / step) * step;
    if (high <= 1.0 && std::abs(position - high) < 0.25 * step) {
        return high;
    }
    return position;
}

// Same quarter step rule without range limits. floor and ceil also bracket negative values
// properly: with a step of 0.1, -0.22 lies between -0.3 and -0.2 and becomes -0.2.
double snapKeyframeValue(double value, double step) {
    if (!(step > 0.0)) {
        return value;
    }
    double low = std::floor(value / step) * step;
    if (std::abs(value - low) < 0.25 * step) {
        return low;
    }
    double high = std::ceil(value / step) * step;
    if (std::abs(value - high) < 0.25 * step) {
        return high;
    }
    return value;
}

// Counts the keyframes that will stand before the moved one, without sorting. Ties keep their old
// order, as in a stable sort: with positions 0, 0.5 and 1, moving index 2 to 0.5 gives 2, behind
// the equal one, while moving index 0 there gives 0.
template <typename T>
std::size_t sortedIndexAfterMove(const std::vector<typename emberlume::Curve<T>::Point>& points, std::size_t from,
                                 double position) {
    std::size_t index = 0;
    for (std::size_t j = 0; j < points.size(); ++j) {
        if (j == from) {
            continue;
        }
        double other = points[j].position;
        if (other < position || (j < from && other == position)) {
            ++index;
        }
    }
    return index;
}

// Returns the square of the distance in pixels, which is enough for comparing and saves a root.
// Limits compared with it must be squared too.
template <typename T>
float distanceToPosition(const ImRect& plot, ImVec2 mouse, double position, const T& value, std::size_t c,
                         const KeyframeGraphConfiguration& configuration) {
    ImVec2 point = toPixel(plot, KeyframeGraphView(configuration), position, component(value, c));
    float dx = point.x - mouse.x;
    float dy = point.y - mouse.y;
    return dx * dx + dy * dy;
}

// Handles sit a third of the way to the neighbour, so moving a keyframe also shifts the handles
// beside it. For keyframes at 0.2 and 0.8 the offset is 0.2, which puts the left handle of the
// second one at 0.6.
template <typename T>
double leftControlPointOffset(const emberlume::Curve<T>& curve, std::size_t k) {
    const auto& points = curve.points();
    // Tested first because k - 1 would wrap around for an unsigned 0.
    if (k == 0) {
        throw std::out_of_range("keyframe 0 has no left neighbour");
    }
    return (points.at(k).position - points.at(k - 1).position) / 3.0;
}

// k must have a right neighbour: for the last keyframe, at() throws std::out_of_range.
template <typename T>
double rightControlPointOffset(const emberlume::Curve<T>& curve, std::size_t k) {
    const auto& points = curve.points();
    return (points.at(k + 1).position - points.at(k).position) / 3.0;
}

template <typename T>
void drawPoint(ImDrawList* drawList, const ImRect& plot, double position, const T& value, std::size_t c,
               const KeyframeGraphConfiguration& configuration, bool selected, bool active) {
    KeyframeGraphView view(configuration);
    double v = component(value, c);
    // A point is left out when its centre is outside the view, unlike lines, whose ends are moved
    // to the edge. A clamped point would look like a keyframe at a place where there is none.
    if (!inUnitRange(view.u(position)) || !inUnitRange(view.q(v))) {
        return;
    }
    ImU32 color = configuration.graphColors[c];
    drawList->AddCircleFilled(toPixel(plot, view, position, v),
                              selected ? configuration.pointSize * 1.5f : configuration.pointSize,
                              active ? color : withAlpha(color, inactiveAlpha), 32);
}

template <typename T>
void drawLine(ImDrawList* drawList, const ImRect& plot, double position0, const T& value0, double position1,
              const T& value1, std::size_t c, const KeyframeGraphConfiguration& configuration) {
    KeyframeGraphView view(configuration);
    drawList->AddLine(clampedPixel(plot, view, position0, component(value0, c)),
                      clampedPixel(plot, view, position1, component(value1, c)),
                      configuration.graphColors[c], 1.0f);
}

template <typename T>
bool displayKeyframeGraph(emberlume::Curve<T>* curve, std::size_t graphCount, const char* label, ImVec2 size,
                          const KeyframeGraphConfiguration& configuration, double& positionCursor,
                          std::optional<std::size_t> selectedGraph, std::optional<std::size_t>& selectedKeyframe,
                          std::optional<std::size_t>& selectedControlPoint) {
    constexpr std::size_t componentCount = keyframeComponentCount<T>();
    float fontSize = ImGui::GetFontSize();
    ImVec2 frameSize = customItemSize(size);
    // The margins hold the labels: two font sizes on the left, half of one at each other side.
    // With a font size of 16, a frame of 400 by 200 leaves a plot of 360 by 184.
    float plotWidth = frameSize.x - 2.5f * fontSize;
    float plotHeight = frameSize.y - fontSize;
    KeyframeGraphView view(configuration);
    // The sizes are tested as negated comparisons so that NaN is turned away too. Getting past
    // this point guarantees that the divisions by plot size below are valid.
    if (!(plotWidth > 0.0f) || !(plotHeight > 0.0f) || !view.positionsUsable() || !view.valuesUsable()) {
        // Nothing can be mapped onto an empty plot or from an empty range: keep the layout
        // space, but neither draw nor take input.
        ImGui::Dummy(ImVec2(std::max(frameSize.x, 0.0f), std::max(frameSize.y, 0.0f)));
        return false;
    }
    CustomItemState item = customItem(label, frameSize, true);
    if (!item.visible) {
        return false;
    }
    ImRect plot(ImVec2(item.frame.Min.x + 2.0f * fontSize, item.frame.Min.y + 0.5f * fontSize),
                ImVec2(item.frame.Min.x + 2.0f * fontSize + plotWidth, item.frame.Min.y + 0.5f * fontSize + plotHeight));

    std::size_t shownGraphs = std::min(std::max<std::size_t>(graphCount, 1), componentCount);
    // Without a usable selection graph 0 takes the edits; when no graph is selected at all,
    // linkComponents then copies its values to the others.
    std::size_t c = selectedGraph && *selectedGraph < shownGraphs ? *selectedGraph : 0;
    bool changed = false;

    if (curve != nullptr) {
        // Has to come before the hit test and the drawing, which both index the curve with these
        // selections.
        dropStaleSelection(*curve, selectedKeyframe, selectedControlPoint);
        ImVec2 mouse = ImGui::GetIO().MousePos;
        double mu = (static_cast<double>(mouse.x) - plot.Min.x) / plotWidth;
        double mq = 1.0 - (static_cast<double>(mouse.y) - plot.Min.y) / plotHeight;
        Hover hover = hitTest(*curve, plot, mouse, c, configuration, selectedKeyframe);
        bool dragSelection = false;

        if (item.active) {
            // The pointer may leave the plot while the item stays active, so the fraction is
            // limited to the plot before it is mapped.
            double pointerPosition = view.positionAt(std::clamp(mu, 0.0, 1.0));
            if (!customItemDragging()) {
                selectWithoutDragging(*curve, hover, pointerPosition, positionCursor, selectedKeyframe,
                                      selectedControlPoint);
            } else {
                positionCursor = pointerPosition;
                double value = view.valueMin + std::clamp(mq, 0.0, 1.0) * (view.valueMax - view.valueMin);
                // Limiting before snapping is enough, because snapping a value of 0 or more never
                // gives a negative one.
                if (!configuration.allowNegative) {
                    value = std::max(0.0, value);
                }
                if (configuration.snapToGrid) {
                    positionCursor = snapKeyframePosition(positionCursor, configuration.positionGrid);
                    value = snapKeyframeValue(value, configuration.valueGrid);
                }
                // A selected handle goes before its keyframe, since both are selected at the same
                // time. With neither, the drag only moves the cursor and the curve stays
                // unchanged.
                if (selectedControlPoint) {
                    changed = dragHandle(*curve, *selectedControlPoint, c, value);
                } else if (selectedKeyframe) {
                    std::size_t k = *selectedKeyframe;
                    changed = dragKeyframe(*curve, k, c, value, positionCursor);
                    // The keyframe may have passed a neighbour and changed its index; without this
                    // the next frame would drag the neighbour.
                    selectedKeyframe = k;
                }
                if (selectedControlPoint || selectedKeyframe) {
                    dragSelection = true;
                    ImGui::SetTooltip("%s",
                                      util::format(configuration.valueFormat.c_str(), value * configuration.valueScale)
                                          .c_str());
                }
            }
        }

        if (item.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
            // A right click on a keyframe erases it, on empty space it adds one, and on a handle
            // it does nothing. An unset maxNumPoints means no limit.
            if (hover.keyframe && !hover.controlPoint) {
                eraseKeyframe(*curve, *hover.keyframe);
                // Later keyframes move down by one index, so an old selection could name a
                // different keyframe or handle.
                selectedKeyframe.reset();
                selectedControlPoint.reset();
                changed = true;
            } else if (!hover.keyframe && !hover.controlPoint &&
                       (!configuration.maxNumPoints || curve->points().size() < *configuration.maxNumPoints)) {
                double value = view.valueMin + mq * (view.valueMax - view.valueMin);
                if (!configuration.allowNegative) {
                    value = std::max(0.0, value);
                }
                changed = addKeyframe(*curve, c, view.positionAt(mu), value, positionCursor, selectedKeyframe);
                selectedControlPoint.reset();
            }
        }

        // Runs after the edits and before drawing, so a change to component 0 shows on the linked
        // graphs in the same frame.
        if (!selectedGraph) {
            linkComponents(*curve);
        }
        // During a drag the hand stays even when the pointer is no longer near the point, for
        // instance because of snapping. After an erase, hover is only asked whether it was set, as
        // its index is out of date by then.
        if ((item.hovered && (hover.keyframe || hover.controlPoint)) || dragSelection) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
    }

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    ImGui::RenderNavHighlight(item.frame, item.id);
    ImGui::RenderFrame(plot.Min, plot.Max, configuration.backgroundColor, true, ImGui::GetStyle().FrameRounding);
    drawPositionGrid(drawList, plot, view, configuration);
    drawValueGrid(drawList, plot, item.frame, view, configuration);
    drawPositionMarker(drawList, plot, view, configuration, positionCursor);
    if (curve == nullptr) {
        return false;
    }

    std::vector<std::size_t> order(shownGraphs);
    for (std::size_t i = 0; i < shownGraphs; ++i) {
        order[i] = i;
    }
    // Moves the active graph to the end so that it is painted over the others. With three graphs
    // and c = 0 the order becomes 2, 1, 0.
    std::swap(order[c], order.back());
    drawKeyframes(drawList, plot, configuration, *curve, order, c, selectedKeyframe);
    drawCurve(drawList, plot, view, configuration, *curve, order, c);
    return changed;
}

// The templates are defined in this source file, so other files can only link against the types
// instantiated from here on: double and the glm vectors dvec2, dvec3 and dvec4. A further value
// type needs its own set of these lines.
template std::size_t sortedIndexAfterMove<double>(const std::vector<emberlume::Curve<double>::Point>&, std::size_t, double);
template float distanceToPosition<double>(const ImRect&, ImVec2, double, const double&, std::size_t,
                                       const KeyframeGraphConfiguration&);
template double leftControlPointOffset<double>(const emberlume::Curve<double>&, std::size_t);
template double rightControlPointOffset<double>(const emberlume::Curve<double>&, std::size_t);
template void drawPoint<double>(ImDrawList*, const ImRect&, double, const double&, std::size_t,
                             const KeyframeGraphConfiguration&, bool, bool);
template void drawLine<double>(ImDrawList*, const ImRect&, double, const double&, double, const double&, std::size_t,
                            const KeyframeGraphConfiguration&);
template bool displayKeyframeGraph<double>(emberlume::Curve<double>*, std::size_t, const char*, ImVec2,
                                        const KeyframeGraphConfiguration&, double&, std::optional<std::size_t>,
                                        std::optional<std::size_t>&, std::optional<std::size_t>&);

template std::size_t sortedIndexAfterMove<glm::dvec2>(const std::vector<emberlume::Curve<glm::dvec2>::Point>&, std::size_t, double);
template float distanceToPosition<glm::dvec2>(const ImRect&, ImVec2, double, const glm::dvec2&, std::size_t,
                                       const KeyframeGraphConfiguration&);
template double leftControlPointOffset<glm::dvec2>(const emberlume::Curve<glm::dvec2>&, std::size_t);
template double rightControlPointOffset<glm::dvec2>(const emberlume::Curve<glm::dvec2>&, std::size_t);
template void drawPoint<glm::dvec2>(ImDrawList*, const ImRect&, double, const glm::dvec2&, std::size_t,
                             const KeyframeGraphConfiguration&, bool, bool);
template void drawLine<glm::dvec2>(ImDrawList*, const ImRect&, double, const glm::dvec2&, double, const glm::dvec2&, std::size_t,
                            const KeyframeGraphConfiguration&);
template bool displayKeyframeGraph<glm::dvec2>(emberlume::Curve<glm::dvec2>*, std::size_t, const char*, ImVec2,
                                        const KeyframeGraphConfiguration&, double&, std::optional<std::size_t>,
                                        std::optional<std::size_t>&, std::optional<std::size_t>&);

template std::size_t sortedIndexAfterMove<glm::dvec3>(const std::vector<emberlume::Curve<glm::dvec3>::Point>&, std::size_t, double);
template float distanceToPosition<glm::dvec3>(const ImRect&, ImVec2, double, const glm::dvec3&, std::size_t,
                                       const KeyframeGraphConfiguration&);
template double leftControlPointOffset<glm::dvec3>(const emberlume::Curve<glm::dvec3>&, std::size_t);
template double rightControlPointOffset<glm::dvec3>(const emberlume::Curve<glm::dvec3>&, std::size_t);
template void drawPoint<glm::dvec3>(ImDrawList*, const ImRect&, double, const glm::dvec3&, std::size_t,
                             const KeyframeGraphConfiguration&, bool, bool);
template void drawLine<glm::dvec3>(ImDrawList*, const ImRect&, double, const glm::dvec3&, double, const glm::dvec3&, std::size_t,
                            const KeyframeGraphConfiguration&);
template bool displayKeyframeGraph<glm::dvec3>(emberlume::Curve<glm::dvec3>*, std::size_t, const char*, ImVec2,
                                        const KeyframeGraphConfiguration&, double&, std::optional<std::size_t>,
                                        std::optional<std::size_t>&, std::optional<std::size_t>&);

template std::size_t sortedIndexAfterMove<glm::dvec4>(const std::vector<emberlume::Curve<glm::dvec4>::Point>&, std::size_t, double);
template float distanceToPosition<glm::dvec4>(const ImRect&, ImVec2, double, const glm::dvec4&, std::size_t,
                                       const KeyframeGraphConfiguration&);
template double leftControlPointOffset<glm::dvec4>(const emberlume::Curve<glm::dvec4>&, std::size_t);
template double rightControlPointOffset<glm::dvec4>(const emberlume::Curve<glm::dvec4>&, std::size_t);
template void drawPoint<glm::dvec4>(ImDrawList*, const ImRect&, double, const glm::dvec4&, std::size_t,
                             const KeyframeGraphConfiguration&, bool, bool);
template void drawLine<glm::dvec4>(ImDrawList*, const ImRect&, double, const glm::dvec4&, double, const glm::dvec4&, std::size_t,
                            const KeyframeGraphConfiguration&);
template bool displayKeyframeGraph<glm::dvec4>(emberlume::Curve<glm::dvec4>*, std::size_t, const char*, ImVec2,
                                        const KeyframeGraphConfiguration&, double&, std::optional<std::size_t>,
                                        std::optional<std::size_t>&, std::optional<std::size_t>&);

}
