/*
 * Drives a scene window with simulated mouse input and checks how motion paths are shown, selected
 * and edited in it. The fixture gives a particle type and a nested group the same curve, selects
 * an object and a property, then runs a frame so that the window can switch its overlays to match.
 * Tests turn path values into screen positions, click or drag there, and read the curve back from
 * the driver's asset. Edits are also checked by the undo count, and several by comparing the
 * asset's JSON before the edit and after the undo. The 3D tests build assets of their own.
 */
#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/editor/ui/scene/OverlaySceneFixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "editor/events/EditorRequestEvents.h"
#include "editor/property/EffectPropertyId.h"
#include "editor/ui/scene/BaseTransforms.h"
#include "editor/ui/scene/ColliderOverlay.h"
#include "editor/ui/scene/ForceFieldOverlay.h"
#include "editor/ui/scene/MotionPathDrawOverlay.h"
#include "editor/ui/scene/MotionPathOverlay.h"
#include "editor/ui/scene/ParticleEmitterOverlay.h"
#include "editor/ui/scene/OverlayGeometry.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::ui {
namespace {

using property::EffectObjectId;
using property::EffectObjectType;
using test::OverlayScene;

// The values lie far enough apart on screen for a click on one not to hit another. Tests compare
// against them by index, so a change here moves the click positions too.
const std::vector<glm::dvec3> pathValues = {glm::dvec3(-0.4, -0.2, 0.0), glm::dvec3(0.0, 0.3, 0.0),
                                            glm::dvec3(0.4, -0.1, 0.0)};

// Pairs the i-th position with the i-th of pathValues, so at most three positions may be passed:
// the index into pathValues is not checked. {0.0, 1.0} gives a curve of the first two values.
emberlume::Curve<glm::dvec3> curveAt(const std::vector<double>& positions) {
    emberlume::Curve<glm::dvec3> curve;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        curve.addPoint(positions[i], pathValues[i]);
    }
    return curve;
}

// A particle type with a path, and a child group whose position path lies in its moved parent's
// space.
emberlume::EffectAsset pathScene(const std::vector<double>& positions) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(false);
    asset.effect().particleTypes().add().motionPath().keyframes(curveAt(positions));
    auto& scene = asset.effect().sceneGraph();
    // The parent has to be added before the child, since the child needs its id and childId counts
    // on this order.
    auto& parent = scene.add<emberlume::GroupNode>(emberlume::id_t());
    emberlume::Curve<glm::dvec3> parentPosition;
    parentPosition.addPoint(0.0, glm::dvec3(0.05, 0.1, 0.0));
    parent.position().keyframes(parentPosition);
    scene.add<emberlume::GroupNode>(parent.id()).position().keyframes(curveAt(positions));
    return asset;
}

// Both ids follow from the order of adding in pathScene: the particle type is the first of its
// kind, and the child group is the second node after its parent.
constexpr emberlume::id_t typeId{0};
constexpr emberlume::id_t childId{1};

class MotionPathOverlayTest : public ::testing::Test {
protected:
    explicit MotionPathOverlayTest(std::vector<double> positions = {0.0, 0.5, 1.0}) : scene(pathScene(positions)) {}

    // The closing frame is part of the job: the window reacts to a selection while it runs a
    // frame, so without it the overlay would still show the state from before.
    void show(const EffectObjectId& object, property::EffectPropertyId property) {
        scene.selection.selectObject(object);
        scene.selection.selectProperty(property);
        scene.driver.frame();
    }
    // Looks the curve up again on each call, because an undo replaces the asset. Keep no reference
    // from here or from childPath() across an undo.
    const emberlume::Curve<glm::dvec3>& typePath() {
        return scene.driver.asset().effect().particleTypes().at(typeId).motionPath().keyframes();
    }
    const emberlume::Curve<glm::dvec3>& childPath() {
        return scene.driver.asset().effect().sceneGraph().at(childId).position().keyframes();
    }
    // Takes a value of the child's path into scene space, where the mouse works. The parent sits
    // at (0.05, 0.1), so the path value (0.4, -0.1) is found at (0.45, 0.0).
    glm::dvec3 parentToScene(const glm::dvec3& value) {
        return transformPoint(
            scene.driver.asset().effect().sceneGraph().parentBaseTransform(childId, baseContext()).matrix(), value);
    }
    // Shift is released again afterwards, so that a later press in the same test counts as a plain
    // one.
    void shiftClick(ImVec2 at) {
        scene.shift(true);
        scene.driver.click(at);
        scene.shift(false);
    }
    MotionPathOverlay& overlay() { return *scene.window.overlay<MotionPathOverlay>(); }

