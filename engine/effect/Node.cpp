/*
 * Answers when a scene node is alive and where it stands at a given effect time, and reads and
 * writes its shared JSON keys. The time queries start from lifetimeOrigin, which settles when the
 * current life began; life then turns the elapsed time into an age, and the transforms sample the
 * three curves at that age. Input values reach transform only through applyInputs, which has to
 * run before it when they change.
 */
#include "engine/effect/Node.h"

#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/common/VectorJson.h"
#include "engine/effect/EnumerationJson.h"

namespace emberlume {

namespace {

// Same order as the NodeType values, from group at 0 to light_source at 4; a new kind must be
// added at the same position in both.
constexpr std::array<const char*, 5> nodeTypeNames = {"group", "particle_emitter", "force_field", "collider",
                                                       "light_source"};

// The constructor and from_json both take their defaults from these three functions, so a missing
// key and a new node cannot drift apart.
AnimatedProperty<glm::dvec3> defaultPosition() { return AnimatedProperty<glm::dvec3>(0.0, glm::dvec3(0.0)); }
AnimatedProperty<glm::dvec3> defaultRotation() { return AnimatedProperty<glm::dvec3>(0.5, glm::dvec3(0.0)); }
AnimatedProperty<glm::dvec3> defaultScale() { return AnimatedProperty<glm::dvec3>(0.5, glm::dvec3(1.0)); }

}

void to_json(nlohmann::ordered_json& j, const NodeType& type) { writeEnumerationName(j, type, nodeTypeNames); }

void from_json(const nlohmann::ordered_json& j, NodeType& type) {
    type = readEnumerationName<NodeType>(j, nodeTypeNames);
}

Node::Node() : Node(id_t(), id_t()) {}

Node::Node(id_t id, id_t parentId)
    : nodeId(id),
      parentNodeId(parentId),
      positionProperty(defaultPosition()),
      rotationProperty(defaultRotation()),
      scaleProperty(defaultScale()) {}

void Node::applyInputs(const ComputeGraph::InputValues& inputValues) {
    positionProperty.input(inputValues);
    rotationProperty.input(inputValues);
    scaleProperty.input(inputValues);
}

bool Node::usesResource(const std::string&) const { return false; }

// A derived kind has to override this, or clone() would return a plain Node holding only the base
// fields.
Node* Node::cloneImpl() const { return new Node(*this); }

// With a start trigger, the start time is a delay after the activation: fired at 3 with a start of
// 0.5 gives an origin of 3.5. Without one, or with triggers ignored, the origin is the start time
// itself. On false the origin must not be used.
bool Node::lifetimeOrigin(const RuntimeContext& context, bool useTriggers, double& origin) const {
    origin = lifetimeStart;
    if (useTriggers && startTriggerId.valid()) {
        const double* activationTime = context.findActivationTime(startTriggerId);
        if (activationTime == nullptr) {
            return false;
        }
        origin = *activationTime + lifetimeStart;
    }
    return true;
}

bool Node::stoppedByTrigger(const RuntimeContext& context) const {
    return stopTriggerId.valid() && context.triggerActivated(stopTriggerId);
}

// For a duration of 2 and 5 elapsed, a repeating node gives fmod(5, 2) / 2 = 0.5, while one that
// does not repeat gives 2.5. At exactly 4 the repeating node is back at 0.
double Node::normalisedAge(double elapsed) const {
    // A zero duration would divide by zero; such a node lives its whole life at its start.
    if (lifetimeDuration == 0.0) {
        // Tested before the repeat flag because fmod by zero gives NaN.
        return elapsed < 0.0 ? 0.0 : 1.0;
    }
    if (repeatLifetime) {
        return std::fmod(elapsed, lifetimeDuration) / lifetimeDuration;
    }
    return elapsed / lifetimeDuration;
}

// An unfired start trigger is checked first, so it gives 0 even if the stop trigger has already
// fired; a stopped node stays at 1.
double Node::life(const RuntimeContext& context, bool useTriggers) const {
    double origin = 0.0;
    if (!lifetimeOrigin(context, useTriggers, origin)) {
        return 0.0;
    }
    if (useTriggers && stoppedByTrigger(context)) {
        return 1.0;
    }
    return normalisedAge(context.time() - origin);
}

// Both ends count as active: an origin of 1 and a duration of 2 cover 1 to 3 inclusive. A
// repeating node has no end other than its stop trigger.
bool Node::active(const RuntimeContext& context, bool useTriggers) const {
    double origin = 0.0;
    if (!lifetimeOrigin(context, useTriggers, origin)) {
        return false;
    }
    if (useTriggers && stoppedByTrigger(context)) {
        return false;
    }
    double t = context.time();
    return t >= origin && (t <= origin + lifetimeDuration || repeatLifetime);
}

// Looks at the triggers alone, so neither the start delay nor the duration matters here.
bool Node::activatedByTrigger(const RuntimeContext& context) const {
    if (startTriggerId.valid() && !context.triggerActivated(startTriggerId)) {
        return false;
    }
    return !stoppedByTrigger(context);
}

// Negative before the origin, and it keeps growing after the duration has passed or the stop
// trigger has fired. The 0 for an unfired start trigger is the same value as at the origin itself.
double Node::timeSinceStart(const RuntimeContext& context, bool useTriggers) const {
    double origin = 0.0;
    if (!lifetimeOrigin(context, useTriggers, origin)) {
        return 0.0;
    }
    return context.time() - origin;
}

Transform Node::transform(const RuntimeContext& context, bool useTriggers) const {
    double age = life(context, useTriggers);
    return Transform(positionProperty.result().at(age), rotationProperty.result().at(age),
                     scaleProperty.result().at(age));
}

// Reads keyframes() where transform reads result(), so input values have no effect on it.
Transform Node::baseTransform(const RuntimeContext& context) const {
    double age = life(context, false);
    return Transform(positionProperty.keyframes().at(age), rotationProperty.keyframes().at(age),
                     scaleProperty.keyframes().at(age));
}

void to_json(nlohmann::ordered_json& j, const Node& node) {
    j = nlohmann::ordered_json::object();
    j["id"] = node.id();
    j["parent_id"] = node.parentId();
    j["name"] = node.name();
    j["lifetime_start"] = node.start();
    j["lifetime_duration"] = node.duration();
    j["repeat"] = node.repeat();
    j["start_trigger"] = node.startTrigger();
    j["stop_trigger"] = node.stopTrigger();
    j["position"] = node.position();
    j["rotation"] = node.rotation();
    j["scale"] = node.scale();
}

id_t readRequiredNodeId(const nlohmann::ordered_json& j) { return j.at("id").get<id_t>(); }

void from_json(const nlohmann::ordered_json& j, Node& node) {
    node.parent(j.value("parent_id", id_t()));
    node.name(j.value("name", std::string()));
    node.start(j.value("lifetime_start", 0.0));
    node.duration(j.value("lifetime_duration", 1.0));
    node.repeat(j.value("repeat", true));
    node.startTrigger(j.value("start_trigger", id_t()));
    node.stopTrigger(j.value("stop_trigger", id_t()));
    node.position() = j.value("position", defaultPosition());
    node.rotation() = j.value("rotation", defaultRotation());
    // The value just read serves as the default, so the older key wins when both are present and
    // changes nothing when absent.
    node.rotation() = j.value("orientation", node.rotation());
    node.scale() = j.value("scale", defaultScale());
    node.scale() = j.value("size", node.scale());
}

}
