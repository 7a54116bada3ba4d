/*
 * Exercises ParticleType from construction through copying, input evaluation, resource queries,
 * JSON writing and JSON reading. Many tests walk the 29 properties with forEachProperty, whose
 * fixed visiting order lets a running number or row index predict what a property must hold.
 * customType supplies a type filled with distinct non-default values, so a member that is lost or
 * swapped shows up as a difference. Whole types are compared through the text of their JSON, which
 * makes key order part of the comparison.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/engine/effect/SceneGraphTestSupport.h"
#include "engine/common/DeserializationException.h"
#include "engine/computegraph/OutputComputeNode.h"
#include "engine/effect/ParticleType.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using test::keysOf;
using Value = VariantParameter::Value;

// The 29 properties with their JSON keys, in member order.
template <typename Type, typename Visit>
void forEachProperty(Type& type, Visit visit) {
    // The order of these calls matters to the tests: property i gets the value i + 0.25 in
    // customType and is checked against row i of the table of defaults. Inserting a property
    // shifts the numbers after it, such as 9.25 for the motion path (i = 9) and 21.25 for opacity
    // (i = 21). The calls pass properties of differing types, so the visitor has to be a generic
    // callable.
    visit("pivot", type.pivot());
    visit("motion_path_force", type.motionPathForce());
    visit("count", type.count());
    visit("lifespan", type.lifespan());
    visit("initial_size", type.initialSize());
    visit("initial_rotation", type.initialRotation());
    visit("initial_velocity", type.initialVelocity());
    visit("inherited_velocity", type.inheritedVelocity());
    visit("initial_opacity", type.initialOpacity());
    // The one key in this list that does not follow its accessor: the motion path is stored as
    // "position".
    visit("position", type.motionPath());
    visit("size", type.size());
    visit("stretch", type.stretch());
    visit("physical_size", type.physicalSize());
    visit("rotation", type.rotation());
    visit("rotation_by_speed", type.rotationBySpeed());
    visit("acceleration", type.acceleration());
    visit("radial_acceleration", type.radialAcceleration());
    visit("weight", type.weight());
    visit("bounce", type.bounce());
    visit("friction", type.friction());
    visit("color", type.color());
    visit("opacity", type.opacity());
    visit("lifespan_variance", type.lifespanVariance());
    visit("size_variance", type.sizeVariance());
    visit("rotation_variance", type.rotationVariance());
    visit("angular_velocity_variance", type.angularVelocityVariance());
    visit("velocity_variance", type.velocityVariance());
    visit("color_variance", type.colorVariance());
    visit("opacity_variance", type.opacityVariance());
}

// Shared by the graph links and the applyInputs calls. Both must name the same input, or the
// graphs find no value for their link.
constexpr unsigned int drivingInput = 4;

// The output node reads effect input `drivingInput`.
ComputeGraph graphReadingInput() {
    // The node has to exist before it can be linked. Being the first one added, it is node 0, and
    // its link is the one later tests look up as node(0).inputLinks()[0].
    ComputeGraph graph;
    graph.addNode<OutputComputeNode>();
    graph.linkNodeToInput(0, 0, drivingInput);
    return graph;
}

// Every plain member, the material, the settings and every property away from its default;
// property i holds the value i + 0.25 and follows input `drivingInput` by addition.
ParticleType customType() {
    ParticleType type(9);
    type.parent(2);
    type.name("sparks");
    type.positionRelative(true);
    type.rotationMode(RotationMode::velocity);
    type.alignmentMode(AlignmentMode::motion);
    type.visible(false);
    type.layer(3);
    type.renderer(ParticleRendererType::trail);
    type.materialInstance() = MaterialInstance("materials/fire", false, {{1, Value::FloatValue(0.5)}});
    type.spriteRendererSettings().sortCriterion = ParticleSortCriterion::age;
    type.trailRendererSettings().smoothingSegments = 40;
    type.meshRendererSettings().meshResourceId = "meshes/shard.obj";
    // Quarters are exact in binary, so sums such as 21.25 + 10.0 can be compared with EXPECT_EQ
    // without a tolerance.
    double value = 0.25;
    // T is the value type of the property (double or a glm vector). It is taken inside decltype,
    // which evaluates nothing, so it does not matter that computedValue() is still empty here.
    // T(value) puts the same number in each component of a vector.
    forEachProperty(type, [&value](const char*, auto& property) {
        using Property = std::decay_t<decltype(property)>;
        using T = std::decay_t<decltype(property.computedValue().value())>;
        if constexpr (std::is_same_v<Property, StaticProperty<T>>) {
            property = Property(T(value), graphReadingInput(), ComputeOutputOperation::add);
        } else {
            // The temporary AnimatedProperty only lends its keyframes; the assigned property
            // combines them with the graph, the operation and a default target.
            property = Property(AnimatedProperty<T>(0.25, T(value)).keyframes(), graphReadingInput(),
                                ComputeOutputOperation::add, ComputeOutputTarget());
        }
        // Has to run once per property, whichever branch was taken, to keep the i + 0.25 rule that
        // other tests rely on.
        value += 1.0;
    });
    return type;
}

class ParticleTypeTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The factory belongs to the ComputeGraph class
    // and not to a single graph, so one registration serves the graphs of all these tests.
    static void SetUpTestSuite() { ComputeGraph::nodeFactory.registerBuiltInNodes(); }
};

// --- Construction ---

TEST_F(ParticleTypeTest, ConstructedTypeHoldsTheEngineDefaults) {
    ParticleType type(7);
    EXPECT_EQ(type.id(), id_t(7));
    // A type without a parent holds an invalid id, which is written to JSON as null.
    EXPECT_FALSE(type.parentId().valid());
    EXPECT_EQ(type.name(), "");
    EXPECT_FALSE(type.positionRelative());
    EXPECT_EQ(type.rotationMode(), RotationMode::angle);
    EXPECT_EQ(type.alignmentMode(), AlignmentMode::camera);
    EXPECT_TRUE(type.visible());
    EXPECT_EQ(type.layer(), 0u);
    EXPECT_EQ(type.renderer(), ParticleRendererType::sprite);
    EXPECT_EQ(type.materialInstance(), MaterialInstance());
    EXPECT_EQ(type.spriteRendererSettings(), ParticleSpriteRendererSettings());
    EXPECT_EQ(type.trailRendererSettings(), ParticleTrailRendererSettings());
    EXPECT_EQ(type.meshRendererSettings(), ParticleMeshRendererSettings());

    using DoublePoints = std::vector<Curve<double>::Point>;
    using Vec3Points = std::vector<Curve<glm::dvec3>::Point>;
    // Curve points are pairs of position and value. A lone point makes the curve constant, so its
    // position 0.5 shows in the stored data but not in sampled values.
    EXPECT_EQ(type.count().keyframes().points(), (DoublePoints{{0.5, 0.0}}));
    EXPECT_EQ(type.count().keyframes().interpolation(), CurveInterpolation::linear);
    EXPECT_EQ(type.size().keyframes().points(), (Vec3Points{{0.5, glm::dvec3(1.0)}}));
    EXPECT_EQ(type.color().keyframes().points(),
              (std::vector<Curve<glm::dvec4>::Point>{{0.5, glm::dvec4(1.0)}}));
    // The motion path is the exception among the animated properties: its lone point sits at 0.0
    // and not at 0.5.
    EXPECT_EQ(type.motionPath().keyframes().points(), (Vec3Points{{0.0, glm::dvec3(0.0)}}));
    EXPECT_EQ(type.pivot().baseValue(), glm::dvec3(0.0));
    // Without a computed value, result() gives the plain keyframe curve. Sampling it at 0.0, ahead
    // of its only point at 0.5, still yields that point's value.
    EXPECT_EQ(type.initialSize().result().at(0.0), 0.1);
}

TEST_F(ParticleTypeTest, EveryPropertyStartsWithItsDefaultAndOnlyTheOutputNode) {
    // Keyframe values of the animated properties, base values of the static ones.
    const std::vector<std::pair<std::string, Json>> defaults = {
        {"pivot", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
        {"motion_path_force", 0.0},
        {"count", 0.0},
        {"lifespan", 1.0},
        {"initial_size", 0.1},
        {"initial_rotation", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
        {"initial_velocity", 1.0},
        {"inherited_velocity", 0.0},
        {"initial_opacity", 1.0},
        {"position", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
        {"size", {{"x", 1.0}, {"y", 1.0}, {"z", 1.0}}},
        {"stretch", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
        {"physical_size", 1.0},
        {"rotation", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
        {"rotation_by_speed", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
        {"acceleration", 0.0},
        {"radial_acceleration", 0.0},
        {"weight", 1.0},
        {"bounce", 1.0},
        {"friction", 1.0},
        {"color", {{"x", 1.0}, {"y", 1.0}, {"z", 1.0}, {"w", 1.0}}},
        {"opacity", 1.0},
        {"lifespan_variance", 0.0},
        {"size_variance", 0.0},
        {"rotation_variance", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
        {"angular_velocity_variance", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
        {"velocity_variance", 0.0},
        {"color_variance", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}, {"w", 0.0}}},
        {"opacity_variance", 0.0},
    };
    ParticleType type(1);
    std::size_t row = 0;
    // Walks the properties and the table in step. The key check comes first, so a mismatch in
    // order is reported as such and not just as a wrong default.
    forEachProperty(type, [&](const char* key, const auto& property) {
        SCOPED_TRACE(key);
        // Protects the table access below. A failed ASSERT leaves only this call of the lambda, so
        // the remaining properties are still visited.
        ASSERT_LT(row, defaults.size());
        EXPECT_EQ(defaults[row].first, key);
        Json j = property;
        // The written form tells the two kinds apart: an animated property has a "curve", a static
        // one a plain "value".
        if (j.contains("curve")) {
            double position = std::string(key) == "position" ? 0.0 : 0.5;
            EXPECT_EQ(j["curve"]["points"], Json::array({Json::array({position, defaults[row].second})}));
            EXPECT_EQ(j["compute_target"], Json(ComputeOutputTarget()));
        } else {
            EXPECT_EQ(j["value"], defaults[row].second);
        }
        // A fresh graph is not empty: it holds the output node, with nothing linked to it. That is
        // why there is no computed value yet and the base value stands.
        EXPECT_EQ(property.computeGraph().nodes().size(), 1u);
        EXPECT_EQ(property.computeOutputOperation(), ComputeOutputOperation::set);
        EXPECT_FALSE(property.computedValue().has_value());
        ++row;
    });
    // The bound check in the lambda notices a visitor list longer than the table; this one notices
    // a list that has become shorter.
    EXPECT_EQ(row, 29u);
}

TEST_F(ParticleTypeTest, DefaultConstructedTypeDiffersOnlyInItsNullId) {
    ParticleType unnamed;
    EXPECT_FALSE(unnamed.id().valid());
    Json a = unnamed;
    Json b = ParticleType(7);
    EXPECT_TRUE(a["id"].is_null());
    // With the ids removed, the dumps must agree in content and in key order, because ordered_json
    // keeps the order in which keys were written.
    a.erase("id");
    b.erase("id");
    EXPECT_EQ(a.dump(), b.dump());
}

TEST_F(ParticleTypeTest, CopiesAreDeep) {
    ParticleType original = customType();
    ParticleType copy = original;
    EXPECT_EQ(Json(copy).dump(), Json(original).dump());
    // Changes the copy in two nested places, the graph inside a property and the parameter list
    // inside the material. If either were shared with the original, the checks below would find it
    // emptied there too.
    copy.size().computeGraph(ComputeGraph());
    copy.materialInstance().materialParameters().clear();
    EXPECT_EQ(original.size().computeGraph().nodes().size(), 1u);
    // The node count alone would not show a lost link, so the link to the driving input is checked
    // as well.
    EXPECT_TRUE(original.size().computeGraph().node(0).inputLinks()[0].id.valid());
    EXPECT_EQ(original.materialInstance().materialParameters().size(), 1u);
}

// --- Inputs ---

TEST_F(ParticleTypeTest, ApplyInputsRefreshesEveryPropertyAndNothingElse) {
    ParticleType type = customType();
    // A single float input drives the graphs of all 29 properties, including those of vector type,
    // where 10.0 ends up in each component.
    type.applyInputs({{drivingInput, VariantValue::Float(10.0)}});
    // Starts and steps exactly as in customType, so base is the stored value of the property being
    // visited.
    double base = 0.25;
    forEachProperty(type, [&base](const char* key, const auto& property) {
        SCOPED_TRACE(key);
        // The checks below call value(), which needs a computed value to be present.
        ASSERT_TRUE(property.computedValue().has_value());
        using T = std::decay_t<decltype(property.computedValue().value())>;
        // computedValue() holds the bare graph output, 10.0. The add operation comes in later,
        // when result() or at() joins it with the base: pivot gives 0.25 + 10.0 = 10.25, the last
        // property 28.25 + 10.0 = 38.25.
        EXPECT_EQ(property.computedValue().value(), T(10.0));
        if constexpr (std::is_same_v<std::decay_t<decltype(property)>, StaticProperty<T>>) {
            EXPECT_EQ(property.result(), T(base + 10.0));
        } else {
            EXPECT_EQ(property.at(0.25), T(base + 10.0));
        }
        base += 1.0;
    });
    Json before = customType();
    Json after = type;
    // These 13 keys and the 29 property keys make up the 42 keys of a written type, so a new plain
    // member has to be added here to be covered.
    for (const char* key : {"id", "parent_id", "name", "position_relative", "rotation_mode", "alignment_mode",
                            "visible", "layer", "material_instance", "renderer", "sprite_renderer_settings",
                            "trail_renderer_settings", "mesh_renderer_settings"}) {
        EXPECT_EQ(after[key], before[key]) << key;
    }
}

TEST_F(ParticleTypeTest, ApplyInputsWithOnlyOutputNodesKeepsTheBaseValues) {
    ParticleType type(1);
    // The default graphs have no link to any input, so the supplied value reaches none of them and
    // even the written form stays the same.
    type.applyInputs({{drivingInput, VariantValue::Float(10.0)}});
    EXPECT_FALSE(type.count().computedValue().has_value());
    EXPECT_EQ(type.size().at(0.0), glm::dvec3(1.0));
    EXPECT_EQ(type.lifespanVariance().result(), 0.0);
    EXPECT_EQ(Json(type).dump(), Json(ParticleType(1)).dump());
}

TEST_F(ParticleTypeTest, ApplyInputsDropsLinksToRemovedInputs) {
    ParticleType type = customType();
    type.applyInputs({});
    EXPECT_FALSE(type.opacity().computedValue().has_value());
    // Opacity is property 21, so 21.25 is its own keyframe value with nothing added to it.
    EXPECT_EQ(type.opacity().at(0.25), 21.25);
    // The link itself is invalidated, not merely left without a value, so applyInputs can change
    // the stored graph as well as the computed values.
    EXPECT_FALSE(type.opacity().computeGraph().node(0).inputLinks()[0].id.valid());
}

// --- Resource use ---

TEST_F(ParticleTypeTest, UsesItsMaterialItsMeshAndItsImageParameters) {
    ParticleType type(1);
    type.materialInstance() = MaterialInstance("builtin_sprite", true,
                                               {{1, Value::ImageResourceValue("images/spark.png")},
                                                {2, Value::FloatValue(1.0)},
                                                {3, Value::IntValue(0)}});
    // The renderer stays at sprite. A mesh id counts as used even when the current renderer is not
    // the mesh one, as the second row expects.
    type.meshRendererSettings().meshResourceId = "meshes/rock.obj";
    struct Row {
        const char* name;
        std::string resourceId;
        bool used;
    };
    const std::vector<Row> rows = {
        {"built-in material name", "builtin_sprite", true},
        {"mesh of a sprite type", "meshes/rock.obj", true},
        {"image parameter", "images/spark.png", true},
        {"other case", "Images/spark.png", false},
        {"unknown resource", "images/other.png", false},
        {"empty id", "", false},
    };
    // Ids are matched exactly, including case, and one lookup covers the material id, the mesh id
    // and image parameters alike.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(type.usesResource(row.resourceId), row.used);
    }
    EXPECT_TRUE(ParticleType(1).usesResource(""));
    // An image id held by a parameter of another kind is no use.
    ParticleType other(2);
    other.materialInstance() = MaterialInstance("m", false, {{1, Value::IntValue(5)}});
    EXPECT_FALSE(other.usesResource("5"));
}

// --- Writing ---

TEST_F(ParticleTypeTest, WritesTheFortyTwoKeysInMemberOrder) {
    Json j = ParticleType(1);
    // ordered_json keeps insertion order, so this list pins the order of writing. It is not simply
    // the order of forEachProperty: pivot and motion_path_force come before visible, the other
    // properties after the renderer settings.
    EXPECT_EQ(keysOf(j),
              (std::vector<std::string>{
                  "id", "parent_id", "name", "position_relative", "rotation_mode", "alignment_mode", "pivot",
                  "motion_path_force", "visible", "layer", "material_instance", "renderer", "sprite_renderer_settings",
                  "trail_renderer_settings", "mesh_renderer_settings", "count", "lifespan", "initial_size",
                  "initial_rotation", "initial_velocity", "inherited_velocity", "initial_opacity", "position", "size",
                  "stretch", "physical_size", "rotation", "rotation_by_speed", "acceleration", "radial_acceleration",
                  "weight", "bounce", "friction", "color", "opacity", "lifespan_variance", "size_variance",
                  "rotation_variance", "angular_velocity_variance", "velocity_variance", "color_variance",
                  "opacity_variance"}));
    EXPECT_EQ(j["id"], 1);
    // A missing parent is written as an explicit null; the key is not left out.
    EXPECT_TRUE(j["parent_id"].is_null());
    EXPECT_EQ(j["rotation_mode"], "angle");
    EXPECT_EQ(j["alignment_mode"], "camera");
    EXPECT_EQ(j["renderer"], "sprite");
    EXPECT_EQ(j["visible"], true);
    EXPECT_EQ(j["material_instance"], Json(MaterialInstance()));
}

TEST_F(ParticleTypeTest, EachKeyHoldsItsOwnMember) {
    ParticleType type = customType();
    Json j = type;
    forEachProperty(type, [&j](const char* key, const auto& property) {
        // The values differ from property to property, so two swapped members of the same type are
        // caught. A key that was never written also fails, because operator[] on a non-const Json
        // inserts null for it.
        EXPECT_EQ(j[key], Json(property)) << key;
    });
    EXPECT_EQ(j["parent_id"], 2);
    EXPECT_EQ(j["name"], "sparks");
    EXPECT_EQ(j["position_relative"], true);
    EXPECT_EQ(j["layer"], 3);
    EXPECT_EQ(j["renderer"], "trail");
    EXPECT_EQ(j["trail_renderer_settings"]["smoothing_segments"], 40);
    EXPECT_EQ(j["mesh_renderer_settings"]["mesh_resource"], "meshes/shard.obj");
    EXPECT_EQ(j["material_instance"]["material_id"], "materials/fire");
}

TEST_F(ParticleTypeTest, EnumerationValuesOutsideTheirTablesWriteTheFirstName) {
    ParticleType type(1);
    // Writing such a value does not throw; it falls back to the first name in the table of that
    // enumeration. For the alignment mode this is "none", which is not the default "camera" of a
    // constructed type.
    type.rotationMode(static_cast<RotationMode>(2));
    type.alignmentMode(static_cast<AlignmentMode>(9));
    type.renderer(static_cast<ParticleRendererType>(-3));
    Json j = type;
    EXPECT_EQ(j["rotation_mode"], "angle");
    EXPECT_EQ(j["alignment_mode"], "none");
    EXPECT_EQ(j["renderer"], "sprite");
}

// --- Reading ---

TEST_F(ParticleTypeTest, ATypeSurvivesARoundTrip) {
    Json written = customType();
    auto read = written.get<ParticleType>();
    // Equal text alone would also result if writing and reading lost the same member, so two
    // values are checked directly too. The motion path is property 9, hence 9.25 in each
    // component.
    EXPECT_EQ(Json(read).dump(), written.dump());
    EXPECT_EQ(read.id(), id_t(9));
    EXPECT_EQ(read.motionPath().keyframes().points().front().value, glm::dvec3(9.25));
}

TEST_F(ParticleTypeTest, IdAloneReadsAsAConstructedType) {
    EXPECT_EQ(Json(Json({{"id", 3}}).get<ParticleType>()).dump(), Json(ParticleType(3)).dump());
    // The key "id" must be present, but its value is read leniently: null, a negative number, a
    // fraction or a string gives a null id and no exception.
    for (Json id : {Json(nullptr), Json(-1), Json(1.5), Json("3")}) {
        SCOPED_TRACE(id.dump());
        EXPECT_FALSE(Json({{"id", id}}).get<ParticleType>().id().valid());
    }
    EXPECT_FALSE(Json({{"id", 3}, {"parent_id", nullptr}}).get<ParticleType>().parentId().valid());
    EXPECT_EQ(Json({{"id", 3}, {"parent_id", 1}}).get<ParticleType>().parentId(), id_t(1));
}

TEST_F(ParticleTypeTest, PresentKeysReplaceTheirMemberWhole) {
    // An empty object is not the same as a missing key. It replaces the whole property, so size
    // loses its default point at 0.5 and ends up with no points, while its graph still gets the
    // output node.
    auto type = Json({{"id", 1}, {"size", Json::object()}, {"pivot", Json::object()}}).get<ParticleType>();
    EXPECT_TRUE(type.size().keyframes().points().empty());
    EXPECT_EQ(type.size().computeGraph().nodes().size(), 1u);
    // Zero is both the default and what an object without a value gives, so pivot looks unchanged.
    EXPECT_EQ(type.pivot().baseValue(), glm::dvec3(0.0));
    // Neighbours keep their defaults.
    EXPECT_EQ(type.stretch().keyframes().points().size(), 1u);
    EXPECT_EQ(type.lifespan().keyframes().points().front().value, 1.0);

    // The settings object may be partial: smoothing_segments is missing and comes out as 100, next
    // to the given factor of 4.0.
    auto trail = Json({{"id", 1}, {"trail_renderer_settings", {{"texture_uv_factor", 4.0}}}}).get<ParticleType>();
    EXPECT_EQ(trail.trailRendererSettings().smoothingSegments, 100u);
    EXPECT_EQ(trail.trailRendererSettings().textureUVFactor, 4.0);

    // A material instance needs no more than its material_id; the flag left out here reads as
    // true.
    auto material = Json({{"id", 1}, {"material_instance", {{"material_id", "m"}}}}).get<ParticleType>();
    EXPECT_EQ(material.materialInstance(), MaterialInstance("m", true));
}

TEST_F(ParticleTypeTest, TheMotionPathIsReadFromPositionOnly) {
    Json path = Json(AnimatedProperty<glm::dvec3>(glm::dvec3(2.0, 3.0, 4.0)));
    auto type = Json({{"id", 1}, {"position", path}}).get<ParticleType>();
    EXPECT_EQ(type.motionPath().keyframes().points().front().value, glm::dvec3(2.0, 3.0, 4.0));
    // The accessor's name is not accepted as a key. It is ignored without an error, and the motion
    // path keeps its default point at 0.0.
    auto other = Json({{"id", 1}, {"motion_path", path}}).get<ParticleType>();
    EXPECT_EQ(other.motionPath().keyframes().points().front().position, 0.0);
    EXPECT_EQ(other.motionPath().keyframes().points().front().value, glm::dvec3(0.0));
}

TEST_F(ParticleTypeTest, EnumerationNamesMatchExactlyAndMissingKeysKeepTheDefaults) {
    struct Row {
        const char* name;
        Json document;
        RotationMode rotation;
        AlignmentMode alignment;
        ParticleRendererType renderer;
    };
    // Two fallbacks must be kept apart. A missing key leaves the constructed default, so alignment
    // stays camera; a present value that matches no name gives the first table entry, so alignment
    // becomes none. Numbers match no name either: a renderer of 2 reads as sprite.
    const std::vector<Row> rows = {
        {"missing keys", {{"id", 1}}, RotationMode::angle, AlignmentMode::camera, ParticleRendererType::sprite},
        {"exact names",
         {{"id", 1}, {"rotation_mode", "velocity"}, {"alignment_mode", "emitter"}, {"renderer", "mesh"}},
         RotationMode::velocity, AlignmentMode::emitter, ParticleRendererType::mesh},
        {"other case",
         {{"id", 1}, {"rotation_mode", "Velocity"}, {"alignment_mode", "Camera"}, {"renderer", "TRAIL"}},
         RotationMode::angle, AlignmentMode::none, ParticleRendererType::sprite},
        {"numbers",
         {{"id", 1}, {"rotation_mode", 1}, {"alignment_mode", 1}, {"renderer", 2}},
         RotationMode::angle, AlignmentMode::none, ParticleRendererType::sprite},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto type = row.document.get<ParticleType>();
        EXPECT_EQ(type.rotationMode(), row.rotation);
        EXPECT_EQ(type.alignmentMode(), row.alignment);
        EXPECT_EQ(type.renderer(), row.renderer);
    }
    // Readers of older layouts take the enumerations by keyed read with a default.
    EXPECT_EQ(Json::object().value("renderer", ParticleRendererType::trail), ParticleRendererType::trail);
    EXPECT_EQ(Json({{"mode", "emission"}}).value("mode", AlignmentMode::camera), AlignmentMode::emission);
}

TEST_F(ParticleTypeTest, FailedReadsLeaveTheTypeAsItWas) {
    struct Row {
        const char* name;
        Json document;
        std::string message;
    };
    // Several rows put valid keys ahead of the bad one, and the last row fails in the property
    // written last. A reader that assigned straight into its target would by then have altered
    // earlier members.
    const std::vector<Row> rows = {
        {"no id", {{"name", "x"}}, "key 'id' not found"},
        {"not an object", Json::array({1}), "cannot use at() with array"},
        {"name not a string", {{"id", 1}, {"name", 5}}, "type must be string"},
        {"flag not a boolean", {{"id", 1}, {"visible", 1}}, "type must be boolean"},
        {"layer as text", {{"id", 1}, {"name", "n"}, {"visible", false}, {"layer", "top"}}, "type must be number"},
        {"negative layer", {{"id", 1}, {"layer", -1}}, "Particle type layer -1 is negative"},
        {"layer beyond 32 bits", {{"id", 1}, {"layer", 4294967296ull}}, "exceeds the limit of 4294967295"},
        {"property not an object", {{"id", 1}, {"count", 5}}, "cannot use value() with number"},
        {"bad material instance", {{"id", 1}, {"material_instance", Json::object()}}, "material_id"},
        {"bad trail settings", {{"id", 1}, {"trail_renderer_settings", {{"smoothing_segments", 1e9}}}},
         "Trail smoothing segments"},
        {"last property bad", {{"id", 1}, {"opacity_variance", {{"value", "x"}}}}, "type must be number"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The target starts away from its defaults, so a reset to defaults would be noticed as
        // well as a partial read.
        ParticleType type = customType();
        try {
            // Called directly because get<ParticleType>() returns a new object and could not show
            // what happens to an existing one.
            from_json(row.document, type);
            ADD_FAILURE() << "read succeeded";
        } catch (const std::exception& error) {
            // The messages come from both the JSON library and the engine, so the common base
            // class is caught and only a part of the text is compared.
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(Json(type).dump(), Json(customType()).dump());
    }
    // The largest layer that fits 32 bits is accepted; the row with 4294967296, one more, is
    // refused.
    auto top = Json({{"id", 1}, {"layer", 4294967295ull}}).get<ParticleType>();
    EXPECT_EQ(top.layer(), 4294967295u);
}

}
}
