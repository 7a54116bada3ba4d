/*
 * Shows the tool bar of the 3D scene view for the selected node: the gizmo kind, the three snap
 * settings and the camera speed. Each frame it first works out which kinds the node permits and
 * falls back to translation if the current one is not among them, then draws the bar and reads the
 * keys under the same limits. The kind is written directly to the shared scene state, where other
 * overlays read it. Snap and speed changes leave as events, and the settings are only read here.
 */
#include "editor/ui/scene/GizmoOverlay.h"

#include <algorithm>
#include <cmath>

#include "editor/events/EventChannel.h"
#include "editor/events/SceneEvents.h"
#include "editor/platform/Glfw.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/Shortcut.h"
#include "editor/util/Constants.h"
#include "engine/effect/ForceField.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::ui {

namespace {

using settings::SceneSettings;

double clampDistance(double distance, double min, double max) {
    // NaN compares false both ways and would pass a clamp unchanged.
    if (!std::isfinite(distance)) {
        return min;
    }
    return std::clamp(distance, min, max);
}

// A button drawn in the active colour while toggled; a disabled one never reports a press.
bool toolToggleButton(const char* label, bool toggled, bool enabled, ImVec2 size) {
    if (toggled) {
        ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_ButtonActive));
    }
    ImGui::BeginDisabled(!enabled);
    bool pressed = ImGui::Button(label, size);
    ImGui::EndDisabled();
    if (toggled) {
        ImGui::PopStyleColor();
    }
    return pressed && enabled;
}

// A double field that refuses a result that is not a finite number (typed "nan" or "1e999"
// passes a clamped drag of this ImGui version).
bool distanceField(double& value, float speed, double min, double max, const char* format) {
    // The widget edits a copy, so a refused entry leaves the caller's value as it was.
    double edited = value;
    if (!ImGui::DragScalar("##snap_distance", ImGuiDataType_Double, &edited, speed, &min, &max, format,
                           ImGuiSliderFlags_AlwaysClamp)) {
        return false;
    }
    if (!std::isfinite(edited)) {
        return false;
    }
    value = std::clamp(edited, min, max);
    return true;
}

}

// Tells which gizmos have an effect on a node; translation is always permitted and has no flag.
// Emitters need a shape with an extent, and infinite fields have nothing to turn or scale.
GizmoOverlay::AllowedKinds GizmoOverlay::allowedKinds(const emberlume::Node& node) {
    if (const auto* emitter = dynamic_cast<const emberlume::ParticleEmitter*>(&node)) {
        using Shape = emberlume::ParticleEmitter::Shape;
        bool shaped = emitter->shape() != Shape::point && emitter->shape() != Shape::path;
        return {shaped, shaped};
    }
    if (const auto* field = dynamic_cast<const emberlume::ForceField*>(&node)) {
        if (field->infinite()) {
            return {false, false};
        }
        // A round field looks the same from all sides but still has a diameter.
        if (field->forceFieldType() == emberlume::ForceFieldType::attraction) {
            return {false, true};
        }
        return {true, true};
    }
    if (const auto* light = dynamic_cast<const emberlume::LightSource*>(&node)) {
        switch (light->lightSourceType()) {
        case emberlume::LightSourceType::directional:
            return {true, false};
        case emberlume::LightSourceType::point:
            return {false, true};
        case emberlume::LightSourceType::spot:
            return {true, true};
        }
    }
    // Reached by the remaining node types, which permit both.
    return {true, true};
}

// Brings a stored distance into the range of its kind; a value that is not finite becomes the
// minimum. Translation leaves the switch and is handled by the last line.
double GizmoOverlay::snapDistance(const settings::SceneSettings& settings, GizmoType3d kind) {
    switch (kind) {
    case GizmoType3d::rotation:
        return clampDistance(settings.snapRotation.distance, minSnapRotation, maxSnapRotation);
    case GizmoType3d::scaling:
        return clampDistance(settings.snapScaling.distance, minSnapScaling, maxSnapScaling);
    case GizmoType3d::translation:
        break;
    }
    return clampDistance(settings.snapTranslation.distance, minSnapTranslation, maxSnapTranslation);
}

void GizmoOverlay::draw(ImVec2 /*position*/, ImVec2 /*size*/) {
    if (!enabled() || effectAsset() == nullptr || !effectAsset()->effect().is3d() || sceneSettings() == nullptr) {
        return;
    }
    const auto& sceneGraph = effectAsset()->effect().sceneGraph();
    emberlume::id_t nodeId = selectionState.selectedNode();
    if (!nodeId.valid() || !sceneGraph.contains(nodeId)) {
        return;
    }
    AllowedKinds allowed = allowedKinds(sceneGraph.at(nodeId));
    GizmoType3d kind = sceneState.gizmoType();
    // Happens, for example, when an attraction field is selected while the rotation gizmo is
    // active. It must come before the bar is drawn, so that the right button is lit in the same
    // frame.
    if ((kind == GizmoType3d::rotation && !allowed.rotation) || (kind == GizmoType3d::scaling && !allowed.scaling)) {
        sceneState.gizmoType(GizmoType3d::translation);
    }
    drawToolBar(allowed);
    handleShortcuts(allowed);
}

