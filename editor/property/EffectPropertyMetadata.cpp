/*
 * Builds the table that describes each editable property: who owns it, its label key, its range
 * and number format, how it is displayed and how many components it has. makeProperties lists the
 * properties, row packs each one into a map entry, and the static member keeps the finished map
 * under the property id. The table is constant after that, so readers share it without changing
 * it. The label keys and node kinds also stand in the table of PropertyLabel.cpp, so a renamed key
 * or a new property has to be entered in both places.
 */
#include "editor/property/EffectPropertyMetadata.h"

#include <utility>

namespace lumeditor::property {
namespace {

using Display = EffectPropertyDisplayType;
using Id = EffectPropertyId;
using emberlume::NodeType;

// Short names for the owner column. A node row with no node type holds for every kind of node, as
// nodePosition does, while one with a type, such as colliderBounce, belongs to that kind alone.
constexpr EffectObjectType node = EffectObjectType::node;
// Particle type rows have no node type either, so an empty node type means "every node" only when
// the owner is node. Code that filters by node type has to look at the owner first, or it would
// take particlePosition for a property common to all nodes.
constexpr EffectObjectType particleType = EffectObjectType::particleType;

// Makes one map entry from the columns of a table line. The return type is exactly the map's value
// type, with a const key, so the entries go into the initializer list without a conversion.
// Arguments are matched by position alone, and neighbours of the same type can be swapped without
// a compile error: minimum and maximum, or the 3D and 2D component counts. nodePosition ends in 3,
// 2, true, which reads as three components in 3D, two in 2D, and a curve over the object's
// lifetime.
std::pair<const Id, EffectPropertyMetadata> row(Id id, EffectObjectType objectType,
                                                std::optional<NodeType> nodeType, const char* name,
                                                bool allowNegative, double minValue, double maxValue,
                                                const char* format, Display displayType,
                                                std::uint64_t componentCount3d, std::uint64_t componentCount2d,
                                                bool overObjectLifetime) {
    // The braces hand the values on by position, so their order here must follow
    // EffectPropertyMetadata; a field added there in the middle needs its place here as well as a
    // parameter and a column. Braces also refuse narrowing, so the parameter types have to fit the
    // field types; the plain integers in the table lines have already become doubles or counts in
    // the call to row.
    return {id,
            EffectPropertyMetadata{objectType, nodeType, name, allowNegative, minValue, maxValue, format, displayType,
                                   componentCount3d, componentCount2d, overObjectLifetime}};
}

// Columns: id, owner, node type, label key, negative keyframes, static range, format,
// display, components in 3D and 2D, curve over the object's lifetime.
std::unordered_map<Id, EffectPropertyMetadata> makeProperties() {
    // The order of the lines does not matter for lookups, but each id may appear once: a second
    // line with the same id compiles, and the map silently keeps just one of them. The negative
    // column is independent of the range: nodeRotation allows negative keyframes with a range of 0
    // to 360, and colliderVertices does not with a range of -1 to 1. Formats are printf patterns,
    // and the argument must fit: "%lld" for forceNoiseOctaves takes a long long, the other
    // non-empty ones a double. The last column is false only for particle type properties, such as
    // particleSize and particleOpacity.
    return {
    row(Id::nodeLifetime, node, std::nullopt, "property_node_lifetime", false, 0, 100, "%.1f s", Display::standard, 1, 1, true),
    row(Id::nodeStartTrigger, node, std::nullopt, "property_node_start_trigger", false, 0, 1, "", Display::standard, 1, 1, true),
    row(Id::nodeStopTrigger, node, std::nullopt, "property_node_stop_trigger", false, 0, 1, "", Display::standard, 1, 1, true),
    row(Id::nodePosition, node, std::nullopt, "property_node_position", true, -5, 5, "%.2f", Display::standard, 3, 2, true),
    row(Id::nodeRotation, node, std::nullopt, "property_node_rotation", true, 0, 360, "%.0f °", Display::angle, 3, 1, true),
    row(Id::nodeScale, node, std::nullopt, "property_node_scale", false, 0, 2, "%.2f", Display::size, 3, 2, true),
    row(Id::emitterPrimary, node, NodeType::particle_emitter, "property_emitter_primary", false, 0, 1, "", Display::standard, 1, 1, true),
    row(Id::emitterParticleTypes, node, NodeType::particle_emitter, "property_emitter_particletypes", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::emitterShape, node, NodeType::particle_emitter, "property_emitter_shape", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::emitterParticleDistribution, node, NodeType::particle_emitter, "property_emitter_particle_distribution", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::emitterParticleEmission, node, NodeType::particle_emitter, "property_emitter_particle_emission", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::emitterDirection, node, NodeType::particle_emitter, "property_emitter_direction", true, 0, 360, "%.0f °", Display::angle, 3, 1, true),
    row(Id::emitterSpread, node, NodeType::particle_emitter, "property_emitter_spread", false, 0, 360, "%.0f °", Display::angleRange, 1, 1, true),
    row(Id::forceInfinite, node, NodeType::force_field, "property_force_infinite", false, 0, 1, "", Display::standard, 1, 1, true),
    row(Id::forceExclusionList, node, NodeType::force_field, "property_force_exclusionlist", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::forceStrength, node, NodeType::force_field, "property_force_strength", true, -10, 10, "%.2f", Display::standard, 1, 1, true),
    row(Id::forceAccelerationDirection, node, NodeType::force_field, "property_force_acceleration_direction", true, 0, 360, "%.0f °", Display::angle, 3, 1, true),
    row(Id::forceAccelerationDirectionVariance, node, NodeType::force_field, "property_force_acceleration_direction_variance", false, 0, 360, "%.0f °", Display::angle, 1, 1, true),
    row(Id::forceAccelerationStrengthVariance, node, NodeType::force_field, "property_force_acceleration_strength_variance", false, 0, 10, "%.2f", Display::standard, 1, 1, true),
    row(Id::forceAccelerationGrid, node, NodeType::force_field, "property_force_acceleration_grid", false, 0, 0, "", Display::standard, 3, 2, true),
    row(Id::forceVectorResource, node, NodeType::force_field, "property_force_vector_resource", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::forceVectorFilter, node, NodeType::force_field, "property_force_vector_filter", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::forceVectorTightness, node, NodeType::force_field, "property_force_vector_tightness", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::forceNoiseOctaves, node, NodeType::force_field, "property_force_noise_octaves", false, 1, 16, "%lld", Display::standard, 1, 1, true),
    row(Id::forceNoiseFrequency, node, NodeType::force_field, "property_force_noise_frequency", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::forceNoisePersistence, node, NodeType::force_field, "property_force_noise_persistence", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::forceNoiseLacunarity, node, NodeType::force_field, "property_force_noise_lacunarity", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::forceNoiseAnimated, node, NodeType::force_field, "property_force_noise_animated", false, 0, 1, "", Display::standard, 1, 1, true),
    row(Id::forceNoiseAnimationTimeScale, node, NodeType::force_field, "property_force_noise_animation_time_scale", false, 0, 100, "%.2f", Display::standard, 1, 1, true),
    row(Id::forceNoiseAnimationTimeBase, node, NodeType::force_field, "property_force_noise_animation_time_base", true, -100, 100, "%.2f", Display::standard, 1, 1, true),
    row(Id::forceDragVelocityInfluence, node, NodeType::force_field, "property_force_drag_velocity_influence", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::forceDragSizeInfluence, node, NodeType::force_field, "property_force_drag_size_influence", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::colliderExclusionList, node, NodeType::collider, "property_collider_exclusionlist", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::colliderKillOnContact, node, NodeType::collider, "property_collider_killoncontact", false, 0, 1, "", Display::standard, 1, 1, true),
    row(Id::colliderBounce, node, NodeType::collider, "property_collider_bounce", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::colliderFriction, node, NodeType::collider, "property_collider_friction", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::colliderVertices, node, NodeType::collider, "property_collider_vertices", false, -1, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::lightAttenuation, node, NodeType::light_source, "property_light_attenuation", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::lightSpotAngle, node, NodeType::light_source, "property_light_spot_angle", false, 0, 180, "%.0f °", Display::angleRange, 1, 1, true),
    row(Id::lightSpotAngleAttenuation, node, NodeType::light_source, "property_light_spot_angle_attenuation", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::lightColor, node, NodeType::light_source, "property_light_color", false, 0, 1, "%.2f", Display::color, 3, 3, true),
    row(Id::lightIntensity, node, NodeType::light_source, "property_light_intensity", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::particlePosition, particleType, std::nullopt, "property_particle_position", true, -5, 5, "%.2f", Display::standard, 3, 2, false),
    row(Id::particleMotionPathForce, particleType, std::nullopt, "property_particle_motion_path_force", false, 0, 1000, "%.0f", Display::standard, 1, 1, true),
    row(Id::particleNumber, particleType, std::nullopt, "property_particle_number", false, 0, 1000, "%.0f", Display::standard, 1, 1, true),
    row(Id::particleLifespan, particleType, std::nullopt, "property_particle_lifespan", false, 0, 10, "%.2f s", Display::standard, 1, 1, true),
    row(Id::particleLifespanVariance, particleType, std::nullopt, "property_particle_lifespan_variance", false, 0, 10, "%.2f s", Display::standard, 1, 1, true),
    row(Id::particleInitialVelocity, particleType, std::nullopt, "property_particle_initial_velocity", true, 0, 5, "%.2f /s", Display::standard, 1, 1, true),
    row(Id::particleInheritedVelocity, particleType, std::nullopt, "property_particle_inherited_velocity", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::particleVelocityVariance, particleType, std::nullopt, "property_particle_velocity_variance", false, 0, 100, "%.2f /s", Display::standard, 1, 1, true),
    row(Id::particleAcceleration, particleType, std::nullopt, "property_particle_acceleration", true, -5, 5, "%.2f", Display::standard, 1, 1, false),
    row(Id::particleRadialAcceleration, particleType, std::nullopt, "property_particle_radial_acceleration", true, -5, 5, "%.2f", Display::standard, 1, 1, false),
    row(Id::particleRotationMode, particleType, std::nullopt, "property_particle_rotation_mode", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::particleAlignmentMode, particleType, std::nullopt, "property_particle_alignment_mode", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::particleInitialRotation, particleType, std::nullopt, "property_particle_initial_rotation", true, 0, 360, "%.0f °", Display::angle, 3, 1, true),
    row(Id::particleRotation, particleType, std::nullopt, "property_particle_rotation", true, 0, 360, "%.0f °", Display::angle, 3, 1, false),
    row(Id::particleAngularVelocity, particleType, std::nullopt, "property_particle_angular_velocity", true, 0, 360, "%.0f °/s", Display::angle, 3, 1, false),
    row(Id::particleRotationBySpeed, particleType, std::nullopt, "property_particle_rotation_by_speed", true, 0, 360, "%.0f °", Display::angle, 3, 1, false),
    row(Id::particleRotationVariance, particleType, std::nullopt, "property_particle_rotation_variance", true, 0, 360, "%.0f °", Display::angle, 3, 1, true),
    row(Id::particleAngularVelocityVariance, particleType, std::nullopt, "property_particle_angular_velocity_variance", true, 0, 1000, "%.0f °/s", Display::angle, 3, 1, true),
    row(Id::particlePivot, particleType, std::nullopt, "property_particle_pivot", true, -10, 10, "%.2f", Display::standard, 3, 3, true),
    row(Id::particlePhysicalSize, particleType, std::nullopt, "property_particle_physical_size", false, 0, 2, "%.2f", Display::standard, 1, 1, false),
    row(Id::particleWeight, particleType, std::nullopt, "property_particle_weight", false, 0, 2, "%.2f", Display::standard, 1, 1, false),
    row(Id::particleBounce, particleType, std::nullopt, "property_particle_bounce", false, 0, 2, "%.2f", Display::standard, 1, 1, false),
    row(Id::particleFriction, particleType, std::nullopt, "property_particle_friction", false, 0, 2, "%.2f", Display::standard, 1, 1, false),
    row(Id::particleVisibility, particleType, std::nullopt, "property_particle_visibility", false, 0, 1, "", Display::standard, 1, 1, true),
    row(Id::particleLayer, particleType, std::nullopt, "property_particle_layer", false, 0, 999, "", Display::standard, 1, 1, true),
    row(Id::particleMaterial, particleType, std::nullopt, "property_particle_material", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::particleRenderer, particleType, std::nullopt, "property_particle_renderer", false, 0, 0, "", Display::standard, 1, 1, true),
    row(Id::particleInitialSize, particleType, std::nullopt, "property_particle_initial_size", false, 0, 1, "%.2f", Display::size, 1, 1, true),
    row(Id::particleSize, particleType, std::nullopt, "property_particle_size", false, 0, 1, "%.2f", Display::size, 3, 2, false),
    row(Id::particleSizeVariance, particleType, std::nullopt, "property_particle_size_variance", false, 0, 10, "%.2f", Display::size, 1, 1, true),
    row(Id::particleStretch, particleType, std::nullopt, "property_particle_stretch", true, -1, 1, "%.2f", Display::standard, 3, 2, false),
    row(Id::particleColor, particleType, std::nullopt, "property_particle_color", false, 0, 1, "%.2f", Display::color, 3, 3, false),
    row(Id::particleColorVariance, particleType, std::nullopt, "property_particle_color_variance", false, 0, 1, "%.2f", Display::color, 3, 3, true),
    row(Id::particleInitialOpacity, particleType, std::nullopt, "property_particle_initial_opacity", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    row(Id::particleOpacity, particleType, std::nullopt, "property_particle_opacity", false, 0, 1, "%.2f", Display::standard, 1, 1, false),
    row(Id::particleOpacityVariance, particleType, std::nullopt, "property_particle_opacity_variance", false, 0, 1, "%.2f", Display::standard, 1, 1, true),
    };
}

}

// Filled once during static initialization, by copying the 78 lines out of the initializer list.
// The order of such initialization between source files is not fixed, so another file's static
// initializer must not read the map. Being const, it offers no operator[]: use find, or at, which
// throws std::out_of_range for an id without a line. Nothing is inserted or erased later, so
// pointers and references to entries stay valid until the program's statics are destroyed.
// Iteration order is unspecified; code that shows properties in a fixed order has to sort them.
const std::unordered_map<EffectPropertyId, EffectPropertyMetadata> EffectPropertyMetadata::properties =
    makeProperties();

}
