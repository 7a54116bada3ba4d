/*
 * Checks what loadEffectAsset1p7 builds from version 8 effect documents and which documents it
 * refuses. Two stored scenes, one 3D and one 2D, are read once for the suite and compared value by
 * value through the asset's scene graph, particle types and settings. Rules about ids, parents,
 * defaults and limits are checked on small JSON documents instead, which are assembled in code,
 * written out as text and read by the same function. The stored scenes are shared by the tests
 * that use them and are only read there, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/assets/EffectAssetImport1p7.h"
#include "editor/assets/LegacyEffectReading.h"
#include "engine/common/DeserializationException.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/DragField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"
#include "engine/effect/VectorField.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::assets {
namespace {

using namespace emberlume;
using emberlume::id_t;
using Json = nlohmann::ordered_json;

// Owns the two shared assets through static pointers and offers the builders for small documents.
// Anything static here outlives a single test, so per-test data belongs in the test body, as the
// small documents do.
class EffectAssetImport1p7Test : public testing::Test {
protected:
    // Each data file is read once for the whole suite: a read builds hundreds of curves.
    static void SetUpTestSuite() {
        test::loadEffectCatalogues();
        scene3d = new EffectAsset(readDataFile("effect_1p7_scene_3d.emfx"));
        scene2d = new EffectAsset(readDataFile("effect_1p7_scene_2d.emfx"));
    }
    // Runs once after the last test of the suite and releases what SetUpTestSuite allocated. The
    // pointers are not reset, so nothing may use them afterwards until SetUpTestSuite assigns them
    // again.
    static void TearDownTestSuite() {
        delete scene3d;
        delete scene2d;
    }

    static EffectAsset readDataFile(const std::string& name) {
        return loadEffectAsset1p7(emberlume::test::readTestDataFile("legacy/" + name));
    }

    // Null until SetUpTestSuite has run, and dereferenced by the tests without a check. Pointing
    // to const keeps one test from changing the asset that the next one reads.
    static inline const EffectAsset* scene3d = nullptr;
    static inline const EffectAsset* scene2d = nullptr;

    // A version 8 document whose effect holds these arrays (missing ones empty).
    static Json document(const Json& effectMembers) {
        // The reader refuses a document that lacks "inputs" or "light_sources", or whose
        // "colliders" is an object, so each member is present here with an explicit kind. A test
        // can then name just the arrays it is about.
        Json effect = {{"inputs", Json::array()},
                       {"resources", Json::object()},
                       {"particle_emitters", Json::array()},
                       {"particle_types", Json::array()},
                       {"force_fields", Json::array()},
                       {"colliders", Json::array()},
                       {"light_sources", Json::array()}};
        // A given member replaces the whole default value and is not merged into it. Passing
        // "force_fields" with one entry gives exactly one force field and leaves the other members
        // empty.
        for (const auto& [key, value] : effectMembers.items()) {
            effect[key] = value;
        }
        return {{"version", 8}, {"effect", effect}};
    }

    // Goes through text on purpose of form: the reader takes a string, so a small document passes
    // through the same parsing as the contents of a data file.
    static EffectAsset read(const Json& effectMembers) { return loadEffectAsset1p7(document(effectMembers).dump()); }

    template <typename T>
    static const T& nodeAs(const EffectAsset& asset, unsigned int id) {
        // The cast is to a reference, so a node of another kind throws std::bad_cast and fails the
        // test at once instead of yielding a null pointer. A class derived from T would pass as
        // well; where the exact kind matters, the tests compare typeid.
        return dynamic_cast<const T&>(asset.effect().sceneGraph().at(id_t(id)));
    }

    static Json curve(double position, const Json& value) {
        return {{"curve", {{"points", Json::array({Json::array({position, value})})}}}};
    }
    static Json vec(double x, double y, double z) { return {{"x", x}, {"y", y}, {"z", z}}; }
};

// --- The hand-written 3D file ---

TEST_F(EffectAssetImport1p7Test, SceneNodesGetTheirKindsIdsAndParentsBelowOneRoot) {
    const auto& asset = *scene3d;
    // The kind is held by reference because std::type_info cannot be copied. The objects that
    // typeid refers to live until the program ends, so the reference stays valid.
    struct Row {
        unsigned int id;
        std::string name;
        const std::type_info& kind;
    };
    // These are ids in the scene, not ids in the file. A file id that is still free is kept, and
    // one that is taken moves up: Drag has file id 4 and ends up as 10, so Floor with file id 10
    // becomes 11.
    const Row rows[] = {
        {0, "Root", typeid(GroupNode)},
        {1, "Fountain", typeid(ParticleEmitter)},
        {2, "Ring", typeid(ParticleEmitter)},
        {3, "Sparks from embers", typeid(ParticleEmitter)},
        {4, "Lost trail", typeid(ParticleEmitter)},
        {5, "Sheet", typeid(ParticleEmitter)},
        // Force field file ids 0 to 4 collide with the root and the emitters and move up.
        {6, "Pull", typeid(AttractionField)},
        {7, "Wind", typeid(AccelerationField)},
        {8, "Swirl", typeid(VectorField)},
        {9, "Turbulence", typeid(NoiseField)},
        {10, "Drag", typeid(DragField)},
        // File id 10 is taken by then.
        {11, "Floor", typeid(PlaneCollider)},
        {20, "Sun", typeid(DirectionalLightSource)},
        {21, "Lamp", typeid(PointLightSource)},
        {22, "Spot", typeid(SpotLightSource)},
    };
    const auto& scene = asset.effect().sceneGraph();
    // The ids in the table are distinct, so an equal count together with the contains checks below
    // proves that the scene holds these nodes and no others.
    ASSERT_EQ(scene.count(), std::size(rows));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(scene.contains(id_t(row.id)));
        const Node& node = scene.at(id_t(row.id));
        EXPECT_EQ(node.name(), row.name);
        // Applied to a reference to a polymorphic class, typeid gives the dynamic type, so this
        // demands the exact kind and not merely a base of it.
        EXPECT_EQ(typeid(node), row.kind);
        // The default id_t means no parent and is expected for the root alone. It must not be
        // confused with id_t(0), which is the root's own id and the parent of the other nodes.
        EXPECT_EQ(node.parentId(), row.id == 0 ? id_t() : id_t(0));
        EXPECT_FALSE(node.startTrigger().valid());
    }
    EXPECT_TRUE(asset.effect().triggers().empty());
}

// Emitters 1 to 5 share the work: the first covers the numeric keys and curves, and the others
// cover further values of the direction mode, distribution and emission mode.
TEST_F(EffectAssetImport1p7Test, EmittersReadEveryKeyAndUnrotateFixedDirections) {
    const auto& asset = *scene3d;
    const auto& fountain = nodeAs<ParticleEmitter>(asset, 1);
    EXPECT_DOUBLE_EQ(fountain.start(), 0.25);
    EXPECT_DOUBLE_EQ(fountain.duration(), 2.0);
    EXPECT_FALSE(fountain.repeat());
    EXPECT_EQ(fountain.shape(), ParticleEmitter::Shape::cuboid);
    EXPECT_EQ(fountain.path().interpolation(), CurveInterpolation::spline);
    EXPECT_EQ(fountain.path().points().size(), 2u);
    EXPECT_EQ(fountain.scale().keyframes().points().at(0).value, glm::dvec3(2.0));
    EXPECT_EQ(fountain.distribution(), ParticleEmitter::Distribution::grid_ordered);
    EXPECT_EQ(fountain.gridOrder(), ParticleEmitter::GridOrder::z_y_x);
    // The three sizes differ from each other, so this also fails if two axes are swapped while
    // reading.
    EXPECT_EQ(glm::uvec3(fountain.gridSizeX(), fountain.gridSizeY(), fountain.gridSizeZ()), glm::uvec3(3, 4, 6));
    EXPECT_EQ(fountain.emissionMode(), ParticleEmitter::EmissionMode::burst_start);
    EXPECT_DOUBLE_EQ(fountain.spread().keyframes().points().at(0).value, 15.0);
    EXPECT_TRUE(fountain.primary());
    // The orientation turns 30 degrees about the 2D axis, so directions of 90 and 10 lose 30;
    // the Bezier offsets are reset with the turn.
    const auto& direction = fountain.direction().keyframes();
    // Stops the test here if a point is missing, because the lines below index the points without
    // a bounds check.
    ASSERT_EQ(direction.points().size(), 2u);
    // The turn is taken out by subtraction: 90 - 30 = 60 for the first point and 10 - 30 = -20 for
    // the second. The result is computed in floating point, hence the tolerance.
    EXPECT_NEAR(direction.points()[0].value.x, 60.0, 1e-9);
    EXPECT_NEAR(direction.points()[1].value.x, -20.0, 1e-9);
    EXPECT_EQ(direction.interpolation(), CurveInterpolation::bezier);
    // Two points carry four offsets, two for each point. The curve stays a Bezier curve, but with
    // all its offsets at zero.
    EXPECT_EQ(direction.controlPoints(), std::vector<glm::dvec3>(4, glm::dvec3(0.0)));

    const auto& ring = nodeAs<ParticleEmitter>(asset, 2);
    EXPECT_EQ(ring.directionMode(), ParticleEmitter::DirectionMode::outwards);
    EXPECT_EQ(ring.direction().keyframes().points().at(0).value, glm::dvec3(90.0, 0.0, 0.0));
    EXPECT_EQ(ring.distribution(), ParticleEmitter::Distribution::boundary);
    EXPECT_EQ(ring.emissionMode(), ParticleEmitter::EmissionMode::burst_end);

    EXPECT_EQ(nodeAs<ParticleEmitter>(asset, 3).directionMode(), ParticleEmitter::DirectionMode::inherit);
    EXPECT_EQ(nodeAs<ParticleEmitter>(asset, 4).directionMode(), ParticleEmitter::DirectionMode::inwards);
    EXPECT_EQ(nodeAs<ParticleEmitter>(asset, 4).distribution(), ParticleEmitter::Distribution::center);
    const auto& sheet = nodeAs<ParticleEmitter>(asset, 5);
    EXPECT_EQ(sheet.directionMode(), ParticleEmitter::DirectionMode::inherit_inverse);
    EXPECT_EQ(sheet.distribution(), ParticleEmitter::Distribution::hole);
    EXPECT_EQ(sheet.gridOrder(), ParticleEmitter::GridOrder::x_y_z) << "an unknown grid order reads as the first";
    EXPECT_EQ(glm::uvec3(sheet.gridSizeX(), sheet.gridSizeY(), sheet.gridSizeZ()), glm::uvec3(5, 5, 5));
}

// Follows two links: from a particle type to the emitter that emits it, and from a secondary
// emitter to the type whose particles carry it. The second link becomes the parent id of the types
// on that emitter.
TEST_F(EffectAssetImport1p7Test, ParticleTypesAttachToTheirEmittersAndSecondaryParents) {
    const auto& asset = *scene3d;
    const auto& types = asset.effect().particleTypes();
    struct Row {
        unsigned int id;
        std::string name;
        unsigned int emitter;
        id_t parent;
        AlignmentMode alignment;
    };
    // The emitter column holds scene node ids. The parent column holds a particle type id, and the
    // default id_t where there is no parent.
    const Row rows[] = {
        {1, "Spark", 1, id_t(), AlignmentMode::none},
        {2, "Streak", 1, id_t(), AlignmentMode::camera},
        {3, "Chunk", 2, id_t(), AlignmentMode::motion},
        // Emitted by the particles of type 1, through its secondary emitter.
        {4, "Ember", 3, id_t(1), AlignmentMode::emission},
        {5, "Ash", 2, id_t(), AlignmentMode::emitter},
        // Its secondary emitter names type 77, which does not exist.
        {6, "Dust", 4, id_t(), AlignmentMode::camera},
    };
    ASSERT_EQ(types.count(), std::size(rows)) << "the type whose emitter is a force field is dropped";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(types.contains(id_t(row.id)));
        const auto& type = types.at(id_t(row.id));
        EXPECT_EQ(type.name(), row.name);
        EXPECT_EQ(type.parentId(), row.parent);
        EXPECT_EQ(type.alignmentMode(), row.alignment);
        EXPECT_TRUE(nodeAs<ParticleEmitter>(asset, row.emitter).hasParticleType(id_t(row.id)));
    }
    // The check per row only proves membership. Comparing the full list also fixes the order of
    // the types and rules out extra or repeated entries.
    EXPECT_EQ(nodeAs<ParticleEmitter>(asset, 1).particleTypes(), (std::vector<id_t>{1, 2}));
    EXPECT_EQ(nodeAs<ParticleEmitter>(asset, 2).particleTypes(), (std::vector<id_t>{3, 5}));
    // Emitter 3 is secondary to type 1, while emitter 4 names a type that does not exist. Both
    // read as not primary, so a failed lookup costs Dust its parent but does not turn its emitter
    // into a primary one.
    EXPECT_FALSE(nodeAs<ParticleEmitter>(asset, 3).primary());
    EXPECT_FALSE(nodeAs<ParticleEmitter>(asset, 4).primary());
}

// Type 1 sets nearly all the properties, types 2 and 3 cover the trail and mesh renderers, and
// type 6 shows the defaults. Animated properties are sampled with at(), while baseValue() reads
// the value before any animation.
TEST_F(EffectAssetImport1p7Test, ParticleTypeReadsEveryPropertyAndRendererOption) {
    const auto& asset = *scene3d;
    const auto& spark = asset.effect().particleTypes().at(id_t(1));
    // The checked vector access throws when the file yields fewer points than expected, so a lost
    // keyframe fails the test instead of reading past the end.
    EXPECT_EQ(spark.motionPath().keyframes().points().at(1).value, glm::dvec3(0.0, 1.0, 0.0));
    EXPECT_EQ(spark.count().keyframes().points().size(), 2u);
    EXPECT_EQ(spark.count().computeOutputOperation(), ComputeOutputOperation::multiply);
    EXPECT_DOUBLE_EQ(spark.lifespan().at(0.5), 2.0);
    EXPECT_DOUBLE_EQ(spark.lifespanVariance().baseValue(), 0.25);
    EXPECT_TRUE(spark.positionRelative());
    EXPECT_DOUBLE_EQ(spark.motionPathForce().baseValue(), 0.5);
    EXPECT_DOUBLE_EQ(spark.initialVelocity().at(0.5), 3.0);
    EXPECT_DOUBLE_EQ(spark.inheritedVelocity().at(0.5), 0.5);
    EXPECT_DOUBLE_EQ(spark.velocityVariance().baseValue(), 0.1);
    EXPECT_DOUBLE_EQ(spark.acceleration().at(0.5), -1.0);
    EXPECT_DOUBLE_EQ(spark.radialAcceleration().at(0.5), 0.75);
    EXPECT_EQ(spark.rotationMode(), RotationMode::angle);
    // An angle written as a plain number reads as the vector (n, 0, 0).
    EXPECT_EQ(spark.initialRotation().keyframes().points().at(0).value, glm::dvec3(45.0, 0.0, 0.0));
    EXPECT_EQ(spark.rotation().at(0.5), glm::dvec3(0.0, 10.0, 0.0));
    EXPECT_EQ(spark.rotationBySpeed().at(0.5), glm::dvec3(1.0, 0.0, 0.0));
    EXPECT_EQ(spark.rotationVariance().baseValue(), glm::dvec3(5.0, 0.0, 0.0));
    EXPECT_EQ(spark.angularVelocityVariance().baseValue(), glm::dvec3(0.0, 2.0, 0.0));
    EXPECT_EQ(spark.pivot().baseValue(), glm::dvec3(0.5, 0.25, 0.0));
    EXPECT_DOUBLE_EQ(spark.physicalSize().at(0.5), 0.2);
    EXPECT_DOUBLE_EQ(spark.weight().at(0.5), 2.0);
    EXPECT_DOUBLE_EQ(spark.bounce().at(0.5), 0.3);
    EXPECT_DOUBLE_EQ(spark.friction().at(0.5), 0.4);
    EXPECT_EQ(spark.layer(), 3u);
    EXPECT_DOUBLE_EQ(spark.initialSize().at(0.5), 0.05);
    EXPECT_EQ(spark.size().at(0.0), glm::dvec3(1.0));
    EXPECT_DOUBLE_EQ(spark.sizeVariance().baseValue(), 0.1);
    EXPECT_EQ(spark.stretch().at(0.5), glm::dvec3(0.0, 2.0, 0.0));
    EXPECT_EQ(spark.color().at(0.0), glm::dvec4(1.0, 0.5, 0.0, 1.0));
    EXPECT_EQ(spark.colorVariance().baseValue(), glm::dvec4(0.1, 0.1, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(spark.initialOpacity().at(0.5), 0.9);
    EXPECT_DOUBLE_EQ(spark.opacity().at(1.0), 0.0);
    EXPECT_DOUBLE_EQ(spark.opacityVariance().baseValue(), 0.05);
    EXPECT_EQ(spark.materialInstance().materialId(), "SpriteUnlitAlpha");
    EXPECT_EQ(spark.materialInstance().materialParameters().size(), 1u);
    EXPECT_EQ(spark.renderer(), ParticleRendererType::sprite);
    EXPECT_EQ(spark.spriteRendererSettings().sortCriterion, ParticleSortCriterion::age);

    const auto& streak = asset.effect().particleTypes().at(id_t(2));
    EXPECT_EQ(streak.rotationMode(), RotationMode::velocity);
    EXPECT_EQ(streak.renderer(), ParticleRendererType::trail);
    EXPECT_EQ(streak.trailRendererSettings().smoothingMethod, ParticleTrailRendererSettings::SmoothingMethod::spline);
    EXPECT_EQ(streak.trailRendererSettings().smoothingSegments, 16u);
    EXPECT_EQ(streak.trailRendererSettings().textureRotation, ParticleTrailRendererSettings::TextureRotation::left);
    EXPECT_DOUBLE_EQ(streak.trailRendererSettings().textureUVFactor, 2.0);

    const auto& chunk = asset.effect().particleTypes().at(id_t(3));
    EXPECT_EQ(chunk.renderer(), ParticleRendererType::mesh);
    EXPECT_EQ(chunk.meshRendererSettings().meshResourceId, "triangle_mesh");
    EXPECT_EQ(chunk.meshRendererSettings().sortCriterion, ParticleSortCriterion::distance);
    // This material comes from the effect's own resources, where "glow_material" is expected as
    // well, and so it must not be taken for a built-in one.
    EXPECT_FALSE(chunk.materialInstance().builtInMaterial());
    EXPECT_EQ(chunk.materialInstance().materialId(), "glow_material");

    // Keys left out take the table's defaults.
    const auto& dust = asset.effect().particleTypes().at(id_t(6));
    // Count, lifespan and initial size are pinned as numbers, so a change to these defaults shows
    // up here. The material and trail settings below are compared with default-constructed objects
    // and therefore follow the engine's own defaults.
    EXPECT_DOUBLE_EQ(dust.count().at(0.5), 0.0);
    EXPECT_DOUBLE_EQ(dust.lifespan().at(0.5), 1.0);
    EXPECT_DOUBLE_EQ(dust.initialSize().at(0.5), 0.1);
    EXPECT_EQ(dust.motionPath().keyframes().points().at(0).position, 0.0);
    EXPECT_EQ(dust.materialInstance(), MaterialInstance());
    EXPECT_EQ(dust.trailRendererSettings(), ParticleTrailRendererSettings());
}

// The fields read from the file with ids 0 to 4 are looked up under their scene ids 6 to 10, one
// of each kind.
TEST_F(EffectAssetImport1p7Test, ForceFieldsReadTheirKindsAndTheInfiniteRule) {
    const auto& asset = *scene3d;
    const auto& pull = nodeAs<AttractionField>(asset, 6);
    EXPECT_TRUE(pull.infinite());
    // An infinite field does not keep a negative size as its scale: its first keyframe is (1, 1,
    // 1) at position 0.5. Compare Drag below, which is finite and keeps -1 in its second keyframe.
    EXPECT_EQ(pull.scale().keyframes().points().at(0), (Curve<glm::dvec3>::Point{0.5, glm::dvec3(1.0)}));
    EXPECT_EQ(pull.exclusionSet(), (std::set<id_t>{2, 5}));
    EXPECT_DOUBLE_EQ(pull.strength().at(0.5), 4.0);

    const auto& wind = nodeAs<AccelerationField>(asset, 7);
    EXPECT_FALSE(wind.infinite());
    EXPECT_NEAR(wind.accelerationDirection().keyframes().points().at(0).value.y, -60.0, 1e-9);
    EXPECT_DOUBLE_EQ(wind.accelerationDirectionVariance().at(0.5), 0.2);
    EXPECT_DOUBLE_EQ(wind.accelerationStrengthVariance().at(0.5), 0.3);
    EXPECT_EQ(wind.accelerationGridSizeX(), 2);
    // A grid of two cells along x goes with two strengths, and the second direction is checked so
    // that a list cut off after one entry is noticed.
    EXPECT_EQ(wind.accelerationStrengthGrid(), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(wind.accelerationDirectionGrid().at(1), glm::dvec3(0.0, 1.0, 0.0));

    const auto& swirl = nodeAs<VectorField>(asset, 8);
    EXPECT_EQ(swirl.vectorFieldResourceId(), "swirl_field");
    EXPECT_EQ(swirl.vectorFieldFilter(), VectorField::Filter::linear);
    EXPECT_DOUBLE_EQ(swirl.tightness().at(0.5), 0.7);

    const auto& noise = nodeAs<NoiseField>(asset, 9);
    EXPECT_EQ(noise.noiseOctaves().baseValue(), 6);
    EXPECT_DOUBLE_EQ(noise.noiseFrequency().at(0.5), 2.5);
    EXPECT_DOUBLE_EQ(noise.noisePersistence().at(0.5), 0.4);
    EXPECT_DOUBLE_EQ(noise.noiseLacunarity().at(0.5), 3.0);
    EXPECT_TRUE(noise.noiseAnimated());
    EXPECT_DOUBLE_EQ(noise.noiseAnimationTimeScale().baseValue(), 0.5);
    EXPECT_DOUBLE_EQ(noise.noiseAnimationTimeBase().baseValue(), 2.0);

    // A size that turns negative only later leaves the field finite with its size as read.
    const auto& drag = nodeAs<DragField>(asset, 10);
    EXPECT_FALSE(drag.infinite());
    EXPECT_EQ(drag.scale().keyframes().points().at(1).value, glm::dvec3(-1.0, 1.0, 1.0));
    EXPECT_DOUBLE_EQ(drag.velocityInfluence().baseValue(), 0.8);
    EXPECT_DOUBLE_EQ(drag.sizeInfluence().baseValue(), 0.2);
}

// The same "colliders" array gives planes in a 3D effect and lines in a 2D one. nodeAs throws if
// the reader picks the wrong one of the two.
TEST_F(EffectAssetImport1p7Test, CollidersFollowTheDimensionOfTheEffect) {
    const auto& asset3d = *scene3d;
    const auto& floor = nodeAs<PlaneCollider>(asset3d, 11);
    // The size lands in the x component only, with 1 in y and z, and the angle of 45 likewise
    // becomes (45, 0, 0). Comparing the whole list also proves that there is a single keyframe.
    EXPECT_EQ(floor.scale().keyframes().points(), (std::vector<Curve<glm::dvec3>::Point>{{0.5, {3.0, 1.0, 1.0}}}));
    EXPECT_EQ(floor.rotation().keyframes().points(), (std::vector<Curve<glm::dvec3>::Point>{{0.5, {45.0, 0.0, 0.0}}}));
    EXPECT_EQ(floor.scale().at(0.5), glm::dvec3(3.0, 1.0, 1.0));
    EXPECT_TRUE(floor.killOnContact().baseValue());
    EXPECT_DOUBLE_EQ(floor.bounce().at(0.5), 0.9);
    EXPECT_DOUBLE_EQ(floor.friction().at(0.5), 0.1);
    EXPECT_EQ(floor.exclusionSet(), (std::set<id_t>{3}));

    const auto& asset2d = *scene2d;
    EXPECT_FALSE(asset2d.effect().is3d());
    const auto& ground = nodeAs<LineCollider>(asset2d, 2);
    EXPECT_EQ(ground.name(), "Ground");
    EXPECT_EQ(ground.points().size(), 3u);
    EXPECT_EQ(ground.points()[1], glm::dvec3(0.0, -0.5, 0.0));
    // A line takes its extent from its points, so scale and rotation must equal those of a freshly
    // constructed collider. The temporary lives until the end of the statement, long enough for
    // the comparison.
    EXPECT_EQ(ground.scale().keyframes(), LineCollider().scale().keyframes()) << "width is not read for lines";
    EXPECT_EQ(ground.rotation().keyframes(), LineCollider().rotation().keyframes());
    EXPECT_TRUE(ground.killOnContact().baseValue());
    EXPECT_DOUBLE_EQ(ground.friction().at(0.5), 0.5);
}

TEST_F(EffectAssetImport1p7Test, LightSourcesConvertDirectionAndRange) {
    const auto& asset = *scene3d;
    const auto& sun = nodeAs<DirectionalLightSource>(asset, 20);
    EXPECT_EQ(sun.rotation().at(0.5), glm::dvec3(-45.0, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(sun.intensity().at(0.5), 2.0);
    EXPECT_EQ(sun.color().at(0.5), glm::dvec4(1.0));

    const auto& lamp = nodeAs<PointLightSource>(asset, 21);
    // The range goes into the x component of the scale, keyframe by keyframe: 4 at position 0
    // becomes (4, 1, 1) and 8 at position 0.5 becomes (8, 1, 1).
    EXPECT_EQ(lamp.scale().keyframes().points(),
              (std::vector<Curve<glm::dvec3>::Point>{{0.0, {4.0, 1.0, 1.0}}, {0.5, {8.0, 1.0, 1.0}}}));
    // As with the emitter direction, two points have four offsets, and all of them are zero after
    // the conversion.
    EXPECT_EQ(lamp.scale().keyframes().controlPoints(), std::vector<glm::dvec3>(4, glm::dvec3(0.0)));
    EXPECT_EQ(lamp.scale().keyframes().interpolation(), PointLightSource().scale().keyframes().interpolation())
        << "the range's interpolation is not carried over";
    EXPECT_EQ(lamp.position().keyframes().points().at(0).value, glm::dvec3(0.0, 2.0, 0.0));
    EXPECT_DOUBLE_EQ(lamp.attenuation().at(0.5), 0.5);

    const auto& spot = nodeAs<SpotLightSource>(asset, 22);
    EXPECT_DOUBLE_EQ(spot.spotAngle().at(0.5), 30.0);
    EXPECT_DOUBLE_EQ(spot.spotAngleAttenuation().at(0.5), 2.0);
    EXPECT_EQ(spot.scale().keyframes().points(), (std::vector<Curve<glm::dvec3>::Point>{{0.5, {1.0, 1.0, 1.0}}}));
}

TEST_F(EffectAssetImport1p7Test, SettingsInputsAndResourcesUseTheCurrentForms) {
    const auto& asset = *scene3d;
    EXPECT_EQ(asset.imageEffectSettings().effects.size(), 1u);
    EXPECT_EQ(asset.cameraSettings().position, glm::dvec3(1.0, 2.0, 5.0));
    EXPECT_DOUBLE_EQ(asset.cameraSettings().roll, 5.0);
    // Unlike the files of 1.6, the settings are taken as they are.
    EXPECT_TRUE(asset.renderSettings().hdrEnabled);
    EXPECT_TRUE(asset.renderSettings().backgroundEnabled);
    // The alpha of 0.25 must survive as written and not be forced to an opaque background.
    EXPECT_DOUBLE_EQ(asset.renderSettings().backgroundColor.a, 0.25);
    EXPECT_EQ(asset.previewSettings().frameWidth, 128u);
    EXPECT_TRUE(asset.previewSettings().loop);
    // Inputs are looked up by id and resources by name. The assertion comes first so that a
    // missing input ends the test before the lookup by the same id.
    ASSERT_EQ(asset.effect().inputs().count(id_t(5)), 1u);
    EXPECT_EQ(asset.effect().inputs().at(id_t(5)).name(), "Density");
    const auto& resources = asset.effect().resources();
    EXPECT_EQ(resources.images().count("ramp"), 1u);
    EXPECT_EQ(resources.meshes().count("triangle_mesh"), 1u);
    EXPECT_EQ(resources.materials().count("glow_material"), 1u);
    EXPECT_EQ(resources.vectorFields().count("swirl_field"), 1u);
    EXPECT_TRUE(asset.effect().is3d());
}

// --- Layout rules, on small documents ---

TEST_F(EffectAssetImport1p7Test, NodeAndTypeIdsFollowTheInsertionRule) {
    // The root holds id 0, so A moves from 0 to 1, B from 1 to 2 and F from 0 to 3. Type ids have
    // a space of their own without a root and stay as written. The parent_id of a type is matched
    // with the file ids of the emitters: T1 names 0 and goes to A, now node 1, while T0 and T2
    // name 1 and go to B, now node 2.
    auto asset = read({{"particle_emitters", Json::array({{{"id", 0}, {"name", "A"}}, {{"id", 1}, {"name", "B"}}})},
                       {"force_fields", Json::array({{{"id", 0}, {"name", "F"}}})},
                       {"particle_types", Json::array({{{"id", 0}, {"parent_id", 1}, {"name", "T0"}},
                                                       {{"id", 1}, {"parent_id", 0}, {"name", "T1"}},
                                                       {{"id", 2}, {"parent_id", 1}, {"name", "T2"}},
                                                       {{"id", 3}, {"parent_id", 2}, {"name", "T3"}}})}});
    EXPECT_EQ(asset.effect().sceneGraph().at(id_t(3)).name(), "F");
    EXPECT_EQ(nodeAs<ParticleEmitter>(asset, 1).particleTypes(), (std::vector<id_t>{1}));
    EXPECT_EQ(nodeAs<ParticleEmitter>(asset, 2).particleTypes(), (std::vector<id_t>{0, 2}));
    // No emitter has the file id 2. B has the scene id 2 by now, but T3 must not attach to it, and
    // a type without an emitter is dropped without an error.
    EXPECT_FALSE(asset.effect().particleTypes().contains(id_t(3))) << "parent_id 2 names the force field's file id";
}

// A type without parent_id matches only an emitter that has no numeric id either. The id "first"
// is text, so it counts as none, and the emitter receives the next scene id, 1.
TEST_F(EffectAssetImport1p7Test, EmitterWithoutNumericIdTakesTypesWithoutParent) {
    auto withNullEmitter = read({{"particle_emitters", Json::array({{{"id", "first"}}})},
                                 {"particle_types", Json::array({{{"id", 4}}})}});
    EXPECT_EQ(nodeAs<ParticleEmitter>(withNullEmitter, 1).particleTypes(), (std::vector<id_t>{4}));
    EXPECT_EQ(nodeAs<ParticleEmitter>(withNullEmitter, 1).name(), "") << "names are taken as read";

    auto withoutNullEmitter = read({{"particle_emitters", Json::array({{{"id", 0}}})},
                                    {"particle_types", Json::array({{{"id", 4}}})}});
    // A missing parent_id must not be read as 0, or type 4 would attach to the emitter with file
    // id 0.
    EXPECT_EQ(withoutNullEmitter.effect().particleTypes().count(), 0u);
}

// Unknown kinds are not an error: "gravity" falls back to an attraction field and "laser" to a
// directional light. Ids 1 and 2 are free here and are kept.
TEST_F(EffectAssetImport1p7Test, MissingCurveKeysAndUnknownKindsTakeTheFirstChoice) {
    auto asset = read({{"force_fields", Json::array({{{"id", 1}, {"type", "gravity"}, {"size", Json::object()}}})},
                       {"light_sources", Json::array({{{"id", 2}, {"type", "laser"}}})}});
    const auto& field = asset.effect().sceneGraph().at(id_t(1));
    EXPECT_EQ(typeid(field), typeid(AttractionField));
    EXPECT_TRUE(field.scale().keyframes().points().empty()) << "a present object keeps the property's defaults";
    // An empty size object holds no negative value, so the field stays finite.
    EXPECT_FALSE(dynamic_cast<const ForceField&>(field).infinite());
    EXPECT_EQ(typeid(asset.effect().sceneGraph().at(id_t(2))), typeid(DirectionalLightSource));
}

// Each row spoils a document in one respect and expects an exception whose text contains the given
// part. The documents are otherwise valid, so that the refusal has a single cause.
TEST_F(EffectAssetImport1p7Test, RefusesWhatTheLayoutCannotHold) {
    struct Row {
        std::string name;
        Json document;
        std::string message;
    };
    // Builds an array with one emitter. The given keys win over the default, so passing an "id"
    // replaces the 0.
    auto emitter = [](const Json& keys) {
        Json object = {{"id", 0}};
        object.update(keys);
        return Json::array({object});
    };
    // The type names the emitter with id 0 that is put beside it. Without that emitter it would
    // count as unattached, and such types are dropped rather than refused.
    auto withType = [&](const Json& keys) {
        Json type = {{"id", 0}, {"parent_id", 0}};
        type.update(keys);
        return document({{"particle_emitters", emitter(Json::object())}, {"particle_types", Json::array({type})}});
    };
    Json noLights = document(Json::object());
    noLights["effect"].erase("light_sources");
    Json noInputs = document(Json::object());
    noInputs["effect"].erase("inputs");
    Json version9 = document(Json::object());
    version9["version"] = 9;
    // The kind is a known one but the object named after it is absent, which is refused, unlike
    // the unknown kinds that fall back to a default.
    Json noSubObject = document({{"force_fields", Json::array({{{"id", 0}, {"type", "noise_field"}}})}});
    Json manyNodes = document({{"colliders", Json::array()}});
    // The bound is inclusive, so the loop adds one entry more than the limit: 4097 colliders for a
    // limit of 4096.
    for (std::size_t i = 0; i <= maxLegacyNodeCount; ++i) {
        manyNodes["effect"]["colliders"].push_back({{"id", i}});
    }
    Json manyTypes = document({{"particle_types", Json::array()}});
    // Again one past the limit, 1025 types for 1024. None of them has an emitter, so the limit
    // must apply to the entries in the file and not to the types that would remain.
    for (std::size_t i = 0; i <= ParticleTypeCollection::maxFileTypeCount; ++i) {
        manyTypes["effect"]["particle_types"].push_back({{"id", i}});
    }
    // In an emitter parent_id names a particle type, in a type it names an emitter, and the last
    // cycles follow from that. Type 0 sits on emitter 0, which belongs to type 1, and type 1 sits
    // on emitter 1, which belongs to type 0. The id 3000000000 still fits in 32 unsigned bits, so
    // it has to be caught by the limit on ids and not by an overflow. Messages such as "key
    // 'points' not found" use the JSON library's wording and depend on it.
    const Row rows[] = {
        {"current version", version9, "Unsupported effect asset version 9"},
        {"no light array", noLights, "key 'light_sources' not found"},
        {"no inputs", noInputs, "key 'inputs' not found"},
        {"no kind object", noSubObject, "key 'noise_field' not found"},
        {"emitter grid too small", document({{"particle_emitters", emitter({{"grid_size_x", 1}})}}), "grid_size_x"},
        {"emitter grid huge", document({{"particle_emitters", emitter({{"grid_size_y", 2000000000}})}}), "2000000000"},
        {"acceleration grid negative",
         document({{"force_fields",
                    Json::array({{{"id", 0}, {"type", "acceleration_field"}, {"acceleration_field", {{"grid_size_z", -3}}}}})}}),
         "-3"},
        {"acceleration grid huge",
         document({{"force_fields",
                    Json::array({{{"id", 0}, {"type", "acceleration_field"}, {"acceleration_field", {{"grid_size_x", 1e12}}}}})}}),
         "grid_size_x"},
        {"negative layer", withType({{"layer", -1}}), "layer"},
        {"trail segments beyond the limit",
         withType({{"trail_renderer_settings", {{"smoothing_segments", 50000000}}}}), "50000000"},
        {"node id beyond the scene's ids", document({{"particle_emitters", emitter({{"id", 3000000000u}})}}),
         "Scene node id 3000000000 exceeds the largest id"},
        {"type id beyond the collection's ids", withType({{"id", 2000000}}),
         "Particle type id 2000000 exceeds the largest id"},
        {"too many nodes", manyNodes, "more than the limit of 4096"},
        {"too many particle types", manyTypes, "1025 particle types, more than the limit of 1024"},
        {"type that emits itself",
         document({{"particle_emitters", emitter({{"parent_id", 0}})},
                   {"particle_types", Json::array({{{"id", 0}, {"parent_id", 0}}})}}),
         "Particle type 0 is emitted by its own emitter"},
        {"two types that emit each other",
         document({{"particle_emitters", Json::array({{{"id", 0}, {"parent_id", 1}}, {{"id", 1}, {"parent_id", 0}}})},
                   {"particle_types", Json::array({{{"id", 0}, {"parent_id", 0}}, {{"id", 1}, {"parent_id", 1}}})}}),
         "is its own ancestor"},
        {"curve without points", document({{"particle_emitters", emitter({{"spread", {{"curve", Json::object()}}}})}}),
         "key 'points' not found"},
        {"array of the wrong kind", document({{"colliders", Json::object()}}), "type must be array, but is object"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string message = test::errorMessageOf([&] { loadEffectAsset1p7(row.document.dump()); });
        // Only a part of the message is compared, so text around it may change. The full message
        // is printed on failure, since the row's name alone would not show what was reported
        // instead.
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

}
}
