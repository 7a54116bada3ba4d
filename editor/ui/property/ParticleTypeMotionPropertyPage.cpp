/*
 * Draws the rows for a particle type's velocities, accelerations, alignment, rotation and pivot,
 * and queues one event for each edited value. Values are copied from the type before the rows are
 * drawn, and the type is not written to. Two combos choose modes: the alignment combo is filled
 * according to the type's renderer, and the rotation mode decides how the rotation rows below it
 * are labelled and which of them can be edited.
 */
#include "editor/ui/property/ParticleTypeMotionPropertyPage.h"

#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "editor/events/EventChannel.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/property/PropertyNameCell.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::ui {

using emberlume::AlignmentMode;
using emberlume::ParticleRendererType;
using emberlume::RotationMode;
using property::EffectPropertyId;

namespace {

// The alignment modes a renderer can draw, in the order the combo offers them.
std::vector<std::pair<const char*, AlignmentMode>> alignmentModes(ParticleRendererType renderer) {
    // The position in the returned list is the combo index, not the enum value: index 1 is camera
    // for a trail but motion for a mesh. Callers must map an index back through the same list. The
    // mode none comes first in each list and so is what an unmatched mode falls back to on screen.
    switch (renderer) {
    case ParticleRendererType::trail:
        return {{"alignmentmode_none", AlignmentMode::none}, {"alignmentmode_camera", AlignmentMode::camera}};
    case ParticleRendererType::mesh:
        return {{"alignmentmode_none", AlignmentMode::none},
                {"alignmentmode_motion", AlignmentMode::motion},
                {"alignmentmode_emission", AlignmentMode::emission},
                {"alignmentmode_emitter", AlignmentMode::emitter}};
    default:
        return {{"alignmentmode_none", AlignmentMode::none},
                {"alignmentmode_camera", AlignmentMode::camera},
                {"alignmentmode_motion", AlignmentMode::motion},
                {"alignmentmode_emission", AlignmentMode::emission},
                {"alignmentmode_emitter", AlignmentMode::emitter}};
    }
}

}

ParticleTypeMotionPropertyPage::ParticleTypeMotionPropertyPage(SelectionState& selection,
                                                               const settings::UserSettings& settings)
    : PropertyPage(selection, settings) {}

void ParticleTypeMotionPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float) {
    const emberlume::ParticleType* type = shownParticleType();
    if (type == nullptr) {
        return;
    }
    const emberlume::id_t id = type->id();
    table("##motion", cellPaddingX, cellPaddingY, labelWidth, [&] {
        // The rows edit these copies. A copy whose row reports no change is dropped at the end of
        // the frame.
        auto initialVelocity = type->initialVelocity();
        auto inheritedVelocity = type->inheritedVelocity();
        auto velocityVariance = type->velocityVariance();
        auto acceleration = type->acceleration();
        auto radialAcceleration = type->radialAcceleration();
        auto initialRotation = type->initialRotation();
        auto rotation = type->rotation();
        auto rotationVariance = type->rotationVariance();
        auto angularVelocityVariance = type->angularVelocityVariance();
        auto rotationBySpeed = type->rotationBySpeed();
        auto pivot = type->pivot();

        if (renderer.PropertyTableRow(EffectPropertyId::particleInitialVelocity, initialVelocity)) {
            events::EventChannel::queue(ParticleTypeInitialVelocityEvent{id, initialVelocity});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleInheritedVelocity, inheritedVelocity)) {
            events::EventChannel::queue(ParticleTypeInheritedVelocityEvent{id, inheritedVelocity});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleVelocityVariance, velocityVariance)) {
            events::EventChannel::queue(ParticleTypeVelocityVarianceEvent{id, velocityVariance});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleAcceleration, acceleration)) {
            events::EventChannel::queue(ParticleTypeAccelerationEvent{id, acceleration});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleRadialAcceleration, radialAcceleration)) {
            events::EventChannel::queue(ParticleTypeRadialAccelerationEvent{id, radialAcceleration});
        }

        // A mode the renderer does not offer shows as the first entry and stays until a pick.
        nameCell(renderer, EffectPropertyId::particleAlignmentMode);
        // The same list fills the combo and decodes the pick, so names and modes cannot drift
        // apart within a frame.
        const auto offered = alignmentModes(type->renderer());
        std::vector<std::string> alignmentNames;
        // Index 0 remains when no offered mode matches. A mesh whose stored mode is camera
        // therefore shows none, while the type still holds camera.
        int alignment = 0;
        for (std::size_t index = 0; index < offered.size(); ++index) {
            alignmentNames.push_back(localization::LocalizedString(offered[index].first));
            if (offered[index].second == type->alignmentMode()) {
                alignment = static_cast<int>(index);
            }
        }
        if (ImGui::Combo("##alignment_mode", &alignment, alignmentNames)) {
            // The combo writes the picked position into alignment. For a mesh, position 2 sends
            // emission; for a sprite, position 2 sends motion.
            events::EventChannel::queue(
                ParticleTypeAlignmentModeEvent{id, offered[static_cast<std::size_t>(alignment)].second});
        }

        nameCell(renderer, EffectPropertyId::particleRotationMode);
        // The index is cast straight to RotationMode and back, so these names must stay in the
        // order of the enum's values.
        const std::vector<std::string> rotationModes = {localization::LocalizedString("rotationmode_angle"),
                                                        localization::LocalizedString("rotationmode_velocity")};
        int rotationMode = static_cast<int>(type->rotationMode());
        if (ImGui::Combo("##rotation_mode", &rotationMode, rotationModes)) {
            // The comparison is with the mode the type still has, so picking the current mode
            // again leaves the selected property alone.
            if (static_cast<RotationMode>(rotationMode) != type->rotationMode()) {
                selection.deselectProperty();
            }
            events::EventChannel::queue(ParticleTypeRotationModeEvent{id, static_cast<RotationMode>(rotationMode)});
        }

        // Read from the type and not from the combo's index: after a pick, the rows below change
        // only once the queued event has reached the type.
        const bool byVelocity = type->rotationMode() == RotationMode::velocity;
        if (renderer.PropertyTableRow(EffectPropertyId::particleInitialRotation, initialRotation)) {
            events::EventChannel::queue(ParticleTypeInitialRotationEvent{id, initialRotation});
        }
        // One stored value is shown under two property ids. In velocity mode the row is labelled
        // as angular velocity, otherwise as rotation, and both cases send the same rotation event.
        const EffectPropertyId rotationId =
            byVelocity ? EffectPropertyId::particleAngularVelocity : EffectPropertyId::particleRotation;
        if (renderer.PropertyTableRow(rotationId, rotation)) {
            events::EventChannel::queue(ParticleTypeRotationEvent{id, rotation});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleRotationVariance, rotationVariance)) {
            events::EventChannel::queue(ParticleTypeRotationVarianceEvent{id, rotationVariance});
        }
        // The row is drawn in both modes, so the rows below keep their place, but outside velocity
        // mode it takes no input. EndDisabled must run whether or not the row reported a change,
        // which is why it stands outside the if.
        ImGui::BeginDisabled(!byVelocity);
        if (renderer.PropertyTableRow(EffectPropertyId::particleAngularVelocityVariance, angularVelocityVariance)) {
            events::EventChannel::queue(ParticleTypeAngularVelocityVarianceEvent{id, angularVelocityVariance});
        }
        ImGui::EndDisabled();
        if (renderer.PropertyTableRow(EffectPropertyId::particleRotationBySpeed, rotationBySpeed)) {
            events::EventChannel::queue(ParticleTypeRotationBySpeedEvent{id, rotationBySpeed});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particlePivot, pivot)) {
            events::EventChannel::queue(ParticleTypePivotEvent{id, pivot});
        }
    });
}

}
