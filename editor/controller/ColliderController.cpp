/*
 * Turns collider requests into edits of the open effect project. Adding a collider and changing
 * its type go through editEffect to the project's own methods, while property edits go through
 * editNodeProperty or setNodeProperty, which get the node class, the collider's id and the
 * property's id. Whether an edit may merge with the one before is decided by the flags each
 * handler passes.
 */
#include "editor/controller/ColliderController.h"

#include "editor/controller/NodeEdits.h"
#include "engine/effect/LineCollider.h"

namespace lumeditor::controller {

using emberlume::Collider;
using emberlume::LineCollider;
using project::CommandFlag;
using property::EffectPropertyId;

namespace {
constexpr const char* colliderLabel = "label_collider";
}

// The reference is kept for every later edit, so the project state must outlive the controller.
ColliderController::ColliderController(const project::EffectProjectState& projectState) : projectState(projectState) {
    Events::subscribe(this);
}

ColliderController::~ColliderController() { Events::unsubscribe(this); }

void ColliderController::dispatch() { Events::dispatch(); }

void ColliderController::onEvent(const ui::ColliderAddEvent& event) {
    editEffect(projectState, "action_add", colliderLabel, {},
               [&](project::EffectProject& project, emberlume::Effect& effect) {
                   // Checked before the parent is looked up and the collider added, so points that
                   // fail leave the effect unchanged.
                   requireFinite("Collider points", event.points);
                   project.addCollider(parentInScene(effect, event.parentId), event.type, event.points);
               });
}

void ColliderController::onEvent(const ui::ColliderTypeEvent& event) {
    editEffect(projectState, "action_changetype", colliderLabel, {},
               [&](project::EffectProject& project, emberlume::Effect&) {
                   project.changeColliderType(event.colliderId, event.type);
               });
}

void ColliderController::onEvent(const ui::ColliderExclusionListEvent& event) {
    // Replaces the whole set, so the event has to carry every excluded entry and not just the one
    // that changed.
    editNodeProperty<Collider>(projectState, event.colliderId, EffectPropertyId::colliderExclusionList, {},
                               [&](Collider& collider) { collider.exclusionSet() = event.exclusionSet; });
}

void ColliderController::onEvent(const ui::ColliderKillOnContactEvent& event) {
    // The member pointer selects which of the collider's properties receives the event's value; it
    // has to agree with the property id beside it.
    setNodeProperty<Collider>(projectState, event.objectId, EffectPropertyId::colliderKillOnContact,
                              +CommandFlag::merge, &Collider::killOnContact, event.property);
}

void ColliderController::onEvent(const ui::ColliderBounceEvent& event) {
    setNodeProperty<Collider>(projectState, event.objectId, EffectPropertyId::colliderBounce, +CommandFlag::merge,
                              &Collider::bounce, event.property);
}

void ColliderController::onEvent(const ui::ColliderFrictionEvent& event) {
    setNodeProperty<Collider>(projectState, event.objectId, EffectPropertyId::colliderFriction, +CommandFlag::merge,
                              &Collider::friction, event.property);
}

void ColliderController::onEvent(const ui::ColliderVerticesEvent& event) {
    // Asks for LineCollider instead of Collider because the edit needs points(). The event's
    // points replace the whole list, even when only one of them was dragged.
    editNodeProperty<LineCollider>(projectState, event.colliderId, EffectPropertyId::colliderVertices,
                                   +CommandFlag::merge,
                                   [&](LineCollider& collider) {
                                       requireFinite(propertyName(EffectPropertyId::colliderVertices), event.points);
                                       collider.points() = event.points;
                                   });
}

}
