/*
 * Draws sprite particles into an offscreen scene and compares pixels, render state and device
 * calls with values worked out by hand. Most tests are tables: a row sets up the scene or the
 * options, particleCollection turns plain particle descriptions into renderer input, and
 * scene.draw leaves an image that colorAt and coveredPixels then query. Sample points are given in
 * world units and mapped through the scene's camera, so a check holds only for the camera of that
 * scene. The buffer reuse test is the exception to independent rows: it feeds one renderer a
 * sequence of particle counts, and their order matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/editor/rendering/ParticleRenderScene.h"
#include "editor/rendering/ParticleSpriteRenderer.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/CountingGraphicsDevice.h"

using namespace emberlume::test;
using emberlume::ParticleSortCriterion;
using lumeditor::rendering::ParticleRenderer;
using lumeditor::rendering::ParticleSpriteRenderer;

namespace {

struct PixelCheck {
    std::string what;
    // World position, not a pixel: colorAt finds the pixel it falls on through the camera.
    glm::dvec3 world;
    glm::u8vec4 expected;
};

// Expects an image already drawn into the scene. Colours are compared exactly, so the points have
// to lie clear of the sprite edges, where a pixel could go either way.
void expectPixels(const ParticleRenderScene& scene, const std::vector<PixelCheck>& checks) {
    for (const auto& check : checks) {
        SCOPED_TRACE(check.what);
        const glm::u8vec4 actual = scene.colorAt(check.world);
        EXPECT_EQ(glm::ivec4(actual), glm::ivec4(check.expected));
    }
}

}

TEST(ParticleSpriteRenderer, SpritesLandWhereTheCameraSays) {
    struct Row {
        std::string name;
        bool is3d;
        glm::dvec3 cameraPosition;
        std::vector<TestParticle> particles;
        std::vector<PixelCheck> checks;
    };
    // Points sit just inside and just outside each edge. Red is 0.4 wide around x = -0.5, so it
    // ends at -0.3: -0.33 is red and -0.26 is empty. The turned green sprite covers x 0.4 to 0.6
    // and y -0.7 to -0.1, so (0.5, -0.15) is green and (0.66, -0.4) is empty. In 3d the far sprite
    // spans x 0.2 to 1.0 at z = -2, which puts 0.95 inside and 1.05 outside.
    const std::vector<Row> rows{
        {"2d",
         false,
         {0.0, 0.0, 1.0},
         {{1, {-0.5, 0.5, 0}, glm::dvec3(0.4), {}, {1, 0, 0, 1}},
          // 0.6 wide and 0.2 high, turned a quarter: 0.2 wide and 0.6 high.
          {2, {0.5, -0.4, 0}, {0.6, 0.2, 1.0}, {90, 0, 0}, {0, 1, 0, 1}},
          {3, {0.2, 0.5, 0}, glm::dvec3(0.2), {}, {0, 0, 1, 1}}},
         {{"red centre", {-0.5, 0.5, 0}, red},
          {"red inside its corner", {-0.33, 0.33, 0}, red},
          {"just outside red", {-0.26, 0.5, 0}, empty},
          {"green stretched up after the turn", {0.5, -0.15, 0}, green},
          {"green narrow after the turn", {0.66, -0.4, 0}, empty},
          {"blue centre", {0.2, 0.5, 0}, blue},
          {"background middle", {0, 0, 0}, empty},
          {"background corner", {0.9, 0.9, 0}, empty}}},
        {"3d from the side",
         true,
         {0.0, 0.0, 3.0},
         {{1, {-0.6, 0.4, 0}, glm::dvec3(0.4), {}, {1, 0, 0, 1}},
          {2, {0.6, -0.4, -2.0}, glm::dvec3(0.8), {}, {0, 1, 0, 1}}},
         {{"red centre", {-0.6, 0.4, 0}, red},
          {"red edge inside", {-0.42, 0.4, 0}, red},
          {"red edge outside", {-0.37, 0.4, 0}, empty},
          {"far green centre", {0.6, -0.4, -2.0}, green},
          {"far green inside", {0.95, -0.4, -2.0}, green},
          {"far green outside", {1.05, -0.4, -2.0}, empty},
          {"background", {0, 0, 0}, empty}}},
    };
    // The other tests here pass nullptr for the pool, so this is the one that runs the renderer
    // with worker threads.
    auto pool = std::make_shared<emberlume::ThreadPool>(2);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleRenderScene scene(row.is3d, row.cameraPosition);
        ParticleSpriteRenderer renderer(*scene.gl.device, scene.resources, pool);
        const auto particles = particleCollection(row.particles);
        scene.draw(renderer, particles, "sprites-" + row.name);
        expectPixels(scene, row.checks);
    }
}

TEST(ParticleSpriteRenderer, SortOrderDecidesWhichOverlappingSpriteShows) {
    struct Row {
        std::string name;
        bool is3d;
        ParticleSortCriterion criterion;
        glm::u8vec4 expected;
    };
    // Stored order: the newer red particle (id 5, nearer the camera) first, the older green one
    // (id 3, farther) second. Blended sprites write no depth, so the last one drawn shows.
    const std::vector<Row> rows{
        {"2d unsorted: stored order", false, ParticleSortCriterion::none, green},
        {"2d by age: newest on top", false, ParticleSortCriterion::age, red},
        {"3d unsorted: stored order", true, ParticleSortCriterion::none, green},
        {"3d by distance: nearest on top", true, ParticleSortCriterion::distance, red},
    };
    // One scene per dimension, reused by the rows. Each row sets its own criterion and builds a
    // new renderer, so no sort order carries over.
    ParticleRenderScene scenes[2] = {ParticleRenderScene(false, {0.0, 0.0, 3.0}),
                                     ParticleRenderScene(true, {0.0, 0.0, 3.0})};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleRenderScene& scene = scenes[row.is3d ? 1 : 0];
        scene.particleType().spriteRendererSettings().sortCriterion = row.criterion;
        ParticleSpriteRenderer renderer(*scene.gl.device, scene.resources, nullptr);
        // With the camera at z = 3, red is 3 away and green 3.5. In 2d both lie in one plane, so
        // only stored order or age can separate them.
        const double farZ = row.is3d ? -0.5 : 0.0;
        const auto particles = particleCollection(
            {{5, {0, 0, 0}, glm::dvec3(0.5), {}, {1, 0, 0, 1}}, {3, {0, 0, farZ}, glm::dvec3(0.5), {}, {0, 1, 0, 1}}});
        scene.draw(renderer, particles, "sprite-order");
        // Both sprites are opaque and cover the origin, so the colour there names the one drawn
        // last.
        EXPECT_EQ(glm::ivec4(scene.colorAt({0, 0, 0})), glm::ivec4(row.expected));
    }
}

TEST(ParticleSpriteRenderer, BlendModesAndWireframe) {
    struct Row {
        std::string name;
        emberlume::BlendMode blendMode;
        bool wireframe;
        glm::u8vec4 centre;
    };
    // Two half-transparent sprites on one spot, red then blue, over a cleared (0, 0, 0, 0) target.
    const std::vector<Row> rows{
        {"normal: blue over red", emberlume::BlendMode::normal, false, {64, 0, 128, 191}},
        {"additive: both", emberlume::BlendMode::additive, false, {128, 0, 128, 191}},
        {"off: last one written", emberlume::BlendMode::off, false, {0, 0, 128, 128}},
        {"wireframe: the inside stays empty", emberlume::BlendMode::normal, true, {0, 0, 0, 0}},
    };
    // Scene and renderer are shared by the rows: blending and wireframe arrive as options of each
    // draw, so changing them needs no new renderer.
    ParticleRenderScene scene(false);
    ParticleSpriteRenderer renderer(*scene.gl.device, scene.resources, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Colour reaches the blender already multiplied by alpha, as the row without blending
        // shows: blue at alpha 0.5 is stored as 128, 128. Normal then gives red 0.5 x 0.5 = 0.25,
        // or 64, and alpha 0.5 + 0.5 x 0.5 = 0.75, or 191. Additive keeps the full red of 128,
        // while its alpha still comes to 191.
        const auto particles = particleCollection(
            {{1, {0.1, 0.1, 0}, glm::dvec3(1.0), {}, {1, 0, 0, 0.5}}, {2, {0.1, 0.1, 0}, glm::dvec3(1.0), {}, {0, 0, 1, 0.5}}});
        ParticleRenderer::RenderOptions options;
        options.blendMode = row.blendMode;
        options.wireframe = row.wireframe;
        scene.draw(renderer, particles, "sprite-blend", options);
        // The sprites span -0.4 to 0.6 on both axes. Sampling at 0.3 stays away from their centre,
        // where the two diagonals cross: in wireframe the edge shared by the two triangles is
        // drawn through it.
        const glm::ivec4 centre(scene.colorAt({0.3, 0.3, 0}));
        for (int c = 0; c < 4; ++c) {
            // Half of 255 is not a whole number, and two blended layers round twice, so a
            // difference of 2 is accepted.
            EXPECT_NEAR(centre[c], row.centre[c], 2) << "component " << c;
        }
        if (row.wireframe) {
            // The empty centre alone would also pass if nothing had been drawn. Some pixels must
            // be covered, but far fewer than by filled sprites.
            EXPECT_GT(scene.coveredPixels(), 0u);
            EXPECT_LT(scene.coveredPixels(), 200u);
        }
    }
}

TEST(ParticleSpriteRenderer, RenderStateFollowsTheOptions) {
    using namespace lumeditor::graphics;
    struct Row {
        std::string name;
        emberlume::BlendMode blendMode;
        bool effect3d;
        bool cull;
        RenderState expected;
    };
    // Builds the complete expected state, because the comparison below is bytewise: a field left
    // unset, reserved included, could make equal states differ. The source factors and the alpha
    // destination follow from blend alone, so rows pass just the values that vary.
    auto state = [](int blend, int equation, int dst, int depthTest, int depthMask, int cull, int cullFace) {
        RenderState s;
        s.depthTest = depthTest;
        s.depthMask = depthMask;
        s.depthFunction = -1;
        s.reserved = 0;
        s.blend = blend;
        s.blendEquationRgb = s.blendEquationAlpha = equation;
        s.blendSrcRgb = blend == 1 ? 1 : -1;
        s.blendDstRgb = dst;
        s.blendSrcAlpha = blend == 1 ? 1 : -1;
        s.blendDstAlpha = blend == 1 ? 7 : -1;
        s.cull = cull;
        s.cullFace = cullFace;
        s.polygonMode = 2;
        return s;
    };
    // Two rules run through the rows: the depth test follows effect3d, and depth is written only
    // when blending is off. So additive in 3d tests depth without writing it, and an unknown mode
    // in 2d writes it without testing.
    const std::vector<Row> rows{
        {"off in 3d writes depth", emberlume::BlendMode::off, true, false, state(0, -1, -1, 1, 1, 0, -1)},
        {"normal in 2d", emberlume::BlendMode::normal, false, false, state(1, 0, 7, 0, 0, 0, -1)},
        {"additive: one, one", emberlume::BlendMode::additive, true, false, state(1, 0, 1, 1, 0, 0, -1)},
        {"subtractive reverses", emberlume::BlendMode::subtractive, false, false, state(1, 2, 7, 0, 0, 0, -1)},
        {"meshes cull back faces", emberlume::BlendMode::normal, false, true, state(1, 0, 7, 0, 0, 1, 1)},
        {"a damaged blend mode draws opaque", static_cast<emberlume::BlendMode>(9), false, false,
         state(0, -1, -1, 0, 1, 0, -1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleRenderer::RenderOptions options;
        options.blendMode = row.blendMode;
        options.effect3d = row.effect3d;
        // A static function of the options and the cull flag, so this test needs neither a scene
        // nor a device.
        const RenderState actual = ParticleRenderer::renderState(options, row.cull);
        EXPECT_EQ(std::memcmp(&actual, &row.expected, sizeof(RenderState)), 0);
    }
}

TEST(ParticleSpriteRenderer, MeshAppearsWithTheFirstParticlesAndBuffersAreReused) {
    ParticleRenderScene scene(false);
    CountingGraphicsDevice counting(*scene.gl.device);
    ParticleSpriteRenderer renderer(counting, scene.resources, nullptr);
    std::vector<TestParticle> many;
    for (std::uint32_t i = 0; i < 500; ++i) {
        // Ids count up from 0 and x runs from -0.5 to 0.498, so any leading part of the list is
        // visible in the frame.
        many.push_back({i, {-0.5 + 0.002 * i, 0, 0}, glm::dvec3(0.05), {}, {1, 1, 1, 1}});
    }
    struct Row {
        std::string name;
        std::uint32_t count;
        bool meshExpected;
        std::uint32_t instances;
        // Expected calls for this row alone, as the counts are reset at its start. The 8 creations
        // are the seven instance buffers plus one for the quad corners. The growth at 120 must
        // leave capacity for at least 150, since that row expects no resize, and 500 exceeds it
        // again.
        int resizes;
        int creations;
    };
    // Seven instance buffers of single-precision values (and ids): 12 bytes for a position.
    const std::vector<Row> rows{
        {"no particles yet: no mesh", 0, false, 0, 0, 0},
        {"first particles build the mesh", 100, true, 100, 0, 8},
        {"the same count streams", 100, true, 100, 0, 0},
        {"fewer particles stream", 40, true, 40, 0, 0},
        {"more particles grow every instance buffer", 120, true, 120, 7, 0},
        {"growth by half again leaves room", 150, true, 150, 0, 0},
        {"down to none keeps the mesh", 0, true, 0, 0, 0},
        {"far more particles", 500, true, 500, 7, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        counting.resetCounts();
        const auto particles = particleCollection(std::vector<TestParticle>(many.begin(), many.begin() + row.count));
        // Clears, refreshes and renders in separate steps instead of calling scene.draw, so the
        // mesh can be inspected between the upload and the render.
        scene.clear();
        scene.refresh(renderer, particles);
        ASSERT_EQ(renderer.mesh() != nullptr, row.meshExpected);
        EXPECT_EQ(counting.calls("resizeBuffer"), row.resizes);
        EXPECT_EQ(counting.calls("createBuffer") + counting.calls("createDynamicBuffer"), row.creations);
        // The mesh is absent only before the first particles arrive. Later a count of 0 keeps it
        // with instanceCount 0, and nothing is drawn.
        if (renderer.mesh() != nullptr) {
            EXPECT_EQ(renderer.mesh()->geometry().instanceCount, row.instances);
            EXPECT_EQ(renderer.mesh()->geometry().count, 6u);
            // Attribute 0 holds the quad corners, so the positions are in buffer 1.
            const std::uint32_t positions = renderer.mesh()->geometry().attributeBuffers[1];
            // A lower bound, because buffers keep spare room: after 120 particles have shrunk to
            // 0, the buffer still has its grown size.
            EXPECT_GE(scene.gl.device->getBufferSize(positions), row.count * 12u);
        }
        scene.render(renderer);
        // coveredPixels works on scene.pixels, which this test has to fill itself.
        scene.pixels = scene.gl.readTexture(scene.colorTexture, ParticleRenderScene::frameSize,
                                            ParticleRenderScene::frameSize);
        EXPECT_EQ(scene.coveredPixels() > 0, row.count > 0);
    }
    EXPECT_TRUE(renderer.canRender(emberlume::ParticleRendererType::sprite));
    EXPECT_FALSE(renderer.canRender(emberlume::ParticleRendererType::trail));
    EXPECT_FALSE(renderer.canRender(emberlume::ParticleRendererType::mesh));
}

namespace {

// One sprite 0.2 wide and 0.6 tall (before alignment) that the checks tell apart by where it
// reaches: `long` points lie within its long side only, `wide` points within a 0.6 extent
// across it.
struct AlignmentRow {
    std::string name;
    bool is3d;
    emberlume::CameraSettings camera;
    emberlume::AlignmentMode mode;
    glm::dvec3 position;
    glm::dvec3 velocity;
    glm::dvec3 emitterRotation;
    // A fraction of the sprite's size measured from its centre: 0.5 in y on a sprite 0.6 tall is
    // the point 0.3 above the centre.
    glm::dvec3 pivot;
    // In degrees, with the turn about z in the first component. The emitter rotation has the same
    // order, and its third component turns about x.
    glm::dvec3 rotation;
    std::vector<glm::dvec3> covered;
    std::vector<glm::dvec3> uncovered;
};

// A pitch of -90 looks straight down the y axis, so the view shows the x-z plane.
emberlume::CameraSettings lookingDownFrom(double height) {
    emberlume::CameraSettings settings;
    settings.position = glm::dvec3(0.0, height, 0.0);
    settings.pitch = -90.0;
    return settings;
}

}

TEST(ParticleSpriteRenderer, AlignmentModesAndPivotTurnTheSprite) {
    using emberlume::AlignmentMode;
    const auto front2d = ParticleRenderScene::cameraAt({0.0, 0.0, 1.0});
    const auto front3d = ParticleRenderScene::cameraAt({0.0, 0.0, 3.0});
    const auto above = lookingDownFrom(3.0);
    // The zero vector for unused rotations and pivots, not to be confused with
    // AlignmentMode::none.
    const glm::dvec3 none(0.0);
    // Points along the untouched tall sprite at the origin, and across it.
    const std::vector<glm::dvec3> tall{{0, 0.25, 0}, {0, -0.25, 0}};
    // At 0.22 these points are beyond the half width of 0.1 but within the half height of 0.3. A
    // quarter turn therefore swaps the two lists exactly.
    const std::vector<glm::dvec3> acrossTall{{0.22, 0, 0}, {-0.22, 0, 0}};
    // In the pivot row the fixed point is (0, 0.3). The centre lies 0.3 below it, and a quarter
    // turn swings it to (0.3, 0.3), so the sprite covers x 0 to 0.6 and y 0.2 to 0.4. In the 2d
    // emission row the direction from the emitter is +x, so the sprite around x = 0.5 reaches from
    // 0.2 to 0.8.
    const std::vector<AlignmentRow> rows{
        {"2d none: as shaped", false, front2d, AlignmentMode::none, {}, {}, none, none, none, tall, acrossTall},
        {"2d camera: as shaped", false, front2d, AlignmentMode::camera, {}, {}, none, none, none, tall, acrossTall},
        {"2d motion to the right: turned a quarter", false, front2d, AlignmentMode::motion, {}, {1, 0, 0}, none, none,
         none, acrossTall, tall},
        {"2d motion at rest: upright", false, front2d, AlignmentMode::motion, {}, {}, none, none, none, tall,
         acrossTall},
        {"2d emission: pointing away from the emitter on its left", false, front2d, AlignmentMode::emission,
         {0.5, 0, 0}, {}, none, none, none, {{0.72, 0, 0}, {0.28, 0, 0}}, {{0.5, 0.25, 0}, {0.5, -0.25, 0}}},
        {"2d emitter turned a quarter about z", false, front2d, AlignmentMode::emitter, {}, {}, {90, 0, 0}, none, none,
         acrossTall, tall},
        {"2d pivot at the top edge: the turn swings about it", false, front2d, AlignmentMode::none, {}, {}, none,
         {0, 0.5, 0}, {90, 0, 0}, {{0.45, 0.3, 0}, {0.1, 0.3, 0}}, {{-0.2, 0, 0}, {0, -0.25, 0}}},
        {"2d centred pivot: the turn stays in place", false, front2d, AlignmentMode::none, {}, {}, none, none,
         {90, 0, 0}, acrossTall, tall},
        // From above, a sprite in the plane z = 0 is edge-on; each mode turns it into view.
        {"3d none from above: edge-on", true, above, AlignmentMode::none, {}, {}, none, none, none, {},
         {{0, 0, 0}, {0, 0, 0.25}, {0.25, 0, 0}}},
        {"3d camera from above: faces the camera", true, above, AlignmentMode::camera, {}, {}, none, none, none,
         {{0, 0, 0.25}, {0, 0, -0.25}}, {{0.22, 0, 0}, {-0.22, 0, 0}}},
        {"3d motion upwards: lies flat, long along x", true, above, AlignmentMode::motion, {}, {0, 1, 0}, none, none,
         none, {{0.25, 0, 0}, {-0.25, 0, 0}}, {{0, 0, 0.22}, {0, 0, -0.22}}},
        {"3d emission below the emitter: lies flat, long along x", true, above, AlignmentMode::emission, {0, -1, 0},
         {}, none, none, none, {{0.25, -1, 0}, {-0.25, -1, 0}}, {{0, -1, 0.22}, {0, -1, -0.22}}},
        {"3d emitter turned about x: lies flat, long along z", true, above, AlignmentMode::emitter, {}, {},
         {0, 0, 90}, none, none, {{0, 0, 0.25}, {0, 0, -0.25}}, {{0.22, 0, 0}, {-0.22, 0, 0}}},
        // No direction to align to: the sprite keeps its own orientation instead of vanishing.
        {"3d motion at rest: upright", true, front3d, AlignmentMode::motion, {}, {}, none, none, none, tall,
         acrossTall},
        {"3d emission on the emitter: upright", true, front3d, AlignmentMode::emission, {}, {}, none, none, none, tall,
         acrossTall},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ParticleRenderScene scene(row.is3d, row.camera);
        // Alignment and pivot belong to the particle type and the rotation to the emitter, while
        // position, velocity and own rotation travel with the particle.
        scene.particleType().alignmentMode(row.mode);
        scene.particleType().pivot() = emberlume::StaticProperty<glm::dvec3>(row.pivot);
        scene.emitter().rotation() = emberlume::AnimatedProperty<glm::dvec3>(row.emitterRotation);
        ParticleSpriteRenderer renderer(*scene.gl.device, scene.resources, nullptr);
        const auto particles =
            particleCollection({{1, row.position, {0.2, 0.6, 1.0}, row.rotation, {1, 0, 0, 1}, 0xFFFFFFFFu, row.velocity}});
        scene.draw(renderer, particles, "sprite-alignment");
        for (const auto& point : row.covered) {
            SCOPED_TRACE("covered " + std::to_string(point.x) + " " + std::to_string(point.y) + " " +
                         std::to_string(point.z));
            EXPECT_EQ(glm::ivec4(scene.colorAt(point)), glm::ivec4(red));
        }
        for (const auto& point : row.uncovered) {
            SCOPED_TRACE("uncovered " + std::to_string(point.x) + " " + std::to_string(point.y) + " " +
                         std::to_string(point.z));
            EXPECT_EQ(glm::ivec4(scene.colorAt(point)), glm::ivec4(empty));
        }
        // The edge-on row lists no covered points and so demands a frame without a single drawn
        // pixel, not just empty samples.
        EXPECT_EQ(scene.coveredPixels() > 0, !row.covered.empty());
    }
}
