/*
 * Answers which text key and node kind belong to a property id by indexing a fixed table.
 * propertyLabel checks the id against the table size and then reads the row at that position, so
 * the position of a row is the only link between an id and its label. The table is built once and
 * shared by all callers, which get references into it.
 */
#include "editor/project/PropertyLabel.h"

#include <array>
#include <stdexcept>
#include <string>

namespace lumeditor::project {

namespace {

using emberlume::NodeType;

// Indexed by property id: node properties first (the six common ones have no node kind),
// then the particle type properties.
const std::array<PropertyLabel, propertyLabelCount>& propertyLabels() {
    // The rows carry no id of their own, so a row inserted, removed or moved shifts the label of
    // each property after it. Id 16 reads the seventeenth row,
    // property_force_acceleration_direction with the force_field kind; id 42 reads
    // property_particle_position, the first particle type row. The array takes its size from
    // propertyLabelCount: a row too many does not compile, but a row too few does, and leaves an
    // empty text key at the end. Change the count together with the rows.
    static const std::array<PropertyLabel, propertyLabelCount> labels = {{
        {"property_node_lifetime", std::nullopt},
        {"property_node_start_trigger", std::nullopt},
        {"property_node_stop_trigger", std::nullopt},
        {"property_node_position", std::nullopt},
        {"property_node_rotation", std::nullopt},
        {"property_node_scale", std::nullopt},
        {"property_emitter_primary", NodeType::particle_emitter},
        {"property_emitter_particletypes", NodeType::particle_emitter},
        {"property_emitter_shape", NodeType::particle_emitter},
        {"property_emitter_particle_distribution", NodeType::particle_emitter},
        {"property_emitter_particle_emission", NodeType::particle_emitter},
        {"property_emitter_direction", NodeType::particle_emitter},
        {"property_emitter_spread", NodeType::particle_emitter},
        {"property_force_infinite", NodeType::force_field},
        {"property_force_exclusionlist", NodeType::force_field},
        {"property_force_strength", NodeType::force_field},
        {"property_force_acceleration_direction", NodeType::force_field},
        {"property_force_acceleration_direction_variance", NodeType::force_field},
        {"property_force_acceleration_strength_variance", NodeType::force_field},
        {"property_force_acceleration_grid", NodeType::force_field},
        {"property_force_vector_resource", NodeType::force_field},
        {"property_force_vector_filter", NodeType::force_field},
        {"property_force_vector_tightness", NodeType::force_field},
        {"property_force_noise_octaves", NodeType::force_field},
        {"property_force_noise_frequency", NodeType::force_field},
        {"property_force_noise_persistence", NodeType::force_field},
        {"property_force_noise_lacunarity", NodeType::force_field},
        {"property_force_noise_animated", NodeType::force_field},
        {"property_force_noise_animation_time_scale", NodeType::force_field},
        {"property_force_noise_animation_time_base", NodeType::force_field},
        {"property_force_drag_velocity_influence", NodeType::force_field},
        {"property_force_drag_size_influence", NodeType::force_field},
        {"property_collider_exclusionlist", NodeType::collider},
        {"property_collider_killoncontact", NodeType::collider},
        {"property_collider_bounce", NodeType::collider},
        {"property_collider_friction", NodeType::collider},
        {"property_collider_vertices", NodeType::collider},
        {"property_light_attenuation", NodeType::light_source},
        {"property_light_spot_angle", NodeType::light_source},
        {"property_light_spot_angle_attenuation", NodeType::light_source},
        {"property_light_color", NodeType::light_source},
        {"property_light_intensity", NodeType::light_source},
        {"property_particle_position", std::nullopt},
        {"property_particle_motion_path_force", std::nullopt},
        {"property_particle_number", std::nullopt},
        {"property_particle_lifespan", std::nullopt},
        {"property_particle_lifespan_variance", std::nullopt},
        {"property_particle_initial_velocity", std::nullopt},
        {"property_particle_inherited_velocity", std::nullopt},
        {"property_particle_velocity_variance", std::nullopt},
        {"property_particle_acceleration", std::nullopt},
        {"property_particle_radial_acceleration", std::nullopt},
        {"property_particle_rotation_mode", std::nullopt},
        {"property_particle_alignment_mode", std::nullopt},
        {"property_particle_initial_rotation", std::nullopt},
        {"property_particle_rotation", std::nullopt},
        {"property_particle_angular_velocity", std::nullopt},
        {"property_particle_rotation_by_speed", std::nullopt},
        {"property_particle_rotation_variance", std::nullopt},
        {"property_particle_angular_velocity_variance", std::nullopt},
        {"property_particle_pivot", std::nullopt},
        {"property_particle_physical_size", std::nullopt},
        {"property_particle_weight", std::nullopt},
        {"property_particle_bounce", std::nullopt},
        {"property_particle_friction", std::nullopt},
        {"property_particle_visibility", std::nullopt},
        {"property_particle_layer", std::nullopt},
        {"property_particle_material", std::nullopt},
        {"property_particle_renderer", std::nullopt},
        {"property_particle_initial_size", std::nullopt},
        {"property_particle_size", std::nullopt},
        {"property_particle_size_variance", std::nullopt},
        {"property_particle_stretch", std::nullopt},
        {"property_particle_color", std::nullopt},
        {"property_particle_color_variance", std::nullopt},
        {"property_particle_initial_opacity", std::nullopt},
        {"property_particle_opacity", std::nullopt},
        {"property_particle_opacity_variance", std::nullopt},
    }};
    // The table is a function-local static, filled on the first call and kept until the program
    // ends, so the reference stays valid for callers that hold on to a label.
    return labels;
}

}

// An empty node kind comes back for ids 0 to 5 and also for 42 to 77, so it does not tell a
// property common to all nodes from a particle type property; the id or the text key has to decide
// that.
const PropertyLabel& propertyLabel(property::EffectPropertyId id) {
    auto index = static_cast<std::uint32_t>(id);
    // An enum with a fixed underlying type can hold any 32-bit number, so a cast value may lie
    // past the table. Id 77 passes as the last row and 78 is refused. The index is unsigned, so
    // there is no lower bound to test.
    if (index >= propertyLabelCount) {
        throw std::out_of_range("Property id " + std::to_string(index) + " is not below " +
                                std::to_string(propertyLabelCount));
    }
    // The array's operator[] does no range check of its own and relies on the test above.
    return propertyLabels()[index];
}

}
