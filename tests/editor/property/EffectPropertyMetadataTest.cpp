/*
 * Pins the editor's table of effect property metadata to a literal copy, so that a change to an
 * entry has to be made in both places. The copy drives one test that looks up the entries by
 * number and compares them column by column. The other tests approach the same static table from
 * different sides: through the named id constants, through a scan for the integer format, and
 * through an id just past the end. Nothing here modifies the table, so the tests can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "editor/property/EffectPropertyMetadata.h"

namespace lumeditor::property {
namespace {

using Display = EffectPropertyDisplayType;
using Type = EffectObjectType;

// Expected metadata of one property, in the column order of the table below. The rows are
// aggregates filled by position, so moving a field means reordering the values in all 78 rows, and
// two neighbours of the same type could be swapped without a compile error.
struct Row {
    // Ids run from 0 to 77 without a gap or a duplicate. The size check in the first test relies
    // on that.
    std::uint32_t id;
    // Key text of the property. It also labels the row in failure messages.
    const char* name;
    Type objectType;
    // Narrows a node property to one node type. It is empty for the six properties shared by all
    // nodes (ids 0 to 5) and for the particle type properties (ids 42 to 77), and an empty value
    // matches nothing but an empty value.
    std::optional<emberlume::NodeType> nodeType;
    // Independent of the static range, so it can't be derived from minValue: rotation (id 4)
    // allows negative keyframes with a range of 0 to 360, while the collider vertices (id 36)
    // start at -1 and don't allow them.
    bool allowNegative;
    // Both ends of the range are whole numbers in all rows, which a double holds exactly. Rows
    // with the range 0 to 0 also have an empty format, but the reverse doesn't hold: the particle
    // layer (id 66) has no format and a range of 0 to 999.
    double minValue;
    double maxValue;
    // A printf pattern that may carry a unit: 90 in "%.0f °" reads "90 °". The conversion decides
    // which argument type fits, a double for the "f" patterns and a long long for "%lld". The
    // degree sign is compared as part of the text, so both source files need the same encoding for
    // it.
    const char* format;
    // Not tied to the number of components: the direction variance (id 17) is an angle with one
    // component, the direction itself (id 16) an angle with three.
    Display displayType;
    // Number of components in a 3D effect. The 2D count below is never larger, but there is no
    // fixed rule between them: a position goes from 3 to 2, a rotation from 3 to 1 because one
    // angle is enough in a plane, and colors and the particle pivot keep 3.
    std::uint64_t componentCount3d;
    std::uint64_t componentCount2d;
    // False in particle type rows alone, and not in all of those: the initial rotation (id 54) has
    // true, the rotation (id 55) false. All node rows have true.
    bool overObjectLifetime;
};

// Columns: id, key, owner, node type, negative keyframes, static range, format, display,
// components in 3D and 2D, curve over the object's lifetime.
const Row rows[] = {
        {0, "property_node_lifetime", Type::node, std::nullopt, false, 0, 100, "%.1f s", Display::standard, 1, 1, true},
        {1, "property_node_start_trigger", Type::node, std::nullopt, false, 0, 1, "", Display::standard, 1, 1, true},
        {2, "property_node_stop_trigger", Type::node, std::nullopt, false, 0, 1, "", Display::standard, 1, 1, true},
        {3, "property_node_position", Type::node, std::nullopt, true, -5, 5, "%.2f", Display::standard, 3, 2, true},
        {4, "property_node_rotation", Type::node, std::nullopt, true, 0, 360, "%.0f °", Display::angle, 3, 1, true},
        {5, "property_node_scale", Type::node, std::nullopt, false, 0, 2, "%.2f", Display::size, 3, 2, true},
        {6, "property_emitter_primary", Type::node, emberlume::NodeType::particle_emitter, false, 0, 1, "", Display::standard, 1, 1, true},
        {7, "property_emitter_particletypes", Type::node, emberlume::NodeType::particle_emitter, false, 0, 0, "", Display::standard, 1, 1, true},
        {8, "property_emitter_shape", Type::node, emberlume::NodeType::particle_emitter, false, 0, 0, "", Display::standard, 1, 1, true},
        {9, "property_emitter_particle_distribution", Type::node, emberlume::NodeType::particle_emitter, false, 0, 0, "", Display::standard, 1, 1, true},
        {10, "property_emitter_particle_emission", Type::node, emberlume::NodeType::particle_emitter, false, 0, 0, "", Display::standard, 1, 1, true},
        {11, "property_emitter_direction", Type::node, emberlume::NodeType::particle_emitter, true, 0, 360, "%.0f °", Display::angle, 3, 1, true},
        {12, "property_emitter_spread", Type::node, emberlume::NodeType::particle_emitter, false, 0, 360, "%.0f °", Display::angleRange, 1, 1, true},
        {13, "property_force_infinite", Type::node, emberlume::NodeType::force_field, false, 0, 1, "", Display::standard, 1, 1, true},
        {14, "property_force_exclusionlist", Type::node, emberlume::NodeType::force_field, false, 0, 0, "", Display::standard, 1, 1, true},
        {15, "property_force_strength", Type::node, emberlume::NodeType::force_field, true, -10, 10, "%.2f", Display::standard, 1, 1, true},
        {16, "property_force_acceleration_direction", Type::node, emberlume::NodeType::force_field, true, 0, 360, "%.0f °", Display::angle, 3, 1, true},
        {17, "property_force_acceleration_direction_variance", Type::node, emberlume::NodeType::force_field, false, 0, 360, "%.0f °", Display::angle, 1, 1, true},
        {18, "property_force_acceleration_strength_variance", Type::node, emberlume::NodeType::force_field, false, 0, 10, "%.2f", Display::standard, 1, 1, true},
        {19, "property_force_acceleration_grid", Type::node, emberlume::NodeType::force_field, false, 0, 0, "", Display::standard, 3, 2, true},
        {20, "property_force_vector_resource", Type::node, emberlume::NodeType::force_field, false, 0, 0, "", Display::standard, 1, 1, true},
        {21, "property_force_vector_filter", Type::node, emberlume::NodeType::force_field, false, 0, 0, "", Display::standard, 1, 1, true},
        {22, "property_force_vector_tightness", Type::node, emberlume::NodeType::force_field, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {23, "property_force_noise_octaves", Type::node, emberlume::NodeType::force_field, false, 1, 16, "%lld", Display::standard, 1, 1, true},
        {24, "property_force_noise_frequency", Type::node, emberlume::NodeType::force_field, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {25, "property_force_noise_persistence", Type::node, emberlume::NodeType::force_field, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {26, "property_force_noise_lacunarity", Type::node, emberlume::NodeType::force_field, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {27, "property_force_noise_animated", Type::node, emberlume::NodeType::force_field, false, 0, 1, "", Display::standard, 1, 1, true},
        {28, "property_force_noise_animation_time_scale", Type::node, emberlume::NodeType::force_field, false, 0, 100, "%.2f", Display::standard, 1, 1, true},
        {29, "property_force_noise_animation_time_base", Type::node, emberlume::NodeType::force_field, true, -100, 100, "%.2f", Display::standard, 1, 1, true},
        {30, "property_force_drag_velocity_influence", Type::node, emberlume::NodeType::force_field, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {31, "property_force_drag_size_influence", Type::node, emberlume::NodeType::force_field, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {32, "property_collider_exclusionlist", Type::node, emberlume::NodeType::collider, false, 0, 0, "", Display::standard, 1, 1, true},
        {33, "property_collider_killoncontact", Type::node, emberlume::NodeType::collider, false, 0, 1, "", Display::standard, 1, 1, true},
        {34, "property_collider_bounce", Type::node, emberlume::NodeType::collider, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {35, "property_collider_friction", Type::node, emberlume::NodeType::collider, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {36, "property_collider_vertices", Type::node, emberlume::NodeType::collider, false, -1, 1, "%.2f", Display::standard, 1, 1, true},
        {37, "property_light_attenuation", Type::node, emberlume::NodeType::light_source, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {38, "property_light_spot_angle", Type::node, emberlume::NodeType::light_source, false, 0, 180, "%.0f °", Display::angleRange, 1, 1, true},
        {39, "property_light_spot_angle_attenuation", Type::node, emberlume::NodeType::light_source, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {40, "property_light_color", Type::node, emberlume::NodeType::light_source, false, 0, 1, "%.2f", Display::color, 3, 3, true},
        {41, "property_light_intensity", Type::node, emberlume::NodeType::light_source, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {42, "property_particle_position", Type::particleType, std::nullopt, true, -5, 5, "%.2f", Display::standard, 3, 2, false},
        {43, "property_particle_motion_path_force", Type::particleType, std::nullopt, false, 0, 1000, "%.0f", Display::standard, 1, 1, true},
        {44, "property_particle_number", Type::particleType, std::nullopt, false, 0, 1000, "%.0f", Display::standard, 1, 1, true},
        {45, "property_particle_lifespan", Type::particleType, std::nullopt, false, 0, 10, "%.2f s", Display::standard, 1, 1, true},
        {46, "property_particle_lifespan_variance", Type::particleType, std::nullopt, false, 0, 10, "%.2f s", Display::standard, 1, 1, true},
        {47, "property_particle_initial_velocity", Type::particleType, std::nullopt, true, 0, 5, "%.2f /s", Display::standard, 1, 1, true},
        {48, "property_particle_inherited_velocity", Type::particleType, std::nullopt, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {49, "property_particle_velocity_variance", Type::particleType, std::nullopt, false, 0, 100, "%.2f /s", Display::standard, 1, 1, true},
        {50, "property_particle_acceleration", Type::particleType, std::nullopt, true, -5, 5, "%.2f", Display::standard, 1, 1, false},
        {51, "property_particle_radial_acceleration", Type::particleType, std::nullopt, true, -5, 5, "%.2f", Display::standard, 1, 1, false},
        {52, "property_particle_rotation_mode", Type::particleType, std::nullopt, false, 0, 0, "", Display::standard, 1, 1, true},
        {53, "property_particle_alignment_mode", Type::particleType, std::nullopt, false, 0, 0, "", Display::standard, 1, 1, true},
        {54, "property_particle_initial_rotation", Type::particleType, std::nullopt, true, 0, 360, "%.0f °", Display::angle, 3, 1, true},
        {55, "property_particle_rotation", Type::particleType, std::nullopt, true, 0, 360, "%.0f °", Display::angle, 3, 1, false},
        {56, "property_particle_angular_velocity", Type::particleType, std::nullopt, true, 0, 360, "%.0f °/s", Display::angle, 3, 1, false},
        {57, "property_particle_rotation_by_speed", Type::particleType, std::nullopt, true, 0, 360, "%.0f °", Display::angle, 3, 1, false},
        {58, "property_particle_rotation_variance", Type::particleType, std::nullopt, true, 0, 360, "%.0f °", Display::angle, 3, 1, true},
        {59, "property_particle_angular_velocity_variance", Type::particleType, std::nullopt, true, 0, 1000, "%.0f °/s", Display::angle, 3, 1, true},
        {60, "property_particle_pivot", Type::particleType, std::nullopt, true, -10, 10, "%.2f", Display::standard, 3, 3, true},
        {61, "property_particle_physical_size", Type::particleType, std::nullopt, false, 0, 2, "%.2f", Display::standard, 1, 1, false},
        {62, "property_particle_weight", Type::particleType, std::nullopt, false, 0, 2, "%.2f", Display::standard, 1, 1, false},
        {63, "property_particle_bounce", Type::particleType, std::nullopt, false, 0, 2, "%.2f", Display::standard, 1, 1, false},
        {64, "property_particle_friction", Type::particleType, std::nullopt, false, 0, 2, "%.2f", Display::standard, 1, 1, false},
        {65, "property_particle_visibility", Type::particleType, std::nullopt, false, 0, 1, "", Display::standard, 1, 1, true},
        {66, "property_particle_layer", Type::particleType, std::nullopt, false, 0, 999, "", Display::standard, 1, 1, true},
        {67, "property_particle_material", Type::particleType, std::nullopt, false, 0, 0, "", Display::standard, 1, 1, true},
        {68, "property_particle_renderer", Type::particleType, std::nullopt, false, 0, 0, "", Display::standard, 1, 1, true},
        {69, "property_particle_initial_size", Type::particleType, std::nullopt, false, 0, 1, "%.2f", Display::size, 1, 1, true},
        {70, "property_particle_size", Type::particleType, std::nullopt, false, 0, 1, "%.2f", Display::size, 3, 2, false},
        {71, "property_particle_size_variance", Type::particleType, std::nullopt, false, 0, 10, "%.2f", Display::size, 1, 1, true},
        {72, "property_particle_stretch", Type::particleType, std::nullopt, true, -1, 1, "%.2f", Display::standard, 3, 2, false},
        {73, "property_particle_color", Type::particleType, std::nullopt, false, 0, 1, "%.2f", Display::color, 3, 3, false},
        {74, "property_particle_color_variance", Type::particleType, std::nullopt, false, 0, 1, "%.2f", Display::color, 3, 3, true},
        {75, "property_particle_initial_opacity", Type::particleType, std::nullopt, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
        {76, "property_particle_opacity", Type::particleType, std::nullopt, false, 0, 1, "%.2f", Display::standard, 1, 1, false},
        {77, "property_particle_opacity_variance", Type::particleType, std::nullopt, false, 0, 1, "%.2f", Display::standard, 1, 1, true},
};

// Walks the literal rows and looks up each id, so a failure names the property and the column that
// differ. The comparisons are EXPECT rather than ASSERT, which lets one run report all the
// differences instead of the first.
TEST(EffectPropertyMetadataTest, EveryRowHoldsItsMetadata) {
    // Guards the copy itself: a row lost from the list above would otherwise shrink the test
    // without a failure.
    ASSERT_EQ(std::size(rows), 78u);
    // Together with the loop this rules out surplus entries. The 78 rows have distinct ids, so if
    // all of them are found in a table of 78, nothing else can be in it.
    EXPECT_EQ(EffectPropertyMetadata::properties.size(), 78u);
    for (const auto& row : rows) {
        // The checks below sit on the same source lines for all rows, so without the trace a
        // failure wouldn't tell which property it belongs to.
        SCOPED_TRACE(row.name);
        // A missing id makes at() throw, which ends the test at that row and leaves the later rows
        // unchecked.
        const auto& metadata = EffectPropertyMetadata::properties.at(EffectPropertyId{row.id});
        EXPECT_EQ(metadata.name, row.name);
        EXPECT_EQ(metadata.objectType, row.objectType);
        EXPECT_EQ(metadata.nodeType, row.nodeType);
        EXPECT_EQ(metadata.allowNegative, row.allowNegative);
        // Exact comparison is fine here, since the expected values are whole numbers and no
        // arithmetic is involved.
        EXPECT_EQ(metadata.minValue, row.minValue);
        EXPECT_EQ(metadata.maxValue, row.maxValue);
        EXPECT_EQ(metadata.format, row.format);
        EXPECT_EQ(metadata.displayType, row.displayType);
        EXPECT_EQ(metadata.componentCount3d, row.componentCount3d);
        EXPECT_EQ(metadata.componentCount2d, row.componentCount2d);
        EXPECT_EQ(metadata.overObjectLifetime, row.overObjectLifetime);
    }
}

// The test above works with bare numbers and wouldn't notice a named constant that moved. This one
// ties a sample of the names to their numbers and keys. The sample has the first and last id, both
// sides of the step from node to particle type properties (41 and 42), and two collider ids, 36
// being the last of that group.
TEST(EffectPropertyMetadataTest, NamedIdentifiersKeepTheirValues) {
    // A constant with the number and the key it has to stand for.
    struct Named {
        EffectPropertyId id;
        std::uint32_t value;
        const char* key;
    };
    // The keys are spelled as in the rows above, so renaming a property means changing both lists.
    const Named named[] = {
        {EffectPropertyId::nodeLifetime, 0, "property_node_lifetime"},
        {EffectPropertyId::colliderKillOnContact, 33, "property_collider_killoncontact"},
        {EffectPropertyId::colliderVertices, 36, "property_collider_vertices"},
        {EffectPropertyId::lightIntensity, 41, "property_light_intensity"},
        {EffectPropertyId::particlePosition, 42, "property_particle_position"},
        {EffectPropertyId::particleOpacityVariance, 77, "property_particle_opacity_variance"},
    };
    for (const auto& row : named) {
        SCOPED_TRACE(row.key);
        // Checks the number first, then uses the constant itself for the lookup. If
        // colliderVertices became 37, this line would fail and the next would find
        // "property_light_attenuation" instead of the expected key.
        EXPECT_EQ(static_cast<std::uint32_t>(row.id), row.value);
        EXPECT_EQ(EffectPropertyMetadata::properties.at(row.id).name, row.key);
    }
}

// An integer conversion needs a long long argument, and printf with a double there is undefined
// behavior. Whoever formats values by this table therefore has to treat such a property
// differently, and this test keeps the set of them at one.
TEST(EffectPropertyMetadataTest, OnlyTheOctavesUseAnIntegerFormat) {
    // Counts the matches, because the checks inside the branch would pass unnoticed if no entry
    // had the format at all.
    int integerRows = 0;
    for (const auto& [id, metadata] : EffectPropertyMetadata::properties) {
        if (metadata.format == "%lld") {
            ++integerRows;
            EXPECT_EQ(id, EffectPropertyId::forceNoiseOctaves);
            // The range is held in doubles like that of the other properties, although the value
            // is shown as an integer. It starts at 1, so zero octaves lie outside it.
            EXPECT_EQ(metadata.minValue, 1.0);
            EXPECT_EQ(metadata.maxValue, 16.0);
        }
    }
    EXPECT_EQ(integerRows, 1);
}

// The ids end at 77, which makes 78 the first unknown one. A lookup has to fail loudly instead of
// handing out blank metadata.
TEST(EffectPropertyMetadataTest, UnknownIdsAreOutOfRange) {
    EXPECT_THROW(EffectPropertyMetadata::properties.at(EffectPropertyId{78}), std::out_of_range);
    // The failed lookup must not have added an entry for 78.
    EXPECT_EQ(EffectPropertyMetadata::properties.size(), 78u);
}

}
}
