/*
 * Each scene test draws a gizmo through a harness: the callback given to `show` runs for the drawn
 * frames and writes what it sees into local variables, the driver feeds mouse input, and the
 * checks then read those variables. The gizmo gets the matrix as an argument and keeps the held
 * handle in a scene state keyed by object and index. The tests cover the choice of handles, a
 * gizmo with no axes, the flags reported during a drag, and the keyframe transform of a repeating
 * node.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "editor/gizmo/Manipulator.h"
#include "engine/effect/GroupNode.h"
#include "tests/editor/ui/scene/NodeOverlayFixture.h"

namespace lumeditor::ui {
namespace {

using emberlume::id_t;
using test::NodeOverlayHarness;
using test::ProbeNodeOverlay;

// A 3D effect seen from (0, 0, 5) down -z, with one group at the origin.
emberlume::EffectAsset scene3d() {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(true);
    asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 5.0);
    asset.effect().sceneGraph().add<emberlume::GroupNode>(id_t());
    return asset;
}

TEST(TransformationGizmo3dTest, TheTypeAndAxesChooseTheManipulatorsHandles) {
    using namespace gizmo;
    struct Row {
        std::string name;
        GizmoType3d type;
        bool x, y, z;
        unsigned operations;
    };
    // With no axis enabled, translation and scaling have no operations at all, while rotation
    // still keeps `rotateScreen`. That ring is also part of the full rotation set, so it does not
    // depend on the axis switches.
    const std::vector<Row> rows = {
        {"move, all axes", GizmoType3d::translation, true, true, true, translateX | translateY | translateZ},
        {"move, y only", GizmoType3d::translation, false, true, false, translateY},
        {"move, no axis", GizmoType3d::translation, false, false, false, 0u},
        {"rotate, all axes", GizmoType3d::rotation, true, true, true, rotateX | rotateY | rotateZ | rotateScreen},
        {"rotate, no axis: the screen ring", GizmoType3d::rotation, false, false, false, rotateScreen},
        {"scale, x only", GizmoType3d::scaling, true, false, false, scaleX},
        {"scale, no axis", GizmoType3d::scaling, false, false, false, 0u},
    };
    // One state serves all rows, but each row builds its own gizmo, so axis switches from one row
    // can't reach the next.
    SceneState state;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TransformationGizmo3d gizmo(state, 0, row.type);
        gizmo.enableAxes(row.x, row.y, row.z);
        EXPECT_EQ(gizmo.operations(), row.operations);
    }
}

TEST(TransformationGizmo3dTest, AGizmoWithoutAxesDrawsNothingAndLeavesTheSceneStateAlone) {
    NodeOverlayHarness h(scene3d());
    const property::EffectObjectId object(id_t(3), property::EffectObjectType::node);
    const property::EffectObjectId other(id_t(4), property::EffectObjectType::node);
    // Starts at -1 so that the check for 0 fails if the callback never ran.
    int vertices = -1;
    glm::dmat4 matrix(1.0);
    // The callback refers to `vertices`, `matrix` and `object`, so these have to stay in scope for
    // as long as the driver draws frames.
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        overlay.translationGizmo3d.enableAxes(false, false, false);
        // The draw list may already hold vertices from other drawing, so only the growth during
        // `display` is counted.
        int before = domain.drawList()->VtxBuffer.Size;
        overlay.translationGizmo3d.display(domain, object, matrix);
        vertices = domain.drawList()->VtxBuffer.Size - before;
    });
    const ImVec2 origin = h.screen(glm::dvec3(0.0));
    // The press lands 30 pixels right of the projected origin, the same spot where the drag test
    // below takes hold of the gizmo. With axes enabled this would start a drag, which is what
    // makes the unchanged matrix meaningful.
    h.driver.press(ImVec2(origin.x + 30.0f, origin.y));
    // Another gizmo held (the scene state ends it with the button).
    h.sceneState.selectGizmo(other, 1);
    h.driver.moveTo(ImVec2(origin.x + 90.0f, origin.y));
    EXPECT_EQ(vertices, 0);
    EXPECT_EQ(matrix, glm::dmat4(1.0));
    // The selection belongs to another object, so a gizmo without axes must not clear it even
    // while the mouse is moving. This has to be read before the release, which ends the selection.
    EXPECT_TRUE(h.sceneState.selected(other, 1));
    h.driver.release();
}

TEST(TransformationGizmo3dTest, ModifiedOnlyInFramesThatChangeTheMatrixUsedThroughoutTheDrag) {
    NodeOverlayHarness h(scene3d());
    const property::EffectObjectId object(id_t(3), property::EffectObjectType::node);
    glm::dmat4 matrix(1.0);
    struct Seen {
        bool modified;
        bool used;
    };
    // Gets one entry for each call of the callback, so `back()` is the state of the latest frame.
    std::vector<Seen> seen;
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        // Snapping is switched off before each `display`, so the matrix follows the mouse by the
        // exact distance.
        overlay.translationGizmo3d.snapDistance(std::nullopt);
        overlay.translationGizmo3d.display(domain, object, matrix);
        seen.push_back({overlay.translationGizmo3d.modified(), overlay.translationGizmo3d.used()});
    });
    const ImVec2 origin = h.screen(glm::dvec3(0.0));
    const ImVec2 grip(origin.x + 30.0f, origin.y);
    struct Step {
        std::string name;
        std::function<void()> input;
        bool modified;
        bool used;
        bool activeAfter;
    };
    // The steps form one gesture and depend on their order. `used` holds from the press until the
    // release, while `modified` and the selection in the scene state are set only in frames where
    // the mouse has moved. Holding still therefore gives used but neither modified nor selected.
    const std::vector<Step> steps = {
        {"press", [&] { h.driver.press(grip); }, false, true, false},
        {"move", [&] { h.driver.moveTo(ImVec2(grip.x + 20.0f, grip.y)); }, true, true, true},
        {"held still", [&] { h.driver.moveTo(ImVec2(grip.x + 20.0f, grip.y)); }, false, true, false},
        {"move again", [&] { h.driver.moveTo(ImVec2(grip.x + 30.0f, grip.y)); }, true, true, true},
        {"release", [&] { h.driver.release(); }, false, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.input();
        EXPECT_EQ(seen.back().modified, step.modified);
        EXPECT_EQ(seen.back().used, step.used);
        EXPECT_EQ(h.sceneState.selected(object, 0), step.activeAfter);
    }
    // 30 pixels at about 69 pixels a unit, free of any snapping.
    EXPECT_NEAR(matrix[3].x, 30.0 / 69.28, 2e-2);
    EXPECT_NE(matrix[3].x, 0.5);
}

TEST(TransformationGizmo3dTest, TheLastKeyframeOfARepeatingNodeIsTakenJustBeforeTheEndOfItsLife) {
    emberlume::EffectAsset asset = scene3d();
    test::repeatMoving(asset.effect().sceneGraph().atIndex(0));
    NodeOverlayHarness h(asset);
    std::vector<emberlume::Transform> transforms;
    std::vector<std::string> failures;
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        // The node is read from the driver's asset, the one being shown, and its id is looked up
        // there instead of being assumed.
        const auto& scene = h.driver.asset().effect().sceneGraph();
        const id_t id = scene.atIndex(0).id();
        transforms.push_back(overlay.translationGizmo3d.display(domain, scene, id, 1));
        // Index 2 is past the last keyframe. The exception is caught inside the callback so that
        // the frame can still be finished.
        try {
            overlay.translationGizmo3d.display(domain, scene, id, 2);
        } catch (const std::out_of_range& error) {
            failures.push_back(error.what());
        }
    });
    h.driver.frame();
    ASSERT_FALSE(transforms.empty());
    const emberlume::Node& shown = h.driver.asset().effect().sceneGraph().atIndex(0);
    // The gizmo is expected to evaluate the node at 1.9998, so the same time is used here and the
    // positions are compared exactly.
    const glm::dvec3 expected = shown.baseTransform(emberlume::RuntimeContext(1.9998, 0.0)).position();
    EXPECT_EQ(transforms.back().position(), expected);
    // Checks the reference position itself. Without this, two equal positions from the wrong end
    // of the movement would pass.
    EXPECT_GT(expected.x, 0.99);
    EXPECT_FALSE(failures.empty());
}

}
}
