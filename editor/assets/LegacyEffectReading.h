#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <nlohmann/json_fwd.hpp>

#include "engine/asset/RenderSettings.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/effect/ForceField.h"
#include "engine/effect/Node.h"

namespace lumeditor::assets {

// What the readers of the effect files of Emberlume 1.7 and 1.6 share beyond the scene
// building of LegacySceneBuilder.

// The earlier layouts keep each node kind in an array of its own; real effects hold a few
// dozen objects, and each node costs tens of kilobytes in memory however short its text, so
// the arrays of one file may hold no more nodes than this.
inline constexpr std::size_t maxLegacyNodeCount = 4096;

// One keyframe holding `value` at the middle of the life, as the earlier writers stored a
// value that never changes.
template <typename T>
emberlume::AnimatedProperty<T> constantProperty(const T& value) {
    return emberlume::AnimatedProperty<T>(value);
}

// One keyframe at the start of the life: positions start where the object is created.
template <typename T>
emberlume::AnimatedProperty<T> startProperty(const T& value) {
    return emberlume::AnimatedProperty<T>(0.0, value);
}

// The member `key` of `object` as an integer within [minimum, maximum], `fallback` when the
// key is missing. Out of range is a DeserializationException naming the key, the value and
// the bounds, so no size or enumeration value from the file reaches the model unchecked.
std::int64_t readLegacyInteger(const nlohmann::ordered_json& object, const char* key, std::int64_t fallback,
                               std::int64_t minimum, std::int64_t maximum);

// The array under `key`, which must be present (the JSON library's errors otherwise).
const nlohmann::ordered_json& legacyArray(const nlohmann::ordered_json& object, const char* key);

// Refuses arrays of nodes whose total would exceed maxLegacyNodeCount, before any is built.
void checkLegacyNodeCount(std::size_t nodeCount);

// Refuses more particle type objects than a current file may hold, before any is built: each
// costs over 100 KiB in memory, even one that is dropped for want of an emitter.
void checkLegacyParticleTypeCount(std::size_t typeCount);

// "grid_size_x", "grid_size_y" and "grid_size_z" of an acceleration field's object, each 1 when
// missing and refused outside the sizes that a field may have.
std::array<std::int32_t, 3> readLegacyGridSizes(const nlohmann::ordered_json& object);

// Counts the cells of every acceleration grid among the force field objects of `array` before
// any field is built: grids that together hold more than AccelerationGridBudget::maxEffectCells
// are a DeserializationException naming their total. `isAcceleration` tells the acceleration fields, `gridObject`
// gives the object that holds a field's grid sizes.
void checkLegacyAccelerationGrids(const nlohmann::ordered_json& array,
                                  const std::function<bool(const nlohmann::ordered_json&)>& isAcceleration,
                                  const std::function<const nlohmann::ordered_json&(const nlohmann::ordered_json&)>&
                                      gridObject);

// "name", "lifetime_start", "lifetime_duration" and "repeat" of any node object.
void readLegacyNodeKeys(const nlohmann::ordered_json& object, emberlume::Node& node);

// The earlier layouts had no HDR, and their background was an alpha-blended colour: the
// background shows only when its colour was at least half opaque, and then fully opaque.
void convertLegacyRenderSettings(emberlume::RenderSettings& settings);

// A negative size at the start of a field's life meant "everywhere": the field becomes
// infinite with unit scale. Otherwise it is finite with its size as read.
void applyLegacyInfiniteFieldRule(emberlume::ForceField& field);

}
