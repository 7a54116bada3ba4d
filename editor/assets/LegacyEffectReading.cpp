/*
 * Reads and converts pieces of older effect files for the readers that build the scene. The count
 * and grid checks work on sizes or raw JSON, so they can run before any engine object exists. Grid
 * sizes pass through readLegacyInteger both when a field is read and when the grids are totalled.
 * The last two functions instead change objects whose values were already read. Nothing is shared
 * between calls, and refusals leave as exceptions.
 */
#include "editor/assets/LegacyEffectReading.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/common/BoundedJsonInteger.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AccelerationGridBudget.h"
#include "engine/effect/ParticleTypeCollection.h"

namespace lumeditor::assets {

std::int64_t readLegacyInteger(const nlohmann::ordered_json& object, const char* key, std::int64_t fallback,
                               std::int64_t minimum, std::int64_t maximum) {
    auto found = object.find(key);
    // Only an absent key yields the fallback, which is returned without a range check. A key
    // present with null goes on to readBoundedInteger.
    if (found == object.end()) {
        return fallback;
    }
    return emberlume::readBoundedInteger(*found, key, minimum, maximum);
}

const nlohmann::ordered_json& legacyArray(const nlohmann::ordered_json& object, const char* key) {
    const auto& array = object.at(key);
    // A range-for over a JSON object or a lone number would run without complaint, so the type is
    // checked here, before callers iterate.
    if (!array.is_array()) {
        throw nlohmann::ordered_json::type_error::create(
            302, std::string("type must be array, but is ") + array.type_name(), &array);
    }
    return array;
}

void checkLegacyNodeCount(std::size_t nodeCount) {
    if (nodeCount > maxLegacyNodeCount) {
        throw emberlume::DeserializationException("Effect holds " + std::to_string(nodeCount) +
                                                  " scene nodes, more than the limit of " +
                                                  std::to_string(maxLegacyNodeCount));
    }
}

void checkLegacyParticleTypeCount(std::size_t typeCount) {
    if (typeCount > emberlume::ParticleTypeCollection::maxFileTypeCount) {
        throw emberlume::DeserializationException(
            "Effect holds " + std::to_string(typeCount) + " particle types, more than the limit of " +
            std::to_string(emberlume::ParticleTypeCollection::maxFileTypeCount));
    }
}

std::array<std::int32_t, 3> readLegacyGridSizes(const nlohmann::ordered_json& object) {
    auto gridSize = [&object](const char* key) {
        // The cast to 32 bits comes after the bounds check on the 64-bit value, so a huge number
        // cannot wrap into range.
        return static_cast<std::int32_t>(readLegacyInteger(object, key, 1, emberlume::AccelerationField::minGridSize,
                                                           emberlume::AccelerationField::maxGridSize));
    };
    return {gridSize("grid_size_x"), gridSize("grid_size_y"), gridSize("grid_size_z")};
}

void checkLegacyAccelerationGrids(const nlohmann::ordered_json& array,
                                  const std::function<bool(const nlohmann::ordered_json&)>& isAcceleration,
                                  const std::function<const nlohmann::ordered_json&(const nlohmann::ordered_json&)>&
                                      gridObject) {
    emberlume::AccelerationGridBudget budget;
    for (const auto& object : array) {
        if (isAcceleration(object)) {
            auto [x, y, z] = readLegacyGridSizes(gridObject(object));
            budget.add(x, y, z);
        }
    }
    // Checked once after the loop, because the limit concerns the sum: grids that each fit can
    // still be too much together.
    budget.check();
}

void readLegacyNodeKeys(const nlohmann::ordered_json& object, emberlume::Node& node) {
    node.name(object.value("name", std::string()));
    node.start(object.value("lifetime_start", 0.0));
    node.duration(object.value("lifetime_duration", 1.0));
    node.repeat(object.value("repeat", true));
}

void convertLegacyRenderSettings(emberlume::RenderSettings& settings) {
    settings.hdrEnabled = false;
    // The alpha is tested before it is overwritten below. An alpha of 0.5 leaves backgroundEnabled
    // as it was; 0.49 turns it off.
    if (settings.backgroundColor.a < 0.5) {
        settings.backgroundEnabled = false;
    }
    settings.backgroundColor.a = 1.0;
}

void applyLegacyInfiniteFieldRule(emberlume::ForceField& field) {
    const auto& cache = field.scale().keyframes().cache();
    // The size is copied because the scale may be replaced below. A field without keyframes counts
    // as size 0 and so is finite.
    glm::dvec3 startSize = cache.empty() ? glm::dvec3(0.0) : cache.front();
    // One negative component is enough: (-1, 2, 2) is infinite. Call this once per field, since a
    // second call would see the unit scale and make the field finite again.
    bool infinite = startSize.x < 0.0 || startSize.y < 0.0 || startSize.z < 0.0;
    field.infinite(infinite);
    if (infinite) {
        field.scale() = constantProperty(glm::dvec3(1.0));
    }
}

}
