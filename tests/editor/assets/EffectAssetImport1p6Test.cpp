/*
 * Checks the import of version 7 project documents into today's EffectAsset. One group of tests
 * compares a hand-written scene, imported once for the suite, value by value with what the new
 * model should hold. The others build small JSON documents around a single feature, pass them
 * through the importer as text and check the result or the error message. Node and type ids link
 * the checks: an emitter lists the types it emits, and a type's parent follows from the emitter it
 * belongs to.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/assets/EffectAssetImport1p6.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/ParticleEmitter.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::assets {
namespace {

using namespace emberlume;
using emberlume::id_t;
using Json = nlohmann::ordered_json;
using Point3 = Curve<glm::dvec3>::Point;

// Keeps the imported scene shared by the tests and offers builders for documents that differ from
// a minimal valid one in a few members.
class EffectAssetImport1p6Test : public testing::Test {
protected:
    // The data file is read once for the whole suite: a read builds hundreds of curves.
    static void SetUpTestSuite() {
        // The catalogues are loaded before the scene, because reading it builds shader graphs and
        // image effects from their node and effect types.
        test::loadEffectCatalogues();
        scene = new EffectAsset(loadEffectAsset1p6(emberlume::test::readTestDataFile("legacy/effect_1p6_scene.emfx")));
    }
    static void TearDownTestSuite() { delete scene; }

    // A version 7 document: resources at the root, the effect and settings in "project".
    static Json document(const Json& projectMembers, const Json& effectMembers) {
        // The importer looks these arrays up by key and refuses a document without "colliders", so
        // a minimal document has to carry them even when they are empty.
        Json effect = {{"particle_emitters", Json::array()},
                       {"particle_types", Json::array()},
                       {"force_fields", Json::array()},
                       {"colliders", Json::array()}};
        // A member given by the test replaces the empty array of that name as a whole; update does
        // not merge nested values here.
        effect.update(effectMembers);
        Json project = {{"version", 7}};
        // Applied after the version is set, so a test can override it, as the one for version 8
        // does.
        project.update(projectMembers);
        // Set last, so the effect built above wins over an "effect" member in projectMembers.
        project["effect"] = effect;
        return {{"resources", Json::object()}, {"project", project}};
    }

    // Goes through dump so that the importer parses text, as it does with the contents of a real
    // file.
    static EffectAsset read(const Json& projectMembers, const Json& effectMembers) {
        return loadEffectAsset1p6(document(projectMembers, effectMembers).dump());
    }

    // The cast to a reference throws std::bad_cast when the node has another kind, so a wrongly
    // imported node fails the test instead of being read as something else.
    template <typename T>
    static const T& nodeAs(const EffectAsset& asset, unsigned int id) {
        return dynamic_cast<const T&>(asset.effect().sceneGraph().at(id_t(id)));
    }

    // The arrays are spelled out with Json::array because nlohmann's brace syntax turns a list of
    // string-keyed pairs into an object. The input has null for id and node, so it is connected to
    // nothing.
    static Json imageNode(const std::string& resourceId) {
        return {{"type", "shader_node_texture_image"},
                {"inputs", Json::array({{{"id", nullptr}, {"node", nullptr}, {"slot", 0}}})},
                {"parameters", Json::array({{{"type", "resource_image"}, {"value", resourceId}}})}};
    }

    static inline const EffectAsset* scene = nullptr;
};

// --- The hand-written file ---

TEST_F(EffectAssetImport1p6Test, SceneHasLineCollidersAndTwoFieldKindsEvenIn3d) {
    const auto& asset = *scene;
    EXPECT_TRUE(asset.effect().is3d());
    struct Row {
        unsigned int id;
        std::string name;
        const std::type_info& kind;
    };
    const Row rows[] = {
        {0, "Root", typeid(GroupNode)},        {1, "Fountain", typeid(ParticleEmitter)},
        {2, "Burst", typeid(ParticleEmitter)}, {3, "Magnet", typeid(AttractionField)},
        {4, "Gust", typeid(AccelerationField)}, {5, "Wall", typeid(LineCollider)},
    };
    // The count is checked first, so a node beyond the six listed ones fails the test although the
    // loop would not visit it.
    ASSERT_EQ(asset.effect().sceneGraph().count(), std::size(rows));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Node& node = asset.effect().sceneGraph().at(id_t(row.id));
        EXPECT_EQ(node.name(), row.name);
        // Applied to a reference to a polymorphic object, typeid gives the exact dynamic type; a
        // class derived from the expected one would not pass.
        EXPECT_EQ(typeid(node), row.kind);
        // Node 0 is the root and has an empty parent id; the other five hang directly below it.
        EXPECT_EQ(node.parentId(), row.id == 0 ? id_t() : id_t(0));
    }
    EXPECT_TRUE(asset.effect().inputs().empty());
    EXPECT_TRUE(asset.effect().triggers().empty());
}

TEST_F(EffectAssetImport1p6Test, EmittersReadBareCurvesAndUnrotateByTheRotationCache) {
    const auto& fountain = nodeAs<ParticleEmitter>(*scene, 1);
    EXPECT_DOUBLE_EQ(fountain.duration(), 3.0);
    EXPECT_FALSE(fountain.repeat());
    // Comparing the keyframes and not a sampled value also shows that a single point at position 0
    // was made.
    EXPECT_EQ(fountain.position().keyframes().points(), (std::vector<Point3>{{0.0, {0.0, 1.0, 0.0}}}));
    EXPECT_EQ(fountain.shape(), ParticleEmitter::Shape::cylinder);
    EXPECT_EQ(fountain.path().points().at(1).value, glm::dvec3(2.0, 0.0, 0.0)) << "plain numbers read as (n, 0, 0)";
    EXPECT_EQ(fountain.scale().at(0.5), glm::dvec3(2.0, 1.0, 1.0));
    EXPECT_EQ(fountain.distribution(), ParticleEmitter::Distribution::center);
    EXPECT_EQ(fountain.emissionMode(), ParticleEmitter::EmissionMode::burst_start);
    EXPECT_EQ(glm::uvec3(fountain.gridSizeX(), fountain.gridSizeY(), fountain.gridSizeZ()), glm::uvec3(5, 5, 5));
    EXPECT_DOUBLE_EQ(fountain.spread().at(0.5), 20.0);
    // The orientation turns from 0 to 90 degrees; the keyframe before the start takes the
    // first cache sample (0), the one after the end the last (90). The points stay where
    // they were written, sorted; the spline offsets are reset.
    const auto& direction = fountain.direction().keyframes();
    // The positions -0.5 and 1.7 lie outside the range from 0 to 1 and must come through without
    // being clamped to it.
    ASSERT_EQ(direction.points().size(), 2u);
    EXPECT_DOUBLE_EQ(direction.points()[0].position, -0.5);
    EXPECT_NEAR(direction.points()[0].value.x, 30.0, 1e-9);
    EXPECT_DOUBLE_EQ(direction.points()[1].position, 1.7);
    EXPECT_NEAR(direction.points()[1].value.x, 30.0, 1e-9);
    EXPECT_EQ(direction.interpolation(), CurveInterpolation::spline);
    // Two points carry two offsets each, hence four zero vectors.
    EXPECT_EQ(direction.controlPoints(), std::vector<glm::dvec3>(4, glm::dvec3(0.0)));

    const auto& burst = nodeAs<ParticleEmitter>(*scene, 2);
    EXPECT_FALSE(burst.primary());
    EXPECT_EQ(burst.direction().at(0.5), glm::dvec3(90.0, 0.0, 0.0)) << "outwards directions stay";
    // Type 3 is Glint; this entry is what later gives Glint a particle type as its parent.
    EXPECT_EQ(burst.particleTypes(), (std::vector<id_t>{3}));
}

TEST_F(EffectAssetImport1p6Test, ForceFieldsAndCollidersReadTheirKeys) {
    const auto& magnet = nodeAs<AttractionField>(*scene, 3);
    EXPECT_TRUE(magnet.infinite());
    EXPECT_EQ(magnet.scale().at(0.5), glm::dvec3(1.0));
    EXPECT_EQ(magnet.exclusionSet(), (std::set<id_t>{3}));
    EXPECT_DOUBLE_EQ(magnet.strength().at(0.5), 5.0);
    EXPECT_EQ(magnet.position().at(0.5), glm::dvec3(1.0, 0.0, 0.0));

    const auto& gust = nodeAs<AccelerationField>(*scene, 4);
    EXPECT_FALSE(gust.infinite());
    EXPECT_EQ(gust.scale().at(0.0), glm::dvec3(1.0, 2.0, 1.0));
    EXPECT_NEAR(gust.accelerationDirection().keyframes().points().at(0).value.y, -60.0, 1e-9);
    // The single keyframe sits at 0.5, a position that sampling the curve would not reveal, so the
    // points themselves are compared.
    EXPECT_EQ(gust.accelerationDirectionVariance().keyframes().points(),
              (std::vector<Curve<double>::Point>{{0.5, 0.25}}));
    EXPECT_DOUBLE_EQ(gust.accelerationStrengthVariance().at(0.5), 0.5);
    EXPECT_EQ(gust.accelerationGridSizeY(), 2);
    // The grid has two cells, so the direction list and the strength list hold two entries each
    // and match by index.
    EXPECT_EQ(gust.accelerationDirectionGrid(), (std::vector<glm::dvec3>{{0.0, 1.0, 0.0}, {0.0, 0.0, 0.0}}));
    EXPECT_EQ(gust.accelerationStrengthGrid(), (std::vector<double>{3.0, 4.0}));

    const auto& wall = nodeAs<LineCollider>(*scene, 5);
    EXPECT_EQ(wall.points(), (std::vector<glm::dvec3>{{0.0, 0.0, 0.0}, {0.0, 2.0, 0.0}}));
    EXPECT_EQ(wall.position().at(0.5), glm::dvec3(3.0, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(wall.bounce().at(0.5), 0.4);
    EXPECT_DOUBLE_EQ(wall.friction().at(0.5), 0.2);
    // Compared with a freshly built collider instead of a literal, so the test keeps holding if
    // that default changes.
    EXPECT_EQ(wall.killOnContact().baseValue(), LineCollider().killOnContact().baseValue());
}

TEST_F(EffectAssetImport1p6Test, ParticleTypeReadsCurvesValuesAndRendererKeys) {
    const auto& types = scene->effect().particleTypes();
    ASSERT_EQ(types.count(), 3u) << "the type whose emitter does not exist is dropped";
    const auto& smoke = types.at(id_t(1));
    EXPECT_EQ(smoke.name(), "Smoke");
    EXPECT_EQ(smoke.motionPath().at(1.0), glm::dvec3(0.0, 2.0, 0.0));
    // Sampling in the middle is enough for a curve expected to give one value there; variances
    // further down are compared through baseValue instead.
    EXPECT_DOUBLE_EQ(smoke.count().at(0.5), 25.0);
    EXPECT_DOUBLE_EQ(smoke.lifespan().at(0.5), 3.0);
    EXPECT_DOUBLE_EQ(smoke.lifespanVariance().baseValue(), 0.2);
    EXPECT_TRUE(smoke.positionRelative());
    EXPECT_DOUBLE_EQ(smoke.motionPathForce().result(), 0.4);
    EXPECT_DOUBLE_EQ(smoke.initialVelocity().at(0.5), 1.5);
    EXPECT_DOUBLE_EQ(smoke.velocityVariance().baseValue(), 0.3);
    EXPECT_DOUBLE_EQ(smoke.acceleration().at(0.5), -0.5);
    EXPECT_DOUBLE_EQ(smoke.radialAcceleration().at(0.5), 0.25);
    EXPECT_EQ(smoke.rotationMode(), RotationMode::velocity);
    EXPECT_EQ(smoke.alignmentMode(), AlignmentMode::motion);
    // A plain number in a vector curve becomes the x component, so 30 reads as (30, 0, 0); the
    // rotation variances below have the same form.
    EXPECT_EQ(smoke.initialRotation().keyframes().points().at(1).value, glm::dvec3(30.0, 0.0, 0.0));
    EXPECT_EQ(smoke.rotation().at(0.5), glm::dvec3(5.0, 0.0, 0.0));
    EXPECT_EQ(smoke.rotationVariance().baseValue(), glm::dvec3(10.0, 0.0, 0.0));
    EXPECT_EQ(smoke.angularVelocityVariance().baseValue(), glm::dvec3(2.0, 0.0, 0.0));
    EXPECT_EQ(smoke.pivot().result(), glm::dvec3(0.0, 0.5, 0.0));
    EXPECT_DOUBLE_EQ(smoke.weight().at(0.5), 0.5);
    EXPECT_DOUBLE_EQ(smoke.bounce().at(0.5), 0.6);
    EXPECT_DOUBLE_EQ(smoke.friction().at(0.5), 0.7);
    EXPECT_FALSE(smoke.visible());
    EXPECT_EQ(smoke.layer(), 2u);
    EXPECT_DOUBLE_EQ(smoke.initialSize().at(0.5), 0.3);
    EXPECT_EQ(smoke.size().at(1.0), glm::dvec3(3.0));
    EXPECT_DOUBLE_EQ(smoke.sizeVariance().baseValue(), 0.15);
    EXPECT_EQ(smoke.color().keyframes().interpolation(), CurveInterpolation::none);
    EXPECT_EQ(smoke.colorVariance().baseValue(), glm::dvec4(0.1, 0.0, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(smoke.initialOpacity().at(0.5), 0.8);
    EXPECT_DOUBLE_EQ(smoke.opacity().at(1.0), 0.0);
    EXPECT_DOUBLE_EQ(smoke.opacityVariance().baseValue(), 0.1);
    EXPECT_EQ(smoke.renderer(), ParticleRendererType::trail);
    // The sprite settings are filled in even though this type renders as a trail, so both groups
    // of settings must be read whatever the renderer is.
    EXPECT_EQ(smoke.spriteRendererSettings().sortCriterion, ParticleSortCriterion::distance);
    const auto& trail = smoke.trailRendererSettings();
    EXPECT_EQ(trail.smoothingMethod, ParticleTrailRendererSettings::SmoothingMethod::spline);
    EXPECT_EQ(trail.smoothingSegments, 16u);
    EXPECT_EQ(trail.textureRotation, ParticleTrailRendererSettings::TextureRotation::right);
    EXPECT_DOUBLE_EQ(trail.textureUVFactor, 0.5);
    // Keys 1.6 did not have keep the type's defaults.
    EXPECT_EQ(smoke.inheritedVelocity().keyframes(), ParticleType().inheritedVelocity().keyframes());
    EXPECT_EQ(smoke.stretch().keyframes(), ParticleType().stretch().keyframes());

    const auto& spark = types.at(id_t(2));
    EXPECT_EQ(spark.renderer(), ParticleRendererType::mesh);
    EXPECT_EQ(spark.alignmentMode(), AlignmentMode::emitter);
    // The whole settings object is compared, so a segment count of 0 must leave the other trail
    // settings at their defaults too.
    EXPECT_EQ(spark.trailRendererSettings(), ParticleTrailRendererSettings()) << "0 segments leave the smoothing";
    EXPECT_TRUE(spark.count().keyframes().points().empty()) << "a missing curve has no keyframes";
    // A curve without keyframes still evaluates, and gives 0.
    EXPECT_EQ(spark.count().at(0.5), 0.0);
    // No material was converted for Spark, which agrees with the two materials counted in the
    // material test.
    EXPECT_EQ(spark.materialInstance(), MaterialInstance());

    const auto& glint = types.at(id_t(3));
    EXPECT_EQ(glint.parentId(), id_t(2)) << "emitted by the particles of Spark through Burst";
    EXPECT_EQ(glint.alignmentMode(), AlignmentMode::none);
    EXPECT_EQ(glint.spriteRendererSettings().sortCriterion, ParticleSortCriterion::none);
    // Smoke is not emitted by other particles, so its parent id stays empty.
    EXPECT_EQ(types.at(id_t(1)).parentId(), id_t());
}

TEST_F(EffectAssetImport1p6Test, ShaderBecomesAMaterialNamedAfterTheType) {
    const auto& materials = scene->effect().resources().materials();
    // The converted material is added beside the one from the document's own resources and must
    // not replace it.
    ASSERT_EQ(materials.size(), 2u) << "the material of the root's resources and the converted one";
    EXPECT_EQ(materials.at("kept_material").lightingMode(), LightingMode::lit);
    const auto& material = materials.at("Smoke-Material");
    EXPECT_EQ(material.name(), "Smoke-Material");
    EXPECT_EQ(material.blendMode(), BlendMode::additive);
    EXPECT_EQ(material.lightingMode(), LightingMode::unlit);
    const auto& graph = material.shaderGraph();
    // The graph refers to an image by its resource id, so "ramp" must also be a key among the
    // imported images, as the last check of this test confirms.
    EXPECT_EQ(graph.node(id_t(1)).parameters().at(0).valueResourceId(), "ramp");
    EXPECT_EQ(graph.node(id_t(6)).parameters().at(0).valueResourceId(), "");
    EXPECT_EQ(graph.node(id_t(7)).parameters().at(0).valueResourceId(), "ramp");
    const auto& instance = scene->effect().particleTypes().at(id_t(1)).materialInstance();
    EXPECT_FALSE(instance.builtInMaterial());
    EXPECT_EQ(instance.materialId(), "Smoke-Material");
    // The parameter is keyed by the id of its shader node, here 3. The lookup and the size
    // together show that no other node was exposed.
    ASSERT_EQ(instance.materialParameters().count(id_t(3)), 1u) << "one value per exposed parameter";
    EXPECT_EQ(instance.materialParameters().size(), 1u);
    EXPECT_EQ(scene->effect().resources().images().count("ramp"), 1u);
}

TEST_F(EffectAssetImport1p6Test, SettingsLoseHdrAndATranslucentBackground) {
    const auto& asset = *scene;
    EXPECT_EQ(asset.cameraSettings().position, glm::dvec3(0.0, 1.0, 4.0));
    EXPECT_DOUBLE_EQ(asset.cameraSettings().zoom, 2.0);
    EXPECT_DOUBLE_EQ(asset.cameraSettings().fieldOfView, 50.0);
    EXPECT_DOUBLE_EQ(asset.cameraSettings().pitch, 10.0);
    EXPECT_DOUBLE_EQ(asset.cameraSettings().yaw, -20.0);
    EXPECT_DOUBLE_EQ(asset.cameraSettings().roll, 3.0);
    EXPECT_EQ(asset.imageEffectSettings().effects.size(), 1u);
    // The old layout has one background colour for the project, so the render and the preview
    // settings must end up with the same values.
    for (const auto* settings : {&asset.renderSettings(), &asset.previewSettings()}) {
        EXPECT_FALSE(settings->hdrEnabled);
        EXPECT_FALSE(settings->backgroundEnabled);
        EXPECT_EQ(settings->backgroundColor, glm::dvec4(0.2, 0.3, 0.4, 1.0));
    }
    // The frame widths differ, which shows that the two groups of settings are read separately and
    // not copied from one another.
    EXPECT_EQ(asset.renderSettings().frameWidth, 640u);
    EXPECT_EQ(asset.previewSettings().frameWidth, 64u);

    struct Row {
        std::string name;
        double alpha;
        bool background;
    };
    // The threshold is an alpha of 0.5, inclusive: 0.49 switches the background off, 0.5 leaves it
    // on.
    const Row rows[] = {{"just translucent", 0.49, false}, {"half opaque", 0.5, true}, {"opaque", 1.0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both settings ask for a background, so the alpha alone decides the outcome. The colour
        // leaves out y and z to show what missing components become.
        auto asset = read({{"render_settings", {{"background_enabled", true}}},
                           {"preview_settings", {{"background_enabled", true}}},
                           {"background_color", {{"x", 0.5}, {"w", row.alpha}}}},
                          Json::object());
        EXPECT_EQ(asset.renderSettings().backgroundEnabled, row.background);
        EXPECT_EQ(asset.previewSettings().backgroundEnabled, row.background);
        // Missing components read as 0, and the alpha becomes 1 whichever way the threshold went:
        // (0.5, 0, 0, 0.49) turns into (0.5, 0, 0, 1).
        EXPECT_EQ(asset.renderSettings().backgroundColor, glm::dvec4(0.5, 0.0, 0.0, 1.0));
    }
}

TEST_F(EffectAssetImport1p6Test, TypesOfOneNameShareTheLaterMaterial) {
    // Shader nodes are stored as pairs of id and node, so each entry is itself an array of two
    // elements.
    Json first = {{"id", 0}, {"parent_id", 0}, {"name", "Smoke"},
                  {"shader", {{"nodes", Json::array({Json::array({1, imageNode("a@x.png")})})}}}};
    // It differs from the first type in blend mode and image, so the checks can tell whose shader
    // ended up in the shared material.
    Json second = {{"id", 1}, {"parent_id", 0}, {"name", "Smoke"}, {"blend_mode", "subtractive"},
                   {"shader", {{"nodes", Json::array({Json::array({1, imageNode("b")})})}}}};
    // Both types name emitter 0 as their parent, so it has to exist; a type without its emitter
    // would be dropped.
    auto asset = read(Json::object(), {{"particle_emitters", Json::array({{{"id", 0}}})},
                                       {"particle_types", Json::array({first, second})}});
    const auto& materials = asset.effect().resources().materials();
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials.at("Smoke-Material").blendMode(), BlendMode::subtractive);
    EXPECT_EQ(materials.at("Smoke-Material").shaderGraph().node(id_t(1)).parameters().at(0).valueResourceId(), "b");
    // The first type also points to the shared material, although its own shader was replaced.
    for (const auto& type : asset.effect().particleTypes()) {
        EXPECT_EQ(type.materialInstance().materialId(), "Smoke-Material");
    }
}

// Each row pairs a document with a part of the error it must cause. Texts such as "key 'points'
// not found" or "cannot use at() with number" come from nlohmann's exceptions and depend on its
// wording.
TEST_F(EffectAssetImport1p6Test, RefusesWhatTheLayoutCannotHold) {
    struct Row {
        std::string name;
        Json document;
        std::string message;
    };
    // Adds emitter 0 as the parent, so the type is kept and its faulty key is really read.
    auto withType = [&](const Json& keys) {
        Json type = {{"id", 0}, {"parent_id", 0}};
        type.update(keys);
        return document(Json::object(),
                        {{"particle_emitters", Json::array({{{"id", 0}}})}, {"particle_types", Json::array({type})}});
    };
    auto withField = [&](const Json& keys) {
        Json field = {{"id", 0}, {"type", "area"}};
        field.update(keys);
        return document(Json::object(), {{"force_fields", Json::array({field})}});
    };
    // The version is changed as well, so the expected message shows that the missing resources are
    // what gets reported.
    Json noResources = document(Json::object(), Json::object());
    noResources.erase("resources");
    noResources["project"]["version"] = 3;
    Json version8 = document({{"version", 8}}, Json::object());
    // The builder writes the four arrays itself, so a missing one can be had only by erasing it
    // afterwards.
    Json noColliders = document(Json::object(), Json::object());
    noColliders["project"]["effect"].erase("colliders");
    Json manyTypes = document(Json::object(), {{"particle_types", Json::array()}});
    // Running up to and including the limit makes 1025 types, one too many. They have no emitter,
    // so the message also shows that they are counted before such types are dropped.
    for (std::size_t i = 0; i <= ParticleTypeCollection::maxFileTypeCount; ++i) {
        manyTypes["project"]["effect"]["particle_types"].push_back({{"id", i}});
    }
    Json manyNodes = document(Json::object(), {{"colliders", Json::array()}});
    // Makes 4097 colliders with ids from 0 to 4096. The expected message names 4097 nodes, so no
    // additional root is counted.
    for (std::size_t i = 0; i < 4097; ++i) {
        manyNodes["project"]["effect"]["colliders"].push_back({{"id", i}});
    }
    // The values lie just or far outside their ranges: 1u << 21 is 2097152 against a largest id of
    // 1048575, and 5000000000 does not fit into 32 bits, which end at 4294967295. Where a message
    // is only a key or a number, the check leaves the rest of the wording open.
    const Row rows[] = {
        {"too many particle types", manyTypes, "1025 particle types, more than the limit of 1024"},
        {"too many nodes", manyNodes, "4097 scene nodes, more than the limit of 4096"},
        {"node id beyond the scene's ids", document(Json::object(), {{"colliders", Json::array({{{"id", 1u << 21}}})}}),
         "Scene node id 2097152 exceeds the largest id 1048575"},
        {"no resources before the version", noResources, "key 'resources' not found"},
        {"later version", version8, "Unsupported project version 8"},
        {"no collider array", noColliders, "key 'colliders' not found"},
        {"texture rotation beyond right", withType({{"trail_renderer_settings", {{"texture_rotation", 4}}}}),
         "texture_rotation"},
        {"negative trail segments", withType({{"trail_renderer_settings", {{"num_trail_segments", -16}}}}), "-16"},
        {"trail segments beyond the limit", withType({{"trail_renderer_settings", {{"num_trail_segments", 1e9}}}}),
         "num_trail_segments"},
        {"layer beyond 32 bits", withType({{"layer", 5000000000}}), "5000000000"},
        {"acceleration grid of zero", withField({{"grid_size_x", 0}}), "grid_size_x"},
        {"acceleration grid huge", withField({{"grid_size_y", 100000}}), "100000"},
        {"curve without points", withType({{"lifespan", Json::object()}}), "key 'points' not found"},
        {"curve that is no object", withType({{"lifespan", 3.0}}), "cannot use at() with number"},
        {"shader of the wrong kind", withType({{"shader", Json::array()}}), "cannot use at() with array"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // If the import raised no error, the message would lack the expected text, so a document
        // that is accepted by mistake fails its row.
        std::string message = test::errorMessageOf([&] { loadEffectAsset1p6(row.document.dump()); });
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
    }
}

}
}
