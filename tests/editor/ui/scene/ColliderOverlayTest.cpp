/*
 * Tests drawing and editing colliders with the mouse in the scene view. Points are turned into
 * pixels with screen(), the driver clicks or drags there, and the result is read back from the
 * asset and compared with world() of the same pixels. Vertices are stored in the collider's own
 * coordinates, so they pass through its global transform before such a comparison. Several tests
 * also count undo entries, since one gesture must make one entry, and some compare the asset's
 * JSON before the edit and after an undo.
 */
#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/editor/ui/scene/OverlaySceneFixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "editor/ui/scene/ColliderOverlay.h"
#include "editor/ui/scene/OverlayGeometry.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/PlaneCollider.h"

namespace lumeditor::ui {
namespace {

using test::OverlayScene;

// Builds a curve with a single key at time 0, which gives a node a fixed position, rotation or
// scale.
emberlume::Curve<glm::dvec3> constant(const glm::dvec3& value) {
    emberlume::Curve<glm::dvec3> curve;
    curve.addPoint(0.0, value);
    return curve;
}

// A line collider that is moved, turned and scaled, so that its vertices lie elsewhere in the
// scene than their values say.
emberlume::EffectAsset colliderScene() {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(false);
    auto& line = asset.effect().sceneGraph().add<emberlume::LineCollider>(emberlume::id_t());
    line.points() = {glm::dvec3(-0.2, 0.0, 0.0), glm::dvec3(0.2, 0.1, 0.0)};
    line.position().keyframes(constant(glm::dvec3(0.15, -0.1, 0.0)));
    line.rotation().keyframes(constant(glm::dvec3(35.0, 0.0, 0.0)));
    line.scale().keyframes(constant(glm::dvec3(2.0, 0.5, 1.0)));
    return asset;
}

class ColliderOverlayTest : public ::testing::Test {
protected:
    ColliderOverlayTest() : scene(colliderScene()) {}

    // The graph is fetched anew on each call, as is the collider below, so the tests hold no
    // reference across an edit or an undo.
    const emberlume::SceneGraph& graph() { return scene.driver.asset().effect().sceneGraph(); }
    const emberlume::LineCollider& line() { return dynamic_cast<const emberlume::LineCollider&>(graph().at(lineId)); }
    // Takes the stored vertex through the node's transform, giving the place where it appears in
    // the scene and where the mouse has to grab it.
    glm::dvec3 vertexInScene(std::size_t k) {
        return transformPoint(graph().globalBaseTransform(lineId, baseContext()).matrix(), line().points()[k]);
    }
    // Ctrl stays down over all the clicks, because its release is what ends the drawing. The frame
    // after the release lets the overlay act on it.
    void ctrlClicks(const std::vector<ImVec2>& clicks) {
        scene.ctrl(true);
        for (ImVec2 at : clicks) {
            scene.driver.click(at);
        }
        scene.ctrl(false);
        scene.driver.frame();
    }