    OverlayScene scene;
};

TEST_F(MotionPathOverlayTest, TheSceneWindowShowsThePathOfTheSelectedPositionProperty) {
    EXPECT_FALSE(overlay().enabled());
    show(EffectObjectId(childId, EffectObjectType::node), property::EffectPropertyId::nodePosition);
    EXPECT_TRUE(overlay().enabled());
    EXPECT_EQ(overlay().object(), EffectObjectId(childId, EffectObjectType::node));
    // The object stays the same and just the property changes, which shows that a node alone is
    // not enough to enable the overlay.
    show(EffectObjectId(childId, EffectObjectType::node), property::EffectPropertyId::nodeRotation);
    EXPECT_FALSE(overlay().enabled());
}

TEST_F(MotionPathOverlayTest, AClickSelectsAKeyframeAndShiftRemovesIt) {
    show(EffectObjectId(typeId, EffectObjectType::particleType), property::EffectPropertyId::particlePosition);
    const std::string before = scene.json();
    // The recorder has to exist before the click, or it would miss the event.
    test::EventRecorder<MotionPathSelectionEvent> selections;
    scene.driver.click(scene.screen(pathValues[1]));
    ASSERT_EQ(selections.events.size(), 1u);
    EXPECT_EQ(selections.events[0].pointIndex, 1u);
    EXPECT_EQ(overlay().selectedPoint(), 1u);
    // Selecting a keyframe must not touch the asset, so it leaves no undo step. The Shift click
    // below is then the first one.
    EXPECT_EQ(scene.undoCount(), 0u);

    shiftClick(scene.screen(pathValues[1]));
    EXPECT_EQ(test::keyframePositions(typePath()), (std::vector<double>{0.0, 1.0}));
    // The end keyframe keeps its position 1.0 and moves down from index 2 to index 1, so the
    // remaining points are not spread out anew.
    EXPECT_EQ(typePath().points()[1].value, pathValues[2]);
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

TEST_F(MotionPathOverlayTest, ShiftAndAClickAppendsAKeyframeAndPressesAFullPath) {
    show(EffectObjectId(typeId, EffectObjectType::particleType), property::EffectPropertyId::particlePosition);
    const std::string before = scene.json();
    // This point is well away from the three keyframes. If the click hit one of them, Shift would
    // remove it instead of appending.
    ImVec2 at = scene.screen(glm::dvec3(0.5, 0.5, 0.0));
    shiftClick(at);
    const auto& points = typePath().points();
    ASSERT_EQ(points.size(), 4u);
    // The new keyframe takes position 1 and the old positions are divided by 1.1 to make room: 0.5
    // becomes about 0.4545 and 1.0 about 0.9091. It is as if the point were added at 1.1 and the
    // path then scaled back to end at 1.
    const std::vector<double> expected = {0.0, 0.5 / 1.1, 1.0 / 1.1, 1.0};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(points[i].position, expected[i], 1e-12);
    }
    // The expected value comes from the clicked pixel and not from (0.5, 0.5), because ImVec2
    // holds floats and the way to the screen and back is not exact to 1e-9.
    glm::dvec3 world = scene.world(at);
    EXPECT_NEAR(points[3].value.x, world.x, 1e-9);
    EXPECT_NEAR(points[3].value.y, world.y, 1e-9);
    EXPECT_EQ(points[3].value.z, 0.0);
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

TEST_F(MotionPathOverlayTest, ANodesKeyframesAreDraggedInItsParentsSpaceButItsFirstStays) {
    show(EffectObjectId(childId, EffectObjectType::node), property::EffectPropertyId::nodePosition);
    const std::string before = scene.json();
    // The first keyframe has no handle: Shift and a click there appends a keyframe.
    shiftClick(scene.screen(parentToScene(pathValues[0])));
    ASSERT_EQ(childPath().points().size(), 4u);
    EXPECT_EQ(childPath().points()[0].value, pathValues[0]);
    scene.driver.project().undo();
    // The frame after the undo lets the overlay pick up the restored path before the drag starts.
    scene.driver.frame();
    ASSERT_EQ(scene.json(), before);

    ImVec2 from = scene.screen(parentToScene(pathValues[2]));
    scene.driver.press(from);
    // The cursor goes in three moves of (-10, +5) pixels, 30 to the left and 15 down in total.
    // Together they must leave a single undo step, not one for each move.
    for (int step = 1; step <= 3; ++step) {
        scene.driver.moveTo(ImVec2(from.x - 10.0f * static_cast<float>(step), from.y + 5.0f * static_cast<float>(step)));
    }
    scene.driver.release();
    glm::dvec3 expected = scene.world(ImVec2(from.x - 30.0f, from.y + 15.0f));
    // The stored value is in the parent's space and has to be mapped before the comparison. An
    // overlay that stored scene coordinates would be off by the parent's offset of (0.05, 0.1).
    glm::dvec3 dragged = parentToScene(childPath().points()[2].value);
    EXPECT_NEAR(dragged.x, expected.x, 1e-9);
    EXPECT_NEAR(dragged.y, expected.y, 1e-9);
    EXPECT_EQ(childPath().points()[0].value, pathValues[0]);
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

TEST(MotionPathOverlay3dTest, AKeyframeBehindTheCameraCannotBeClicked) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(true);
    asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 2.0);
    const glm::dvec3 front(0.3, 0.2, 0.0);
    // The camera stands at z 2, so this keyframe is one unit behind it, while the other is two
    // units in front.
    const glm::dvec3 behind(0.3, 0.2, 3.0);
    emberlume::Curve<glm::dvec3> path;
    path.addPoint(0.0, front);
    path.addPoint(1.0, behind);
    asset.effect().particleTypes().add().motionPath().keyframes(path);
    OverlayScene scene(asset);
    scene.selection.selectObject(EffectObjectId(typeId, EffectObjectType::particleType));
    scene.selection.selectProperty(property::EffectPropertyId::particlePosition);
    scene.driver.frame();
    // Unclipped, the keyframe behind the camera would land here, mirrored.
    ImVec2 mirrored = scene.domain().worldToScreen(behind);
    ImVec2 corner = scene.window.framePosition();
    // Guards the test itself: the mirrored point has to lie inside the frame with 20 pixels to
    // spare on either side. A click outside the frame would remove nothing either, and the test
    // would pass without proving anything.
    ASSERT_GT(mirrored.x, corner.x + 20.0f);
    ASSERT_LT(mirrored.x, corner.x + scene.window.frameSize().x - 20.0f);
    scene.shift(true);
    scene.driver.click(ImVec2(std::floor(mirrored.x), std::floor(mirrored.y)));
    scene.shift(false);
    // Nothing was there to remove: the click appended a keyframe instead.
    const auto& points = scene.driver.asset().effect().particleTypes().at(typeId).motionPath().keyframes().points();
    // Two keyframes plus the appended one. Had the click hit the hidden keyframe, one point would
    // be left.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].value, behind);
}