void GizmoOverlay::drawToolBar(const AllowedKinds& allowed) {
    const SceneSettings& settings = *sceneSettings();
    const ImGuiStyle& style = ImGui::GetStyle();
    float b = 2.0f * ImGui::GetFontSize();
    float f = 3.0f * ImGui::GetFontSize();
    ImVec2 button(b, 0.0f);

    ImGui::Spacing();
    // Aligns the bar to the right by subtracting its full width: four fields, seven buttons, the
    // two gaps between the kind buttons, four gaps between groups and one more as margin. At a
    // font size of 13 the fields and buttons take 4 * 39 + 7 * 26 = 338. Adding a control means
    // changing these counts.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetWindowWidth() - 4.0f * f - 7.0f * b -
                         2.0f * style.ItemInnerSpacing.x - 5.0f * style.ItemSpacing.x);

    GizmoType3d kind = sceneState.gizmoType();
    if (toolToggleButton(icons::arrowAll, kind == GizmoType3d::translation, true, button)) {
        sceneState.gizmoType(GizmoType3d::translation);
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    if (toolToggleButton(icons::rotate3dVariant, kind == GizmoType3d::rotation, allowed.rotation, button)) {
        sceneState.gizmoType(GizmoType3d::rotation);
    }
    ImGui::SameLine(0.0f, style.ItemInnerSpacing.x);
    if (toolToggleButton(icons::resize, kind == GizmoType3d::scaling, allowed.scaling, button)) {
        sceneState.gizmoType(GizmoType3d::scaling);
    }

    // Every snap event carries all three settings, the untouched ones brought into range.
    SceneSetSnapEvent snap{{settings.snapTranslation.enabled, snapDistance(settings, GizmoType3d::translation)},
                           {settings.snapRotation.enabled, snapDistance(settings, GizmoType3d::rotation)},
                           {settings.snapScaling.enabled, snapDistance(settings, GizmoType3d::scaling)}};
    struct SnapRow {
        const char* id;
        const char* icon;
        SceneSettings::SnapSetting* setting;
        float speed;
        double min;
        double max;
        const char* format;
    };
    // The rows point into the event, so an edit in the loop changes what is sent.
    const SnapRow rows[] = {
        {"snap_translation", icons::grid, &snap.snapTranslation, 0.001f, minSnapTranslation, maxSnapTranslation,
         "%.2f"},
        {"snap_rotation", icons::angleAcute, &snap.snapRotation, 0.02f, minSnapRotation, maxSnapRotation, "%.0f °"},
        {"snap_scaling", icons::moveResize, &snap.snapScaling, 0.001f, minSnapScaling, maxSnapScaling, "%.2f"},
    };
    // Every row is drawn in every frame, also after a change: a row left out for a frame
    // flickers and moves the fields after it.
    bool changed = false;
    for (const SnapRow& row : rows) {
        ImGui::SameLine();
        // The three distance fields share one label, and without an id per row ImGui would take
        // them for the same widget.
        ImGui::PushID(row.id);
        if (toolToggleButton(row.icon, row.setting->enabled, true, button)) {
            row.setting->enabled = !row.setting->enabled;
            changed = true;
        }
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::SetNextItemWidth(f);
        // The field has to stand left of the operator: with changed first, a toggled button would
        // short-circuit the expression and leave the field undrawn.
        changed = distanceField(row.setting->distance, row.speed, row.min, row.max, row.format) || changed;
        ImGui::PopID();
    }
    if (changed) {
        events::EventChannel::queue(snap);
    }

    ImGui::SameLine();
    // A permanently disabled button serves as the label of the speed field.
    ImGui::BeginDisabled(true);
    ImGui::Button(icons::video, button);
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::SetNextItemWidth(f);
    // Works on a clamped copy, so a stored speed outside the range is shown within it but not sent
    // until the user drags.
    std::int32_t speed = std::clamp(settings.cameraSpeed, constants::minCameraSpeed, constants::maxCameraSpeed);
    std::int32_t minSpeed = constants::minCameraSpeed;
    std::int32_t maxSpeed = constants::maxCameraSpeed;
    if (ImGui::DragInteger("##camera_speed", ImGuiDataType_S32, &speed, 0.1f, &minSpeed, &maxSpeed, "%d",
                          ImGuiSliderFlags_AlwaysClamp)) {
        events::EventChannel::queue(SceneSetCameraSpeedEvent{std::clamp(speed, minSpeed, maxSpeed)});
    }
}

// Uses the same limits as the buttons: a key for a kind the node does not permit leaves the
// current kind in place.
void GizmoOverlay::handleShortcuts(const AllowedKinds& allowed) {
    if (ImGui::IsMouseDown(ImGuiMouseButton_Right) || ImGui::GetIO().WantTextInput) {
        return;
    }
    // The shortcut helper also keeps Ctrl chords and edited fields out.
    if (shortcut({GLFW_KEY_W, modifierNone})) {
        sceneState.gizmoType(GizmoType3d::translation);
    } else if (shortcut({GLFW_KEY_E, modifierNone})) {
        if (allowed.rotation) {
            sceneState.gizmoType(GizmoType3d::rotation);
        }
    } else if (shortcut({GLFW_KEY_R, modifierNone})) {
        if (allowed.scaling) {
            sceneState.gizmoType(GizmoType3d::scaling);
        }
    }
}

}