    // Relies on colliderScene() adding its line collider first, which gives that node the id 0.
    static constexpr emberlume::id_t lineId{0};
    OverlayScene scene;
};

TEST_F(ColliderOverlayTest, CtrlAndClicksWithNothingSelectedAddALineColliderOnRelease) {
    struct Row {
        std::string name;
        std::vector<glm::dvec3> clicks;
        // Counts all nodes after the release, including the one from colliderScene(): 1 means
        // nothing was added, 2 means one new collider.
        std::size_t colliders;
    };
    const std::vector<Row> rows = {
        {"one click adds nothing", {glm::dvec3(-0.5, 0.5, 0.0)}, 1u},
        {"three clicks add one collider",
         {glm::dvec3(-0.5, 0.5, 0.0), glm::dvec3(-0.3, 0.6, 0.0), glm::dvec3(-0.1, 0.4, 0.0)},
         2u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row draws in a scene of its own, so a collider added by one row cannot change the
        // count in the next.
        OverlayScene fresh(colliderScene());
        std::vector<ImVec2> clicks;
        for (const glm::dvec3& point : row.clicks) {
            clicks.push_back(fresh.screen(point));
        }
        fresh.ctrl(true);
        for (ImVec2 at : clicks) {
            fresh.driver.click(at);
        }
        // The drawing waits for Ctrl to be released.
        EXPECT_EQ(fresh.window.overlay<ColliderOverlay>()->drawnVertices().size(), clicks.size());
        EXPECT_EQ(fresh.driver.asset().effect().sceneGraph().count(), 1u);
        fresh.ctrl(false);
        fresh.driver.frame();
        const auto& sceneGraph = fresh.driver.asset().effect().sceneGraph();
        ASSERT_EQ(sceneGraph.count(), row.colliders);
        // The pending vertices are dropped on release even when there were too few of them to make
        // a collider.
        EXPECT_TRUE(fresh.window.overlay<ColliderOverlay>()->drawnVertices().empty());
        if (row.colliders == 2u) {
            const auto& added = dynamic_cast<const emberlume::LineCollider&>(sceneGraph.atIndex(1));
            ASSERT_EQ(added.points().size(), 3u);
            for (std::size_t k = 0; k < 3; ++k) {
                // Computed from the clicked pixel and not from the row's point, because ImVec2
                // holds floats and the rounding would exceed the tolerance of 1e-9.
                glm::dvec3 expected = fresh.world(clicks[k]);
                EXPECT_NEAR(glm::length(added.points()[k] - expected), 0.0, 1e-9);
            }
            // Three clicks end up in one undo entry, since nothing reaches the asset before Ctrl
            // is released.
            EXPECT_EQ(fresh.undoCount(), 1u);
        }
    }
}

TEST_F(ColliderOverlayTest, DrawnVerticesExtendTheSelectedColliderWhereTheyWereClicked) {
    const std::string before = scene.json();
    scene.selection.selectNode(lineId);
    std::vector<ImVec2> clicks = {scene.screen(glm::dvec3(0.5, 0.4, 0.0)), scene.screen(glm::dvec3(0.6, 0.1, 0.0))};
    ctrlClicks(clicks);

    // The two vertices of the selected collider plus the two clicks. The new ones are appended, so
    // they sit at index 2 and 3 below.
    ASSERT_EQ(line().points().size(), 4u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        glm::dvec3 expected = scene.world(clicks[k]);
        glm::dvec3 actual = vertexInScene(2 + k);
        EXPECT_NEAR(actual.x, expected.x, 1e-9);
        EXPECT_NEAR(actual.y, expected.y, 1e-9);
        // The stored z must be exactly 0, so the conversion into the collider's own coordinates
        // may not leave a rounding error there.
        EXPECT_EQ(line().points()[2 + k].z, 0.0);
    }
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

TEST_F(ColliderOverlayTest, DraggingAVertexSelectsTheColliderAndFollowsTheMouseInOneUndoEntry) {
    const std::string before = scene.json();
    // Nothing is selected yet, so this press has to select the collider as well as grab its
    // vertex.
    ImVec2 from = scene.screen(vertexInScene(1));
    scene.driver.press(from);
    for (int step = 1; step <= 4; ++step) {
        scene.driver.moveTo(ImVec2(from.x + 8.0f * static_cast<float>(step), from.y + 6.0f * static_cast<float>(step)));
    }
    scene.driver.release();

    EXPECT_EQ(scene.selection.selectedNode(), lineId);
    // Four steps of (8, 6) pixels end at (32, 24) from the start.
    glm::dvec3 expected = scene.world(ImVec2(from.x + 32.0f, from.y + 24.0f));
    EXPECT_NEAR(vertexInScene(1).x, expected.x, 1e-9);
    EXPECT_NEAR(vertexInScene(1).y, expected.y, 1e-9);
    EXPECT_EQ(line().points()[0], glm::dvec3(-0.2, 0.0, 0.0));
    // The four mouse moves must be merged into one entry, so that a single undo brings back the
    // whole asset.
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

TEST(ColliderOverlayPlaneTest, APlaneCollidersMoveAndWidthHandlesEditIt) {
    // The mouse presses at grip and releases at to. The last two fields are the plane's position
    // and width expected afterwards.
    struct Row {
        std::string name;
        double angle;
        glm::dvec3 grip;
        glm::dvec3 to;
        glm::dvec3 position;
        double width;
    };
    // The plane is 0.6 wide at the origin: its width handle lies half its width along its x axis.
    const std::vector<Row> rows = {
        {"move handle", 0.0, {0.0, 0.0, 0.0}, {0.2, 0.1, 0.0}, {0.2, 0.1, 0.0}, 0.6},
        {"width handle", 0.0, {0.3, 0.0, 0.0}, {0.4, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.8},
        {"width handle of a plane turned by 90 degrees", 90.0, {0.0, 0.3, 0.0}, {0.0, 0.4, 0.0}, {0.0, 0.0, 0.0}, 0.8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset;
        asset.effect() = emberlume::Effect(false);
        auto& plane = asset.effect().sceneGraph().add<emberlume::PlaneCollider>(emberlume::id_t());
        plane.position().keyframes(constant(glm::dvec3(0.0)));
        plane.rotation().keyframes(constant(glm::dvec3(row.angle, 0.0, 0.0)));
        plane.scale().keyframes(constant(glm::dvec3(0.6, 1.0, 1.0)));
        OverlayScene scene(asset);
        scene.selection.selectNode(plane.id());
        scene.driver.frame();
        // The drag passes through the midpoint, so the handle has to follow more than one mouse
        // move.
        scene.driver.drag(scene.screen(row.grip), {scene.screen(0.5 * (row.grip + row.to)), scene.screen(row.to)});
        scene.driver.frame();
        const emberlume::Node& edited = scene.driver.asset().effect().sceneGraph().at(plane.id());
        const glm::dvec3 position = edited.position().keyframes().at(0.0);
        const glm::dvec3 scale = edited.scale().keyframes().at(0.0);
        EXPECT_NEAR(position.x, row.position.x, 0.01);
        EXPECT_NEAR(position.y, row.position.y, 0.01);
        // The width is twice the handle's distance from the centre: dragging it from 0.3 to 0.4
        // turns 0.6 into 0.8. An error in the handle's place therefore counts double here.
        EXPECT_NEAR(scale.x, row.width, 0.02);
        EXPECT_EQ(scale.y, 1.0);
        EXPECT_EQ(scene.undoCount(), 1u);
    }
}

}
}
