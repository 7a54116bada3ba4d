#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/StaticProperty.h"
#include "engine/effect/ForceField.h"

namespace emberlume {

// Pushes particles along directions of a fractal simplex noise: octaves starting at the
// frequency with amplitude 1, each next octave's amplitude times the persistence and frequency
// times the lacunarity; animated noise takes time * scale + base as one more coordinate.
class NoiseField final : public ForceField {
public:
    NoiseField();
    NoiseField(id_t id, id_t parentId);

    void applyInputs(const ComputeGraph::InputValues& inputValues) override;
    ForceFieldType forceFieldType() const override { return ForceFieldType::noise; }

    StaticProperty<std::int64_t>& noiseOctaves() { return octavesProperty; }
    const StaticProperty<std::int64_t>& noiseOctaves() const { return octavesProperty; }
    AnimatedProperty<double>& noiseFrequency() { return frequencyProperty; }
    const AnimatedProperty<double>& noiseFrequency() const { return frequencyProperty; }
    AnimatedProperty<double>& noisePersistence() { return persistenceProperty; }
    const AnimatedProperty<double>& noisePersistence() const { return persistenceProperty; }
    AnimatedProperty<double>& noiseLacunarity() { return lacunarityProperty; }
    const AnimatedProperty<double>& noiseLacunarity() const { return lacunarityProperty; }
    bool noiseAnimated() const { return animated; }
    void noiseAnimated(bool animated) { this->animated = animated; }
    StaticProperty<double>& noiseAnimationTimeScale() { return timeScaleProperty; }
    const StaticProperty<double>& noiseAnimationTimeScale() const { return timeScaleProperty; }
    StaticProperty<double>& noiseAnimationTimeBase() { return timeBaseProperty; }
    const StaticProperty<double>& noiseAnimationTimeBase() const { return timeBaseProperty; }

protected:
    Node* cloneImpl() const override { return new NoiseField(*this); }

private:
    StaticProperty<std::int64_t> octavesProperty;
    AnimatedProperty<double> frequencyProperty;
    AnimatedProperty<double> persistenceProperty;
    AnimatedProperty<double> lacunarityProperty;
    bool animated = false;
    StaticProperty<double> timeScaleProperty;
    StaticProperty<double> timeBaseProperty;
};

// The shared force field keys, "force_field_type" "noise" and the object "noise".
void to_json(nlohmann::ordered_json& j, const NoiseField& field);
// "id" and the "noise" object are required; without "noise" reading fails at its first key
// with the JSON library's type error 306.
void from_json(const nlohmann::ordered_json& j, NoiseField& field);

}
