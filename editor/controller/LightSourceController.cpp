/*
 * Turns light-source events into edits of the open project. Adding a light and changing its type
 * go through editEffect, since they call on the project itself; the property events go through
 * setNodeProperty, which is given the node id, the property id and the accessor of the member to
 * write. The constructor subscribes to the events and the destructor withdraws.
 */
#include "editor/controller/LightSourceController.h"

#include "editor/controller/NodeEdits.h"
#include "engine/effect/SpotLightSource.h"

namespace lumeditor::controller {

using emberlume::LightSource;
using emberlume::SpotLightSource;
using project::CommandFlag;
using property::EffectPropertyId;

namespace {
constexpr const char* lightSourceLabel = "label_lightsource";
}

LightSourceController::LightSourceController(const project::EffectProjectState& projectState)
    : projectState(projectState) {
    // Runs once the reference to the project state is bound; that state must outlive this
    // controller.
    Events::subscribe(this);
}

LightSourceController::~LightSourceController() { Events::unsubscribe(this); }

void LightSourceController::dispatch() { Events::dispatch(); }

void LightSourceController::onEvent(const ui::LightSourceAddEvent& event) {
    editEffect(projectState, "action_add", lightSourceLabel, {},
               [&](project::EffectProject& project, emberlume::Effect& effect) {
                   // The parent id is resolved against the effect being edited, and the result is
                   // handed to the project together with the type.
                   project.addLightSource(parentInScene(effect, event.parentId), event.type);
               });
}

void LightSourceController::onEvent(const ui::LightSourceTypeEvent& event) {
    editEffect(projectState, "action_changetype", lightSourceLabel, {},
               [&](project::EffectProject& project, emberlume::Effect&) {
                   project.changeLightSourceType(event.lightSourceId, event.type);
               });
}

void LightSourceController::onEvent(const ui::LightSourceAttenuationEvent& event) {
    // Property id and accessor must belong together, here and in the handlers below, as the
    // compiler does not link the two.
    setNodeProperty<LightSource>(projectState, event.objectId, EffectPropertyId::lightAttenuation, +CommandFlag::merge,
                                 &LightSource::attenuation, event.property);
}

void LightSourceController::onEvent(const ui::LightSourceColorEvent& event) {
    setNodeProperty<LightSource>(projectState, event.objectId, EffectPropertyId::lightColor, +CommandFlag::merge,
                                 &LightSource::color, event.property);
}

void LightSourceController::onEvent(const ui::LightSourceIntensityEvent& event) {
    setNodeProperty<LightSource>(projectState, event.objectId, EffectPropertyId::lightIntensity, +CommandFlag::merge,
                                 &LightSource::intensity, event.property);
}

void LightSourceController::onEvent(const ui::LightSourceSpotAngleEvent& event) {
    // The spot properties name SpotLightSource as the node type, because their accessors are taken
    // from that class and not from LightSource.
    setNodeProperty<SpotLightSource>(projectState, event.objectId, EffectPropertyId::lightSpotAngle,
                                     +CommandFlag::merge, &SpotLightSource::spotAngle, event.property);
}

void LightSourceController::onEvent(const ui::LightSourceSpotAngleAttenuationEvent& event) {
    setNodeProperty<SpotLightSource>(projectState, event.objectId, EffectPropertyId::lightSpotAngleAttenuation,
                                     +CommandFlag::merge, &SpotLightSource::spotAngleAttenuation, event.property);
}

}
