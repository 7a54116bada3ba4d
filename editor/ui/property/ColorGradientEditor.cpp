/*
 * Draws a gradient bar with its marks and applies mouse edits to a private copy of the curve. Each
 * frame first drops mark indices that no longer exist, then draws the bar and the marks, which
 * also handle clicks on themselves. Only after that does the bar react, so a click used by a mark
 * does not also add one. Dragging, adding, removing and recolouring all set the modified flag,
 * which the next display or reset clears, so the owner must read it in between. The dragged and
 * edited marks are indices into the sorted points and must be renewed whenever the order or count
 * changes.
 */
#include "editor/ui/property/ColorGradientEditor.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

namespace lumeditor::ui {

namespace {

ImU32 packed(const glm::dvec4& color) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(static_cast<float>(color.r), static_cast<float>(color.g),
                                                 static_cast<float>(color.b), static_cast<float>(color.a)));
}

// Within this distance a re-sorted point is the one still being dragged.
constexpr double sameMark = 0.001;

}

ColorGradientEditor::ColorGradientEditor(FilePreviewCache& previewCache, std::string id, int colorEditFlags)
    : Element(id), popup(previewCache, id + "_popup", colorEditFlags) {
    curve.interpolation(emberlume::CurveInterpolation::linear);
    curve.adaptiveCache(true);
    curve.resizeCache(emberlume::Curve<glm::dvec4>::defaultCacheSize);
}

void ColorGradientEditor::reset(const emberlume::Curve<glm::dvec4>& gradient) {
    curve = gradient;
    wasModified = false;
    forgetStaleMarks();
}

// Both marks are indices, and a curve taken over in reset can be shorter. With 3 points left,
// index 3 becomes -1 while index 2 stays.
void ColorGradientEditor::forgetStaleMarks() {
    const auto count = static_cast<std::int64_t>(curve.points().size());
    if (dragged >= count) {
        dragged = -1;
    }
    if (edited >= count) {
        edited = -1;
    }
}

// Looks the colour up in the curve's cache without interpolating between entries: with 101
// entries, t = 0.256 reads entry 25. A t that is not finite counts as 0, and an empty cache gives
// transparent black.
glm::dvec4 ColorGradientEditor::sample(double t) const {
    const std::vector<glm::dvec4>& cache = curve.cache();
    if (cache.empty()) {
        return glm::dvec4(0.0);
    }
    const double clamped = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    return cache[static_cast<std::size_t>(std::floor(static_cast<double>(cache.size() - 1) * clamped))];
}

void ColorGradientEditor::displayElement(unsigned int itemId, ImVec2 min, ImVec2 max) {
    wasModified = false;
    const float width = max.x - min.x;
    const float height = max.y - min.y;
    // A bar without area can not place marks (positions divide by the width).
    if (!(width > 0.0f) || !(height > 0.0f)) {
        return;
    }
    forgetStaleMarks();
    displayGradientBar(min, width, height);
    const bool markAction = displayGradientMarks(min, width, height);
    const bool hovered = ImGui::IsItemHovered();
    const ImGuiIO& io = ImGui::GetIO();
    // Becoming the active item keeps the drag going when the pointer leaves the bar, until the
    // release below gives the id back.
    if ((markAction || hovered) && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        ImGui::SetActiveID(itemId, ImGui::GetCurrentWindow());
    }
    if (!io.MouseDown[ImGuiMouseButton_Left]) {
        dragged = -1;
    }
    // A removed mark leaves its spot under the pointer, so without the markAction test the same
    // right click would add a new one there.
    if (hovered && !markAction &&
        (ImGui::IsMouseClicked(ImGuiMouseButton_Right) || ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) &&
        curve.points().size() < pointLimit) {
        const double t = std::clamp(static_cast<double>((io.MousePos.x - min.x) / width), 0.0, 1.0);
        // The new mark takes the colour already shown at its place, so adding it barely alters the
        // gradient.
        curve.addPoint(t, sample(t));
        wasModified = true;
    }
    // The bar holds the mouse while a mark is dragged, so a mark pulled past an end stops there.
    if (hovered || ImGui::GetActiveID() == itemId) {
        if (ImGui::IsMouseDragging(ImGuiMouseButton_Left) && dragged >= 0) {
            // The mouse movement in pixels becomes a fraction of the bar: 10 pixels on a bar 200
            // wide move the mark by 0.05.
            const double dx = static_cast<double>(io.MouseDelta.x / width);
            if (dx != 0.0 && std::isfinite(dx)) {
                auto& point = curve.points()[static_cast<std::size_t>(dragged)];
                const double position = std::clamp(point.position + dx, 0.0, 1.0);
                // A mark held against an end does not move: no change to record.
                wasModified = wasModified || position != point.position;
                point.position = position;
                // After this call the reference above may stand for a different point, so the
                // search uses the saved position.
                curve.updateCache();
                // The points are sorted again: follow the dragged one by its position.
                std::int32_t nearest = -1;
                double distance = sameMark;
                for (std::size_t i = 0; i < curve.points().size(); ++i) {
                    const double d = std::abs(curve.points()[i].position - position);
                    // The first candidate may lie exactly at the limit, later ones must be
                    // strictly closer, so the lowest index wins a tie. If nothing is near enough,
                    // the drag ends.
                    if (d <= distance && (nearest < 0 || d < distance)) {
                        nearest = static_cast<std::int32_t>(i);
                        distance = d;
                    }
                }
                dragged = nearest;
            }
        }
    }
    if (ImGui::GetActiveID() == itemId && !io.MouseDown[ImGuiMouseButton_Left]) {
        ImGui::ClearActiveID();
    }
    // The popup needs a mark to write to, so the first one stands in when none is chosen. With no
    // points it is still displayed, but its colour is not applied.
    if (edited < 0) {
        if (curve.points().empty()) {
            popup.display();
            return;
        }
        edited = 0;
    }
    popup.display();
    if (popup.modified()) {
        if (static_cast<std::size_t>(edited) < curve.points().size()) {
            curve.setPointValue(static_cast<std::size_t>(edited), popup.color());
        }
        wasModified = true;
    }
}

