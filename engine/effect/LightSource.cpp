/*
 * Implements what the light kinds share: three animated properties, their update from compute
 * graph inputs, and their JSON form. A kind is read through readLightSourceBase, which makes a
 * fresh light and then calls the reader here; writeLightSourceKind writes the shared keys and then
 * adds the kind's name. The default functions serve both the constructor and the reader, so a
 * missing key loads as the value a new light has.
 */
#include "engine/effect/LightSource.h"

#include <array>

#include <nlohmann/json.hpp>

#include "engine/common/VectorJson.h"
#include "engine/effect/EnumerationJson.h"

namespace emberlume {

namespace {

// Each name stands at the position of its enum number, so the order must follow LightSourceType.
constexpr std::array<const char*, 3> lightSourceTypeNames = {"directional", "point", "spot"};

AnimatedProperty<double> defaultAttenuation() { return AnimatedProperty<double>(1.0); }
AnimatedProperty<glm::dvec4> defaultColor() { return AnimatedProperty<glm::dvec4>(glm::dvec4(1.0)); }
AnimatedProperty<double> defaultIntensity() { return AnimatedProperty<double>(1.0); }

}

void to_json(nlohmann::ordered_json& j, const LightSourceType& type) {
    writeEnumerationName(j, type, lightSourceTypeNames);
}

void from_json(const nlohmann::ordered_json& j, LightSourceType& type) {
    type = readEnumerationName<LightSourceType>(j, lightSourceTypeNames);
}

LightSource::LightSource() : LightSource(id_t(), id_t()) {}

LightSource::LightSource(id_t id, id_t parentId)
    : Node(id, parentId),
      attenuationProperty(defaultAttenuation()),
      colorProperty(defaultColor()),
      intensityProperty(defaultIntensity()) {}

void LightSource::applyInputs(const ComputeGraph::InputValues& inputValues) {
    Node::applyInputs(inputValues);
    attenuationProperty.input(inputValues);
    colorProperty.input(inputValues);
    intensityProperty.input(inputValues);
}

void to_json(nlohmann::ordered_json& j, const LightSource& light) {
    to_json(j, static_cast<const Node&>(light));
    // Gathered apart and merged, since assigning a new object to `j` would drop the Node keys
    // already written.
    nlohmann::ordered_json shared = nlohmann::ordered_json::object();
    shared["node_type"] = NodeType::light_source;
    shared["attenuation"] = light.attenuation();
    shared["color"] = light.color();
    shared["intensity"] = light.intensity();
    j.update(shared);
}

void from_json(const nlohmann::ordered_json& j, LightSource& light) {
    from_json(j, static_cast<Node&>(light));
    light.attenuation() = j.value("attenuation", defaultAttenuation());
    light.color() = j.value("color", defaultColor());
    light.intensity() = j.value("intensity", defaultIntensity());
}

void writeLightSourceKind(nlohmann::ordered_json& j, const LightSource& light) {
    to_json(j, light);
    j.update(nlohmann::ordered_json{{"light_source_type", light.lightSourceType()}});
}

}
