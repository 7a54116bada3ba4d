#include "editor/controller/NodeController.h"

#include <stdexcept>
#include <string>

#include "editor/controller/NodeEdits.h"
#include "engine/effect/ForceField.h"

namespace lumeditor::controller {

using emberlume::Node;
using project::CommandFlag;
using property::EffectPropertyId;

namespace {

constexpr const char* nodeLabel = "label_node";

void requireNode(const emberlume::Effect& effect, emberlume::id_t nodeId) {
    if (!effect.sceneGraph().contains(nodeId)) {
        throw std::out_of_range("Node " + std::to_string(nodeId.value()) + " does not exist");
    }
}

// A position never ends without keyframes: an empty curve pins the node where it was at the
// start of its life.
void assignPosition(Node& node, const emberlume::AnimatedProperty<glm::dvec3>& position) {
    glm::dvec3 previousStart = node.position().keyframes().at(0.0);
    node.position() = position;
    if (node.position().keyframes().points().empty()) {
        auto keyframes = node.position().keyframes();
        keyframes.addPoint(0.0, previousStart);
        node.position().keyframes(keyframes);
    }
}

// Attraction fields pull the same in every direction, so their scale stays uniform: every
// keyframe takes its x component on all three axes.
void assignScale(Node& node, const emberlume::AnimatedProperty<glm::dvec3>& scale) {
    node.scale() = scale;
    const auto* field = dynamic_cast<const emberlume::ForceField*>(&node);
    if (field == nullptr || field->forceFieldType() != emberlume::ForceFieldType::attraction) {
        return;
    }
    auto keyframes = node.scale().keyframes();
    for (std::size_t index = 0; index < keyframes.points().size(); ++index) {
        keyframes.setPointValue(index, glm::dvec3(keyframes.points()[index].value.x));
    }
    node.scale().keyframes(keyframes);
}

}

NodeController::NodeController(const project::EffectProjectState& projectState) : projectState(projectState) {
    Events::subscribe(this);
}

NodeController::~NodeController() { Events::unsubscribe(this); }

void NodeController::dispatch() { Events::dispatch(); }

void NodeController::onEvent(const ui::NodeAddEvent& event) {
    editEffect(projectState, "action_add", nodeLabel, {},
               [&](project::EffectProject& project, emberlume::Effect& effect) {
                   project.addGroupNode(parentInScene(effect, event.parentId));
               });
}

// Removing a node that is not there would record an undo step that changes nothing; it is
// reported instead.
void NodeController::onEvent(const ui::NodeRemoveEvent& event) {
    editEffect(projectState, "action_remove", nodeLabel, {},
               [&](project::EffectProject& project, emberlume::Effect& effect) {
                   requireNode(effect, event.nodeId);
                   project.removeNode(event.nodeId);
               });
}

void NodeController::onEvent(const ui::NodeDuplicateEvent& event) {
    editEffect(projectState, "action_duplicate", nodeLabel, {},
               [&](project::EffectProject& project, emberlume::Effect&) { project.duplicateNode(event.nodeId); });
}

// The project refuses a missing node or parent, the node as its own parent and a move that
// would close a cycle.
void NodeController::onEvent(const ui::NodeParentEvent& event) {
    editEffect(projectState, "action_changeparent", nodeLabel, {},
               [&](project::EffectProject& project, emberlume::Effect&) {
                   project.changeNodeParent(event.nodeId, event.parentId);
               });
}

// Names are unique among nodes and particle types; an empty or taken name is dropped without
// a word, the way the name field simply does not accept it.
void NodeController::onEvent(const ui::NodeNameEvent& event) {
    const project::EffectProject* project = openProject(projectState);
    if (project == nullptr || event.name.empty() || project->effectAsset().usesName(event.name)) {
        return;
    }
    editEffect(projectState, "action_rename", nodeLabel, {},
               [&](project::EffectProject&, emberlume::Effect& effect) {
                   effect.sceneGraph().at(event.nodeId).name(event.name);
               });
}

void NodeController::onEvent(const ui::NodeLifetimeEvent& event) {
    editNodeProperty<Node>(projectState, event.nodeId, EffectPropertyId::nodeLifetime, +CommandFlag::merge,
                           [&](Node& node) {
                               requireFinite("Lifetime start", event.start);
                               requireFinite("Lifetime duration", event.duration);
                               node.start(event.start);
                               node.duration(event.duration);
                               node.repeat(event.repeat);
                           });
}

void NodeController::onEvent(const ui::NodeStartTriggerEvent& event) {
    editNodeProperty<Node>(projectState, event.nodeId, EffectPropertyId::nodeStartTrigger, {},
                           [&](Node& node) { node.startTrigger(event.triggerId); });
}

void NodeController::onEvent(const ui::NodeStopTriggerEvent& event) {
    editNodeProperty<Node>(projectState, event.nodeId, EffectPropertyId::nodeStopTrigger, {},
                           [&](Node& node) { node.stopTrigger(event.triggerId); });
}

void NodeController::onEvent(const ui::NodePositionEvent& event) {
    editNodeProperty<Node>(projectState, event.objectId, EffectPropertyId::nodePosition, +CommandFlag::merge,
                           [&](Node& node) {
                               requireFinite(propertyName(EffectPropertyId::nodePosition), event.property);
                               assignPosition(node, event.property);
                           });
}

void NodeController::onEvent(const ui::NodeRotationEvent& event) {
    setNodeProperty<Node>(projectState, event.objectId, EffectPropertyId::nodeRotation, +CommandFlag::merge,
                          &Node::rotation, event.property);
}

void NodeController::onEvent(const ui::NodeScaleEvent& event) {
    editNodeProperty<Node>(projectState, event.objectId, EffectPropertyId::nodeScale, +CommandFlag::merge,
                           [&](Node& node) {
                               requireFinite(propertyName(EffectPropertyId::nodeScale), event.property);
                               assignScale(node, event.property);
                           });
}

}