TEST(MotionPathOverlay3dTest, AKeyframeGizmoMovesTheKeyframeInSnappedStepsAlsoForAFlatNode) {
    struct Row {
        std::string name;
        glm::dvec3 scale;
    };
    // A scale of 0 makes the node's own matrix singular, so a move worked out through its inverse
    // would break down. The expected result is therefore the same for the three rows, even where
    // the flat axis is the one dragged along.
    const std::vector<Row> rows = {
        {"unit scale", {1.0, 1.0, 1.0}},
        {"flat in z", {1.0, 1.0, 0.0}},
        {"flat in x", {0.0, 1.0, 1.0}},
    };
    const glm::dvec3 keyframe(0.8, 0.6, 0.0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset;
        asset.effect() = emberlume::Effect(true);
        asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 5.0);
        auto& group = asset.effect().sceneGraph().add<emberlume::GroupNode>(emberlume::id_t());
        emberlume::Curve<glm::dvec3> path;
        path.addPoint(0.0, glm::dvec3(0.0));
        path.addPoint(1.0, keyframe);
        group.position().keyframes(path);
        emberlume::Curve<glm::dvec3> scale;
        scale.addPoint(0.0, row.scale);
        group.scale().keyframes(scale);
        OverlayScene scene(asset);
        scene.driver.userSettings.sceneSettings.snapTranslation = {true, 0.5};
        scene.selection.selectNode(group.id());
        scene.selection.selectProperty(property::EffectPropertyId::nodePosition);
        scene.driver.frame();
        // The keyframe is taken in the first frame at its position on the path.
        const auto& graph = scene.driver.asset().effect().sceneGraph();
        // The expectations below start from this position instead of the keyframe's stored value,
        // because this is where the gizmo stands when the drag begins.
        const glm::dvec3 taken =
            graph.globalBaseTransform(group.id(), keyframeContext(graph.at(group.id()), 1, 0.9999)).position();
        const ImVec2 at = scene.screen(taken);
        // The click selects the keyframe, and the frame after it gives the gizmo a chance to
        // appear there before the grip is pressed.
        scene.driver.click(at);
        scene.driver.frame();
        // 0.9 units right along the gizmo's x arrow: one step of 0.5 rounds to 1.
        const float unit = scene.domain().worldToScreen(taken + glm::dvec3(1.0, 0.0, 0.0)).x - at.x;
        const float l = static_cast<float>(scene.sceneState.manipulator().handlePixels());
        const ImVec2 grip(at.x + 0.6f * l, at.y);
        scene.driver.press(grip);
        // Stops here if the press missed the arrow, as the moves below would then say nothing
        // about the gizmo.
        ASSERT_TRUE(scene.sceneState.manipulator().isUsing());
        scene.driver.moveTo(ImVec2(grip.x + 0.5f * unit, grip.y));
        scene.driver.moveTo(ImVec2(grip.x + 0.9f * unit, grip.y));
        scene.driver.release();
        scene.driver.frame();
        const auto& points = scene.driver.asset().effect().sceneGraph().at(group.id()).position().keyframes().points();
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0].value, glm::dvec3(0.0)) << "the first keyframe stays";
        EXPECT_NEAR(points[1].value.x, taken.x + 1.0, 1e-6);
        EXPECT_NEAR(points[1].value.y, taken.y, 1e-6);
        EXPECT_NEAR(points[1].value.z, 0.0, 1e-6);
        EXPECT_EQ(scene.undoCount(), 1u);
    }
}

