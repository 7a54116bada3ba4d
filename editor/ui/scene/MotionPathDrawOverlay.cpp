/*
 * Records a mouse stroke over the 2D scene view and turns it into the keyframes of a motion path.
 * The stroke is kept in screen points: reset stores the path to continue, the next draw projects
 * it into the stroke, and record then adds mouse positions until the button is released. Finish
 * maps the points back into the path's space and queues the result as events, so the effect is not
 * changed here directly. Both finishing and cancelling go through cancel, which empties the stroke
 * and disables the overlay.
 */
#include "editor/ui/scene/MotionPathDrawOverlay.h"

#include <cmath>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/ImGuiDrawUtil.h"
#include "editor/ui/scene/OverlayGeometry.h"
#include "engine/effect/RuntimeContext.h"

namespace lumeditor::ui {

namespace {

// Drops the style's transparency so that the hint stays readable over whatever the scene shows.
ImU32 opaqueStyleColor(ImGuiCol index) {
    ImVec4 color = ImGui::GetStyleColorVec4(index);
    color.w = 1.0f;
    return ImGui::ColorConvertFloat4ToU32(color);
}

}

const ImU32 MotionPathDrawOverlay::motionPathColor = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 1.0f));

MotionPathDrawOverlay::MotionPathDrawOverlay(SceneState& sceneState, SelectionState& selectionState)
    : SceneOverlay(sceneState, selectionState) {}

void MotionPathDrawOverlay::reset(const property::EffectObjectId& object,
                                  const emberlume::AnimatedProperty<glm::dvec3>& newPath) {
    objectId = object;
    path = newPath;
    // The projection needs a DrawDomain, which exists only while drawing, so it waits for the next
    // draw.
    strokeProjectionPending = true;
}

bool MotionPathDrawOverlay::objectExists() const {
    return motionPathObjectExists(*effectAsset(), objectId);
}

emberlume::Transform MotionPathDrawOverlay::pathTransform() const {
    return motionPathTransform(*effectAsset(), objectId);
}

// Works on copies, so the template keeps its own keyframes and passes its other settings on to the
// result. Three values land at positions 0, 0.5 and 1.
emberlume::AnimatedProperty<glm::dvec3> MotionPathDrawOverlay::timedPath(
    const emberlume::AnimatedProperty<glm::dvec3>& path, const std::vector<glm::dvec3>& values) {
    emberlume::Curve<glm::dvec3> keyframes = path.keyframes();
    auto& points = keyframes.points();
    points.clear();
    std::size_t n = values.size();
    for (std::size_t i = 0; i < n; ++i) {
        // With a single value the division would be 0 / 0 and give NaN, hence the separate case.
        double position = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        points.push_back({position, values[i]});
    }
    // Each point has two control values, so 3 points need 6. The count has to match the new points
    // before the cache is rebuilt from them.
    keyframes.controlPoints().assign(2 * n, glm::dvec3(0.0));
    keyframes.updateCache();
    emberlume::AnimatedProperty<glm::dvec3> timed = path;
    timed.keyframes(keyframes);
    timed.recalculateResult();
    return timed;
}

void MotionPathDrawOverlay::draw(ImVec2 position, ImVec2 size) {
    if (!enabled() || effectAsset() == nullptr || effectAsset()->effect().is3d() || !objectExists()) {
        return;
    }
    DrawDomain domain = createDrawDomain(position, size);
    // Runs once per reset and replaces whatever stroke was left. Both lists grow together here, so
    // index i means the same point in each; points drawn later exist in strokePoints alone.
    if (strokeProjectionPending) {
        emberlume::Transform transform = pathTransform();
        strokePoints.clear();
        projectedValues.clear();
        for (const auto& point : path.keyframes().points()) {
            strokePoints.push_back(domain.worldToScreen(glm::dvec3(transform.matrix() * glm::dvec4(point.value, 1.0))));
            projectedValues.push_back(point.value);
        }
        strokeProjectionPending = false;
    }
    record(domain);
    ImGui::DrawPath(domain.drawList(), strokePoints, strokePoints, ImVec2(0.0f, 0.0f), motionPathColor, motionPathPointRadius,
             1.0f);
    drawHint();
}

