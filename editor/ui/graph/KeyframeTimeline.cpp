/*
 * Draws a curve's keyframes as diamonds on a ruler strip and moves them with the mouse.
 * displayKeyframeTimeline reserves an ImGui item, pairs its rectangle with the configuration's
 * view in a Strip, and applies the mouse input before it draws, so that a drag shows in the same
 * frame. The helpers map positions to pixels through that Strip and skip keyframes and ticks
 * outside the visible range. Nothing is kept between calls here: the selection and the cursor live
 * with the caller, and the selected index is checked against the curve before it is used.
 */
#include "editor/ui/graph/KeyframeTimeline.h"

#include <algorithm>
#include <cmath>

#include "editor/ui/graph/CustomItem.h"
#include "editor/util/Format.h"

namespace lumeditor::ui {

namespace {

constexpr int maxTicks = 4096;

struct Strip {
    ImRect rect;
    KeyframeGraphView view;

    float x(double position) const { return static_cast<float>(rect.Min.x + view.u(position) * rect.GetWidth()); }
    float middle() const { return 0.5f * (rect.Min.y + rect.Max.y); }
};

// Distances are compared squared, so no root is needed: a point size of 3 gives 25 x 9 = 225, a
// hit radius of 15 pixels. The limit shrinks to the best match so far, and the strict comparison
// lets the lower index win a tie.
template <typename T>
std::optional<std::size_t> hoveredKeyframe(const emberlume::Curve<T>& curve, const Strip& strip, ImVec2 mouse,
                                           float pointSize) {
    std::optional<std::size_t> hovered;
    float best = 25.0f * pointSize * pointSize;
    const auto& points = curve.points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!inUnitRange(strip.view.u(points[i].position))) {
            continue;
        }
        float dx = strip.x(points[i].position) - mouse.x;
        float dy = strip.middle() - mouse.y;
        float distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            hovered = i;
        }
    }
    return hovered;
}

void drawTicks(ImDrawList* drawList, const Strip& strip, const KeyframeGraphConfiguration& configuration) {
    double step = configuration.positionGrid;
    if (!(step > 0.0)) {
        return;
    }
    float quarter = strip.rect.Max.y - 0.25f * strip.rect.GetHeight();
    for (int i = 0; i < maxTicks; ++i) {
        const double t = gridLinePosition(i, step);
        // Written as a negation so that a NaN position ends the loop as well; the margin above 1
        // keeps a last line that rounding left slightly past the end.
        if (!(t < 1.001)) {
            break;
        }
        if (!inUnitRange(strip.view.u(t))) {
            continue;
        }
        float x = strip.x(t);
        // Every tenth line spans the full height, the others the lowest quarter: at a step of 0.1
        // the long ones stand at 0 and 1.
        float top = i % 10 == 0 ? strip.rect.Min.y : quarter;
        drawList->AddLine(ImVec2(x, top), ImVec2(x, strip.rect.Max.y), configuration.gridColor, 1.0f);
    }
}

void drawMarker(ImDrawList* drawList, const Strip& strip, const KeyframeGraphConfiguration& configuration,
                double position) {
    // Rejects negative positions and NaN. A position beyond the visible range is still submitted,
    // so the caller has to set a clip rectangle first.
    if (!(position >= 0.0)) {
        return;
    }
    float x = strip.x(position);
    drawList->AddLine(ImVec2(x, strip.rect.Min.y), ImVec2(x, strip.rect.Max.y), configuration.positionColor,
                      configuration.lineWidth);
}

void drawDiamond(ImDrawList* drawList, ImVec2 centre, float halfSize, ImU32 color) {
    drawList->AddQuadFilled(ImVec2(centre.x, centre.y - halfSize), ImVec2(centre.x + halfSize, centre.y),
                            ImVec2(centre.x, centre.y + halfSize), ImVec2(centre.x - halfSize, centre.y), color);
}

}

