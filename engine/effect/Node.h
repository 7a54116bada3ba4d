#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/common/Id.h"
#include "engine/common/Transform.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/effect/RuntimeContext.h"

namespace emberlume {

// The five node kinds as the effect file names them.
enum class NodeType : std::int32_t {
    group = 0,
    particle_emitter = 1,
    force_field = 2,
    collider = 3,
    light_source = 4,
};

void to_json(nlohmann::ordered_json& j, const NodeType& type);
void from_json(const nlohmann::ordered_json& j, NodeType& type);

// Base of every object in an effect's scene: identity, a lifetime with optional start and stop
// triggers, and an animated local transform. The time queries are const, allocate nothing and
// keep no state, because the simulation's worker threads call them on the same node at once.
class Node {
public:
    Node();
    Node(id_t id, id_t parentId);
    Node(const Node&) = default;
    Node(Node&&) = default;
    Node& operator=(const Node&) = default;
    Node& operator=(Node&&) = default;
    virtual ~Node() = default;

    // Refreshes the computed values of the properties from the effect's input values.
    virtual void applyInputs(const ComputeGraph::InputValues& inputValues);
    virtual bool usesResource(const std::string& resourceId) const;

    std::unique_ptr<Node> clone() const { return std::unique_ptr<Node>(cloneImpl()); }

    id_t id() const { return nodeId; }
    id_t parentId() const { return parentNodeId; }
    // Unchecked: the scene graph guards its own links.
    void parent(id_t parentId) { parentNodeId = parentId; }
    void parent(const Node& parentNode) { parentNodeId = parentNode.id(); }

    const std::string& name() const { return nodeName; }
    void name(const std::string& name) { nodeName = name; }
    double start() const { return lifetimeStart; }
    void start(double start) { lifetimeStart = start; }
    double duration() const { return lifetimeDuration; }
    void duration(double duration) { lifetimeDuration = duration; }
    bool repeat() const { return repeatLifetime; }
    void repeat(bool repeat) { repeatLifetime = repeat; }
    id_t startTrigger() const { return startTriggerId; }
    void startTrigger(id_t triggerId) { startTriggerId = triggerId; }
    id_t stopTrigger() const { return stopTriggerId; }
    void stopTrigger(id_t triggerId) { stopTriggerId = triggerId; }

    AnimatedProperty<glm::dvec3>& position() { return positionProperty; }
    const AnimatedProperty<glm::dvec3>& position() const { return positionProperty; }
    AnimatedProperty<glm::dvec3>& rotation() { return rotationProperty; }
    const AnimatedProperty<glm::dvec3>& rotation() const { return rotationProperty; }
    AnimatedProperty<glm::dvec3>& scale() { return scaleProperty; }
    const AnimatedProperty<glm::dvec3>& scale() const { return scaleProperty; }

    // Normalised age: 0 at the start, 1 after one duration, not clamped; negative before the
    // start of a repeating node, since the remainder keeps the sign of the elapsed time.
    double life(const RuntimeContext& context, bool useTriggers) const;
    bool active(const RuntimeContext& context, bool useTriggers) const;
    bool activatedByTrigger(const RuntimeContext& context) const;
    double timeSinceStart(const RuntimeContext& context, bool useTriggers) const;
    // The local transform at the node's clamped life, from the result curves (inputs applied).
    Transform transform(const RuntimeContext& context, bool useTriggers) const;
    // The local transform from the keyframes alone, at the life computed without triggers.
    Transform baseTransform(const RuntimeContext& context) const;

protected:
    // A new node of the concrete kind copying every field; the caller owns it.
    virtual Node* cloneImpl() const;

private:
    friend class SceneGraph;
    void id(id_t id) { nodeId = id; }

    // The start of the current lifetime in effect time, or nothing while the start trigger
    // has not fired.
    bool lifetimeOrigin(const RuntimeContext& context, bool useTriggers, double& origin) const;
    bool stoppedByTrigger(const RuntimeContext& context) const;
    double normalisedAge(double elapsed) const;

    id_t nodeId;
    id_t parentNodeId;
    std::string nodeName;
    double lifetimeStart = 0.0;
    double lifetimeDuration = 1.0;
    bool repeatLifetime = true;
    id_t startTriggerId;
    id_t stopTriggerId;
    AnimatedProperty<glm::dvec3> positionProperty;
    AnimatedProperty<glm::dvec3> rotationProperty;
    AnimatedProperty<glm::dvec3> scaleProperty;
};

// The eleven Node keys, "id" first. Every node kind's writer starts with them.
void to_json(nlohmann::ordered_json& j, const Node& node);
// Reads every Node key but "id" (which the kinds' readers need first), a missing key giving
// the constructor's value; "orientation" and "size" of older files replace "rotation" and
// "scale".
void from_json(const nlohmann::ordered_json& j, Node& node);

// The "id" that the node kinds' readers require first: `j.at("id")` read as an id.
id_t readRequiredNodeId(const nlohmann::ordered_json& j);

}