void MotionPathDrawOverlay::record(const DrawDomain& domain) {
    bool hovered = ImGui::IsWindowHovered();
    ImVec2 mouse = ImGui::GetMousePos();
    // A stroke that has points is being continued, be it from a click or from a projected path, so
    // a release ends it even when the mouse was not dragged.
    if (!strokePoints.empty()) {
        if (hovered && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
            ImVec2 last = strokePoints.back();
            float dx = mouse.x - last.x;
            float dy = mouse.y - last.y;
            // Points closer than two font heights to the last one are dropped, which keeps the
            // number of keyframes low. With a 13 pixel font the limit is 26: a move by (20, 20)
            // has a squared length of 800, more than 676, and is added. Comparing squares saves
            // the root.
            float spacing = 2.0f * ImGui::GetFontSize();
            if (dx * dx + dy * dy > spacing * spacing) {
                strokePoints.push_back(mouse);
            }
        } else if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
            // ImGui reports no drag in the frame of the release, so this branch is reached even
            // after a long drag. It does not ask for hovering, so a release outside the window
            // ends the stroke too.
            finish(domain);
        }
        return;
    }
    if (!hovered) {
        return;
    }
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        strokePoints.push_back(mouse);
    } else if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        cancel();
    }
}

void MotionPathDrawOverlay::finish(const DrawDomain& domain) {
    // Points drawn in the scene lie in its plane z = 0; the keyframes hold them in the space of
    // the path's owner.
    std::optional<glm::dmat4> toPath = safeInverse(pathTransform().matrix());
    std::vector<glm::dvec3> values;
    bool finite = toPath.has_value();
    // Without an inverse the loop never starts, so toPath is not dereferenced; the first
    // non-finite value ends it.
    for (std::size_t i = 0; finite && i < strokePoints.size(); ++i) {
        if (i < projectedValues.size()) {
            values.push_back(projectedValues[i]);
            continue;
        }
        glm::dvec3 world = domain.screenToWorld(strokePoints[i], 0.0);
        world.z = 0.0;
        glm::dvec3 value(*toPath * glm::dvec4(world, 1.0));
        finite = std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
        values.push_back(value);
    }
    // A parent scaled to nothing has no inverse: no point of the scene lies on the path then,
    // and a non-finite keyframe would make the effect file unreadable.
    if (finite) {
        emberlume::AnimatedProperty<glm::dvec3> timed = timedPath(path, values);
        if (objectId.type == property::EffectObjectType::node) {
            events::EventChannel::queue(NodePositionEvent{objectId.id, timed});
        } else {
            events::EventChannel::queue(ParticleTypeMotionPathEvent{objectId.id, timed});
        }
        // Queued after the path event, so the refresh comes behind the change it is meant to show.
        events::EventChannel::queue(PropertyRefreshEvent{});
    }
    // Also runs when nothing was sent, so a failed stroke is discarded and the overlay closes.
    cancel();
}

void MotionPathDrawOverlay::cancel() {
    strokePoints.clear();
    projectedValues.clear();
    enable(false);
}

void MotionPathDrawOverlay::drawHint() const {
    const ImGuiStyle& style = ImGui::GetStyle();
    float s = style.ItemSpacing.x;
    float h = ImGui::GetTextLineHeight();
    ImVec2 w = ImGui::GetWindowPos();
    localization::LocalizedString hint("text_drawmotionpath");
    const char* text = hint.c_str();
    float width = ImGui::CalcTextSize(text).x;
    // The box leaves half an item spacing around the text on each side. With a spacing of 8 and a
    // text 100 wide, the text spans 8 to 108 and the box 4 to 112.
    ImVec2 min(w.x + 0.5f * s, w.y + 0.5f * s);
    ImVec2 max(w.x + 1.5f * s + width, w.y + 1.5f * s + h);
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(min, max, opaqueStyleColor(ImGuiCol_WindowBg), 4.0f, ImDrawFlags_RoundCornersAll);
    list->AddRect(min, max, opaqueStyleColor(ImGuiCol_Border), 4.0f, ImDrawFlags_RoundCornersAll, 2.0f);
    list->AddText(ImVec2(w.x + s, w.y + s), opaqueStyleColor(ImGuiCol_Text), text);
}

}