TEST(SceneWindowOverlaysTest, TheNodeAndPathOverlaysStartAsTheWindowCreatesThem) {
    OverlayScene scene(pathScene({0.0, 1.0}));
    struct Row {
        std::string name;
        // A pointer to the common base lets overlays of different types share one table. It is
        // null if the window has no overlay of that type, which the loop checks before using it.
        SceneOverlay* overlay;
        bool enabled;
    };
    const std::vector<Row> rows = {
        {"particle emitters", scene.window.overlay<ParticleEmitterOverlay>(), true},
        {"force fields", scene.window.overlay<ForceFieldOverlay>(), true},
        {"colliders", scene.window.overlay<ColliderOverlay>(), true},
        {"motion path", scene.window.overlay<MotionPathOverlay>(), false},
        {"motion path drawing", scene.window.overlay<MotionPathDrawOverlay>(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.overlay, nullptr);
        EXPECT_EQ(row.overlay->enabled(), row.enabled);
        // Compares addresses: the overlay has to look at the driver's own asset, not at a copy of
        // it.
        EXPECT_EQ(row.overlay->effectAsset(), &scene.driver.asset());
    }
}

TEST_F(MotionPathOverlayTest, WhileAPathIsDrawnThePathOverlayIsLeftAlone) {
    show(EffectObjectId(childId, EffectObjectType::node), property::EffectPropertyId::nodePosition);
    ASSERT_TRUE(overlay().enabled());
    scene.window.enableOverlay<MotionPathDrawOverlay>(true);
    // The drawing overlay gets a different object, the particle type, and an empty path. The
    // selection stays on the child node.
    scene.window.overlay<MotionPathDrawOverlay>()->reset(EffectObjectId(typeId, EffectObjectType::particleType),
                                                          emberlume::AnimatedProperty<glm::dvec3>());
    // Without drawing in progress, this same change of property disables the path overlay, as the
    // first test shows.
    show(EffectObjectId(childId, EffectObjectType::node), property::EffectPropertyId::nodeRotation);
    EXPECT_TRUE(overlay().enabled());
}

}
}