template <typename T>
bool displayKeyframeTimeline(emberlume::Curve<T>* curve, const char* label, ImVec2 size,
                             const KeyframeGraphConfiguration& configuration, double lifePosition,
                             double& positionCursor, std::optional<std::size_t>& selectedKeyframe) {
    float fontSize = ImGui::GetFontSize();
    ImVec2 frameSize = customItemSize(size);
    // Two font sizes stay free on the left and half of one on the right: a frame 300 wide with a
    // 16 pixel font gets a strip of 260 starting at 32.
    float stripWidth = frameSize.x - 2.5f * fontSize;
    float stripHeight = frameSize.y;
    KeyframeGraphView view(configuration);
    if (!(stripWidth > 0.0f) || !(stripHeight > 0.0f) || !view.positionsUsable()) {
        ImGui::Dummy(ImVec2(std::max(frameSize.x, 0.0f), std::max(frameSize.y, 0.0f)));
        return false;
    }
    CustomItemState item = customItem(label, frameSize, false);
    if (!item.visible) {
        return false;
    }
    Strip strip{ImRect(ImVec2(item.frame.Min.x + 2.0f * fontSize, item.frame.Min.y),
                       ImVec2(item.frame.Min.x + 2.0f * fontSize + stripWidth, item.frame.Min.y + stripHeight)),
                view};

    bool changed = false;
    if (curve != nullptr) {
        // The caller's index may stem from a longer curve; it must be dropped before it indexes
        // the points below.
        if (selectedKeyframe && *selectedKeyframe >= curve->points().size()) {
            selectedKeyframe.reset();
        }
        ImVec2 mouse = ImGui::GetIO().MousePos;
        double mu = (static_cast<double>(mouse.x) - strip.rect.Min.x) / stripWidth;
        std::optional<std::size_t> hovered = hoveredKeyframe(*curve, strip, mouse, configuration.pointSize);
        if (item.active) {
            double pointerPosition = view.positionAt(std::clamp(mu, 0.0, 1.0));
            // A press that has not become a drag picks the keyframe under the mouse, or clears the
            // selection when there is none. The cursor then takes the keyframe's exact position,
            // not the pointer's.
            if (!customItemDragging()) {
                selectedKeyframe = hovered;
                positionCursor = hovered ? curve->points()[*hovered].position : pointerPosition;
            } else {
                positionCursor = pointerPosition;
                if (configuration.snapToGrid) {
                    positionCursor = snapKeyframePosition(positionCursor, configuration.positionGrid);
                }
                if (selectedKeyframe) {
                    // The selection follows the dragged keyframe through the sort, also when
                    // it lands on the position of another one.
                    double position = std::clamp(positionCursor, 0.0, 1.0);
                    // The target index is worked out while the points still have their old order
                    // and position. With keyframes at 0, 0.5 and 1, dragging the first to 0.7
                    // gives index 1.
                    std::size_t target = sortedIndexAfterMove<T>(curve->points(), *selectedKeyframe, position);
                    curve->points()[*selectedKeyframe].position = position;
                    curve->updateCache();
                    selectedKeyframe = target;
                    ImGui::SetTooltip("%s", util::format(configuration.positionFormat.c_str(),
                                                         positionCursor * configuration.positionScale)
                                                .c_str());
                    changed = true;
                }
            }
        }
        if (item.hovered && hovered) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
    }

    ImDrawList* drawList = ImGui::GetWindowDrawList();
    ImGui::RenderNavHighlight(item.frame, item.id);
    ImGui::RenderFrame(strip.rect.Min, strip.rect.Max, configuration.backgroundColor, true,
                       ImGui::GetStyle().FrameRounding);
    drawTicks(drawList, strip, configuration);
    if (curve == nullptr) {
        return false;
    }
    const auto& points = curve->points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!inUnitRange(view.u(points[i].position))) {
            continue;
        }
        float halfSize = selectedKeyframe == i ? 1.5f * configuration.pointSize : configuration.pointSize;
        drawDiamond(drawList, ImVec2(strip.x(points[i].position), strip.middle()), halfSize,
                    configuration.positionColor);
    }
    drawList->PushClipRect(strip.rect.Min, strip.rect.Max, true);
    drawMarker(drawList, strip, configuration, positionCursor);
    drawMarker(drawList, strip, configuration, lifePosition);
    drawList->PopClipRect();
    return changed;
}

// The header only declares the template, so each value type in use needs an instantiation here or
// linking fails.
template bool displayKeyframeTimeline<double>(emberlume::Curve<double>*, const char*, ImVec2,
                                              const KeyframeGraphConfiguration&, double, double&,
                                              std::optional<std::size_t>&);
template bool displayKeyframeTimeline<glm::dvec2>(emberlume::Curve<glm::dvec2>*, const char*, ImVec2,
                                                  const KeyframeGraphConfiguration&, double, double&,
                                                  std::optional<std::size_t>&);
template bool displayKeyframeTimeline<glm::dvec3>(emberlume::Curve<glm::dvec3>*, const char*, ImVec2,
                                                  const KeyframeGraphConfiguration&, double, double&,
                                                  std::optional<std::size_t>&);
template bool displayKeyframeTimeline<glm::dvec4>(emberlume::Curve<glm::dvec4>*, const char*, ImVec2,
                                                  const KeyframeGraphConfiguration&, double, double&,
                                                  std::optional<std::size_t>&);

}