// Fills the whole bar with the border colour, then paints 100 strips over it, one pixel inside.
// Each strip blends between the samples at its two ends and starts where the previous one stopped,
// so no gaps show.
void ColorGradientEditor::displayGradientBar(ImVec2 min, float width, float height) const {
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    ImVec4 border = ImGui::GetStyleColorVec4(ImGuiCol_Border);
    border.w = 1.0f;
    drawList->AddRectFilled(min, ImVec2(min.x + width, min.y + height), ImGui::ColorConvertFloat4ToU32(border));
    float left = min.x + 1.0f;
    for (int k = 1; k <= 100; ++k) {
        const double t = 0.01 * k;
        const float right = min.x + width * static_cast<float>(t) - 1.0f;
        const ImU32 from = packed(sample(k == 1 ? 0.0 : t - 0.01));
        const ImU32 to = packed(sample(t));
        drawList->AddRectFilledMultiColor(ImVec2(left, min.y + 1.0f), ImVec2(right, min.y + height - 1.0f), from, to,
                                          to, from);
        left = right;
    }
}

// Returns true when a mark used the click, which tells the caller not to treat it as a click on
// the bar.
bool ColorGradientEditor::displayGradientMarks(ImVec2 min, float width, float height) {
    if (curve.points().empty()) {
        return false;
    }
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const float markWidth = std::floor(0.6f * ImGui::GetFontSize());
    bool result = false;
    bool removed = false;
    for (std::size_t i = 0; i < curve.points().size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        // After a removal this picks the mark that moved into the freed index. If the last mark
        // was removed, the loop ends first and displayElement falls back to index 0.
        if (edited < 0) {
            edited = index;
        }
        const float x = min.x + width * static_cast<float>(curve.points()[i].position);
        const ImVec2 markMin(std::trunc(x - markWidth / 2.0f), std::trunc(min.y - 2.0f));
        const ImVec2 markMax(std::trunc(x + markWidth / 2.0f), std::trunc(min.y + height + 2.0f));
        if (!removed && ImGui::IsMouseHoveringRect(markMin, markMax, true)) {
            // Where marks overlap, later ones overwrite the choice, so the mark drawn on top is
            // the one taken.
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
                edited = index;
                dragged = index;
                result = true;
            } else if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && curve.points().size() > 1) {
                curve.removePoint(i);
                result = true;
                wasModified = true;
                dragged = -1;
                edited = -1;
                // One click removes one mark, even where marks overlap: the mark that moved
                // into this index, and the rest, are drawn but take no more of this click.
                removed = true;
                // Stepping back makes the loop visit this index again. At index 0 the unsigned
                // counter wraps and the loop's increment returns it to 0.
                --i;
                continue;
            }
            // ImGui also reports the second press of a double click as a click, so this mark is
            // already the edited one when the popup opens with its colour.
            if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                popup.reset(curve.points()[i].value);
                popup.open();
                result = true;
            }
        }
        // A black outline around a white one keeps the mark visible on both light and dark
        // colours.
        drawList->AddRect(ImVec2(markMin.x - 1.0f, markMin.y - 1.0f), ImVec2(markMax.x + 1.0f, markMax.y + 1.0f),
                          0xff000000u);
        drawList->AddRect(markMin, markMax, 0xffffffffu);
    }
    return result;
}

}
