/*
 * Draws mesh particles into a small off-screen frame and compares single pixels with the colours
 * expected at chosen world points. A ParticleRenderScene supplies the effect, camera and shader,
 * and squareMesh supplies the geometry. Where buffer reuse matters, the renderer works through a
 * CountingGraphicsDevice, so that creating or destroying buffers can be told apart from streaming
 * into existing ones. Two of the tests run their rows on one renderer, where each row starts from
 * the state the previous one left.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/editor/rendering/ParticleRenderScene.h"
#include "tests/editor/rendering/SquareMesh.h"
#include "editor/rendering/ParticleMeshRenderer.h"
#include "engine/effect/MeshResource.h"
#include "tests/support/CountingGraphicsDevice.h"

using namespace emberlume::test;
using lumeditor::rendering::ParticleMeshRenderer;

TEST(ParticleMeshRenderer, MeshParticlesFollowTheirResourceFrameByFrame) {
    ParticleRenderScene scene(false);
    scene.particleType().renderer(emberlume::ParticleRendererType::mesh);
    // Only the renderer goes through the counting device; the scene talks to the wrapped one
    // directly, so its own buffers do not show up in the counts. The renderer is declared last and
    // hence destroyed first, while both devices still exist.
    CountingGraphicsDevice counting(*scene.gl.device);
    ParticleMeshRenderer renderer(counting, scene.resources, nullptr);
    // The square mesh is one unit wide, so a size of 0.6 around x = -0.4 covers -0.7 to -0.1, and
    // the blue one covers 0.25 to 0.65 in x and 0.1 to 0.5 in y.
    const auto particles = particleCollection({{1, {-0.4, 0.0, 0}, glm::dvec3(0.6), {}, {1, 0, 0, 1}},
                                               {2, {0.45, 0.3, 0}, glm::dvec3(0.4), {}, {0, 0, 1, 1}}});
    auto& meshes = scene.effect.resources().meshes();
    struct Row {
        std::string name;
        std::function<void()> change;
        bool drawn;
        bool upperRightDrawn;
        // Number of destroyBuffer calls expected during this row's draw, not a running total.
        int released;
    };
    // The order matters, as the renderer keeps its mesh between rows. A replaced or removed
    // resource releases all 11 buffers of the old mesh; the last row releases none because the
    // removal before it left nothing to release. A resource that is culled is still built, which
    // is why switching back from "b" releases 11 again.
    const std::vector<Row> rows{
        {"resource missing: nothing drawn", [&] { scene.particleType().meshRendererSettings().meshResourceId = "a"; },
         false, false, 0},
        {"resource added: the lower-left triangle", [&] { meshes["a"] = squareMesh(true, true); }, true, false, 0},
        {"same resource: streamed", [] {}, true, false, 0},
        // 1 index buffer, 3 vertex buffers and 7 instance buffers.
        {"resource changed under its id: the whole square next frame",
         [&] { meshes["a"] = squareMesh(false, true); }, true, true, 11},
        {"another resource: back faces culled",
         [&] {
             meshes["b"] = squareMesh(false, false);
             scene.particleType().meshRendererSettings().meshResourceId = "b";
         },
         false, false, 11},
        {"back to the first resource", [&] { scene.particleType().meshRendererSettings().meshResourceId = "a"; },
         true, true, 11},
        {"resource removed: nothing drawn, nothing stale", [&] { meshes.erase("a"); }, false, false, 11},
        {"a damaged resource is not drawn",
         [&] {
             auto broken = squareMesh(false, true);
             // The whole square has 6 indices, so this seventh one no longer completes a triangle,
             // and its value lies far beyond the square's corners.
             broken.faces().push_back(99);
             meshes["a"] = broken;
         },
         false, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        // Reset between the change and the draw, so that the counts cover exactly one frame.
        counting.resetCounts();
        scene.draw(renderer, particles, "mesh");
        EXPECT_EQ(counting.calls("destroyBuffer"), row.released);
        const glm::u8vec4 expectRed = row.drawn ? red : empty;
        const glm::u8vec4 expectBlue = row.drawn ? blue : empty;
        const glm::u8vec4 expectUpperRight = row.upperRightDrawn ? red : empty;
        // The probes are the lower-left half of the red square, the lower-left half of the blue
        // one, the upper-right half of the red one, and two points outside both. The third
        // separates a single triangle from the full square; the last, at x = -0.8, lies just
        // beyond the red edge at -0.7.
        EXPECT_EQ(glm::ivec4(scene.colorAt({-0.55, -0.15, 0})), glm::ivec4(expectRed));
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.38, 0.23, 0})), glm::ivec4(expectBlue));
        EXPECT_EQ(glm::ivec4(scene.colorAt({-0.25, 0.15, 0})), glm::ivec4(expectUpperRight));
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.0, -0.6, 0})), glm::ivec4(empty));
        EXPECT_EQ(glm::ivec4(scene.colorAt({-0.8, 0.0, 0})), glm::ivec4(empty));
    }
    EXPECT_TRUE(renderer.canRender(emberlume::ParticleRendererType::mesh));
    EXPECT_FALSE(renderer.canRender(emberlume::ParticleRendererType::sprite));
}

TEST(ParticleMeshRenderer, PerspectiveMeshesAndAnEmptyFrame) {
    ParticleRenderScene scene(true, {0.0, 0.0, 3.0});
    scene.particleType().renderer(emberlume::ParticleRendererType::mesh);
    scene.particleType().meshRendererSettings().meshResourceId = "square";
    scene.effect.resources().meshes()["square"] = squareMesh(false, true);
    ParticleMeshRenderer renderer(*scene.gl.device, scene.resources, nullptr);
    // Both squares are 0.5 wide, reaching 0.25 from their centres, but with the camera at z = 3
    // one is 4 units away and the other 2. On the far one, 0.7 is 0.2 from the centre and inside,
    // while 0.8 is 0.3 away and outside.
    const auto particles = particleCollection({{1, {0.5, 0.5, -1.0}, glm::dvec3(0.5), {}, {0, 1, 0, 1}},
                                               {2, {-0.5, -0.2, 1.0}, glm::dvec3(0.5), {}, {1, 0, 0, 1}}});
    scene.draw(renderer, particles, "mesh-3d");
    EXPECT_EQ(glm::ivec4(scene.colorAt({0.5, 0.5, -1.0})), glm::ivec4(green));
    EXPECT_EQ(glm::ivec4(scene.colorAt({0.7, 0.7, -1.0})), glm::ivec4(green));
    EXPECT_EQ(glm::ivec4(scene.colorAt({0.8, 0.8, -1.0})), glm::ivec4(empty));
    EXPECT_EQ(glm::ivec4(scene.colorAt({-0.5, -0.2, 1.0})), glm::ivec4(red));
    // The nearer square is larger on screen: a point 0.22 from its centre is still inside.
    EXPECT_EQ(glm::ivec4(scene.colorAt({-0.28, -0.2, 1.0})), glm::ivec4(red));
    EXPECT_EQ(glm::ivec4(scene.colorAt({0.0, 0.0, 0.0})), glm::ivec4(empty));

    // A frame without particles keeps the mesh from the previous draw: its 6 indices stay, and
    // only the instance count falls to 0, so nothing is drawn.
    const auto none = particleCollection({});
    scene.draw(renderer, none, "mesh-3d-empty");
    // Asserted because the following lines dereference the pointer.
    ASSERT_NE(renderer.mesh(), nullptr);
    EXPECT_EQ(renderer.mesh()->geometry().instanceCount, 0u);
    EXPECT_EQ(renderer.mesh()->geometry().count, 6u);
    EXPECT_EQ(scene.coveredPixels(), 0u);
}

TEST(ParticleMeshRenderer, MeshesWithoutADirectionToAlignToKeepTheirShape) {
    // A particle at rest (motion) or on its emitter (emission) has no direction: the mesh keeps
    // its own orientation instead of turning into NaN vertices and vanishing.
    struct Row {
        std::string name;
        emberlume::AlignmentMode mode;
        glm::dvec3 velocity;
        bool drawnFacingTheCamera;
    };
    const std::vector<Row> rows{
        {"motion at rest", emberlume::AlignmentMode::motion, glm::dvec3(0.0), true},
        {"emission on the emitter", emberlume::AlignmentMode::emission, glm::dvec3(0.0), true},
        // Moving sideways turns the square edge-on to the camera.
        {"motion sideways", emberlume::AlignmentMode::motion, glm::dvec3(1.0, 0.0, 0.0), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh scene and renderer per row, so no alignment carries over from the row before.
        ParticleRenderScene scene(true, {0.0, 0.0, 3.0});
        scene.particleType().renderer(emberlume::ParticleRendererType::mesh);
        scene.particleType().alignmentMode(row.mode);
        scene.particleType().meshRendererSettings().meshResourceId = "square";
        scene.effect.resources().meshes()["square"] = squareMesh(false, true);
        ParticleMeshRenderer renderer(*scene.gl.device, scene.resources, nullptr);
        // The particle sits at the origin, where the scene's emitter is, so the emission direction
        // has zero length as well. The parent id repeats the default only because velocity comes
        // after it in the initializer. A size of 0.6 reaches 0.3 from the centre: the probes at
        // 0.2 are inside a facing square and the one at 0.45 is outside.
        const auto particles =
            particleCollection({{1, {0.0, 0.0, 0.0}, glm::dvec3(0.6), {}, {0, 1, 0, 1}, 0xFFFFFFFFu, row.velocity}});
        scene.draw(renderer, particles, "mesh-alignment");
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.2, 0.2, 0.0})), glm::ivec4(row.drawnFacingTheCamera ? green : empty));
        EXPECT_EQ(glm::ivec4(scene.colorAt({-0.2, -0.2, 0.0})), glm::ivec4(row.drawnFacingTheCamera ? green : empty));
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.45, 0.0, 0.0})), glm::ivec4(empty));
    }
}

TEST(ParticleMeshRenderer, AChangedMeshIsToldByItsRevision) {
    ParticleRenderScene scene(false);
    scene.particleType().renderer(emberlume::ParticleRendererType::mesh);
    scene.particleType().meshRendererSettings().meshResourceId = "a";
    auto& meshes = scene.effect.resources().meshes();
    meshes["a"] = squareMesh(true, true);
    CountingGraphicsDevice counting(*scene.gl.device);
    // Constructed before the first reset, so buffers created by the constructor would not count
    // towards the first row.
    ParticleMeshRenderer renderer(counting, scene.resources, nullptr);
    // Covers -0.4 to 0.4, so (-0.2, -0.2) falls in the lower-left triangle and (0.2, 0.2) in the
    // upper-right one.
    const auto particles = particleCollection({{1, {0.0, 0.0, 0}, glm::dvec3(0.8), {}, {1, 0, 0, 1}}});
    struct Row {
        std::string name;
        std::function<void()> change;
        bool rebuilt;
        bool upperRightDrawn;
    };
    // A copy keeps the revision of its source, so assigning it back does not cause a rebuild even
    // though the object was overwritten. Editing the faces, or moving in a separately made mesh,
    // brings a different revision. The fourth row adds the second triangle, and the last returns
    // to one triangle, which would still show as a full square if the old buffers were kept.
    const std::vector<Row> rows{
        {"first frame builds", [] {}, true, false},
        {"untouched: streamed", [] {}, false, false},
        {"a copy of the same mesh: streamed", [&] { meshes["a"] = emberlume::MeshResource(meshes["a"]); }, false,
         false},
        {"written in place: rebuilt", [&] { meshes["a"].faces().insert(meshes["a"].faces().end(), {2, 1, 3}); }, true,
         true},
        {"moved in from another mesh: rebuilt",
         [&] {
             emberlume::MeshResource lower = squareMesh(true, true);
             meshes["a"] = std::move(lower);
         },
         true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        counting.resetCounts();
        scene.draw(renderer, particles, "mesh-revision");
        // Streaming reuses existing buffers, so a single createBuffer call is enough to reveal a
        // rebuild.
        EXPECT_EQ(counting.calls("createBuffer") > 0, row.rebuilt);
        EXPECT_EQ(glm::ivec4(scene.colorAt({-0.2, -0.2, 0})), glm::ivec4(red));
        EXPECT_EQ(glm::ivec4(scene.colorAt({0.2, 0.2, 0})), glm::ivec4(row.upperRightDrawn ? red : empty));
    }
}
