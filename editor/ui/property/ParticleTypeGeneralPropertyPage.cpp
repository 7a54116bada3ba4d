/*
 * Draws the rows for a particle type's lifespan, count and motion path and turns edits into
 * events. Each row works on a copy of the value, and the type itself is only read here; a change
 * leaves as an event with the type's id and the new value. The motion path row also carries
 * buttons for drawing the path and for a small settings popup.
 */
#include "editor/ui/property/ParticleTypeGeneralPropertyPage.h"

#include <string>

#include <imgui.h>

#include "editor/events/EditorRequestEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::ui {

using property::EffectPropertyId;

ParticleTypeGeneralPropertyPage::ParticleTypeGeneralPropertyPage(SelectionState& selection,
                                                                 const settings::UserSettings& settings)
    : PropertyPage(selection, settings) {}

void ParticleTypeGeneralPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float) {
    const emberlume::ParticleType* type = shownParticleType();
    // The asset is needed besides the type because the rows below ask its effect whether it is 3D.
    if (type == nullptr || asset == nullptr) {
        return;
    }
    const emberlume::id_t id = type->id();
    table("##general", cellPaddingX, cellPaddingY, labelWidth, [&] {
        auto lifespan = type->lifespan();
        auto lifespanVariance = type->lifespanVariance();
        auto count = type->count();
        auto motionPath = type->motionPath();
        auto motionPathForce = type->motionPathForce();
        if (renderer.PropertyTableRow(EffectPropertyId::particleLifespan, lifespan)) {
            events::EventChannel::queue(ParticleTypeLifespanEvent{id, lifespan});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleLifespanVariance, lifespanVariance)) {
            events::EventChannel::queue(ParticleTypeLifespanVarianceEvent{id, lifespanVariance});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleNumber, count)) {
            events::EventChannel::queue(ParticleTypeParticleNumberEvent{id, count});
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particlePosition, motionPath)) {
            events::EventChannel::queue(ParticleTypeMotionPathEvent{id, motionPath});
        }
        const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
        // The buttons join the line of the motion path row just drawn, so this block has to follow
        // that row directly. A 3D effect gets no draw button, and the settings button then moves
        // up next to the path.
        if (!asset->effect().is3d()) {
            ImGui::SameLine(0.0f, spacing);
            if (ImGui::Button(icons::brush)) {
                // This request is broadcast, not queued like the value changes. Its last field is
                // true for a plain click and false when Shift is held.
                events::EventHandlerQueue<MotionPathDrawEvent>::instance().broadcast(
                    MotionPathDrawEvent{property::EffectObjectType::particleType, id, !ImGui::GetIO().KeyShift});
            }
        }
        ImGui::SameLine(0.0f, spacing);
        if (ImGui::Button(icons::tune)) {
            ImGui::OpenPopup("settings_popup");
        }
        if (ImGui::BeginPopup("settings_popup")) {
            // ImGui needs a bool it can write to, so the checkbox toggles a copy and the event
            // carries the toggled value.
            bool relative = type->positionRelative();
            if (ImGui::Checkbox(localization::LocalizedString("label_attachedtoemitter").c_str(), &relative)) {
                events::EventChannel::queue(ParticleTypePositionRelativeEvent{id, relative});
            }
            ImGui::EndPopup();
        }
        if (renderer.PropertyTableRow(EffectPropertyId::particleMotionPathForce, motionPathForce)) {
            events::EventChannel::queue(ParticleTypeMotionPathForceEvent{id, motionPathForce});
        }
    });
}

}
