/*
 * Holds the parameters of a noise force field, feeds them the effect's input values and converts
 * them to and from JSON. Reading and writing both handle the shared force field part first, then
 * the nested "noise" object with this kind's own keys. The defaults come from one set of functions
 * used by the constructor and the reader.
 */
#include "engine/effect/NoiseField.h"

#include <nlohmann/json.hpp>

namespace emberlume {

namespace {

// Under the octave rule given on the class, these defaults make four octaves with amplitudes 1,
// 0.5, 0.25 and 0.125 at frequencies 1, 2, 4 and 8.
StaticProperty<std::int64_t> defaultOctaves() { return StaticProperty<std::int64_t>(4); }
AnimatedProperty<double> defaultFrequency() { return AnimatedProperty<double>(1.0); }
AnimatedProperty<double> defaultPersistence() { return AnimatedProperty<double>(0.5); }
AnimatedProperty<double> defaultLacunarity() { return AnimatedProperty<double>(2.0); }
StaticProperty<double> defaultTimeScale() { return StaticProperty<double>(1.0); }
StaticProperty<double> defaultTimeBase() { return StaticProperty<double>(0.0); }

}

NoiseField::NoiseField() : NoiseField(id_t(), id_t()) {}

NoiseField::NoiseField(id_t id, id_t parentId)
    : ForceField(id, parentId),
      octavesProperty(defaultOctaves()),
      frequencyProperty(defaultFrequency()),
      persistenceProperty(defaultPersistence()),
      lacunarityProperty(defaultLacunarity()),
      timeScaleProperty(defaultTimeScale()),
      timeBaseProperty(defaultTimeBase()) {}

// The base call keeps the inherited properties up to date; without it they would miss new input
// values. The animated flag is a plain bool, so inputs cannot drive it.
void NoiseField::applyInputs(const ComputeGraph::InputValues& inputValues) {
    ForceField::applyInputs(inputValues);
    octavesProperty.input(inputValues);
    frequencyProperty.input(inputValues);
    persistenceProperty.input(inputValues);
    lacunarityProperty.input(inputValues);
    timeScaleProperty.input(inputValues);
    timeBaseProperty.input(inputValues);
}

void to_json(nlohmann::ordered_json& j, const NoiseField& field) {
    // The cast selects the base writer; without it this function would call itself without end.
    to_json(j, static_cast<const ForceField&>(field));
    nlohmann::ordered_json own = nlohmann::ordered_json::object();
    own["octaves"] = field.noiseOctaves();
    own["frequency"] = field.noiseFrequency();
    own["persistence"] = field.noisePersistence();
    own["lacunarity"] = field.noiseLacunarity();
    own["animated"] = field.noiseAnimated();
    own["animation_time_scale"] = field.noiseAnimationTimeScale();
    own["animation_time_base"] = field.noiseAnimationTimeBase();
    mergeForceFieldKind(j, ForceFieldType::noise, "noise", std::move(own));
}

void from_json(const nlohmann::ordered_json& j, NoiseField& field) {
    readForceFieldBase(j, field);
    // An empty object is enough, since each key inside it has a default.
    auto own = j.value("noise", nlohmann::ordered_json());
    field.noiseOctaves() = own.value("octaves", defaultOctaves());
    field.noiseFrequency() = own.value("frequency", defaultFrequency());
    field.noisePersistence() = own.value("persistence", defaultPersistence());
    field.noiseLacunarity() = own.value("lacunarity", defaultLacunarity());
    field.noiseAnimated(own.value("animated", false));
    field.noiseAnimationTimeScale() = own.value("animation_time_scale", defaultTimeScale());
    field.noiseAnimationTimeBase() = own.value("animation_time_base", defaultTimeBase());
}

}
