/*
 * Checks how GroupNodeOverlay marks groups in a scene and which mouse drags become edits. Each
 * test gives an asset with two groups to an OverlayHarness, sets the selection and other state,
 * and runs a frame before it looks at drawn points or starts a drag. Marks are found by collecting
 * the points drawn in the selected or unselected colour and looking for one close to a group's
 * projected position. Drags start at a pixel offset from that projection, and their effect is read
 * back from keyframes, the selection, recorded events and undo names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ui/scene/GroupNodeOverlay.h"
#include "engine/effect/GroupNode.h"
#include "tests/editor/ui/scene/NodeOverlayFixture.h"

namespace lumeditor::ui {
namespace {

using emberlume::id_t;
using GroupHarness = test::OverlayHarness<GroupNodeOverlay>;
using Property = emberlume::AnimatedProperty<glm::dvec3>;

// Two groups, A at (-0.5, 0, 0) and B at (0.5, 0, 0); in 3D seen from (0, 0, 5).
emberlume::EffectAsset twoGroups(bool is3d) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    asset.cameraSettings().position = glm::dvec3(0.0, 0.0, is3d ? 5.0 : 1.0);
    auto& scene = asset.effect().sceneGraph();
    // The default id as parent puts both groups at the top level, so their positions are scene
    // positions. The order of the two calls matters: A becomes nodeAt(0) and B nodeAt(1), and the
    // tests address them by these indices.
    scene.add<emberlume::GroupNode>(id_t()).position() = Property(0.0, glm::dvec3(-0.5, 0.0, 0.0));
    scene.add<emberlume::GroupNode>(id_t()).position() = Property(0.0, glm::dvec3(0.5, 0.0, 0.0));
    return asset;
}

// Compares squared distances and counts a point exactly on the circle as near. With a radius of
// 16, a point 10 right of and 12 below the centre passes, since 100 + 144 = 244 is at most 256. An
// empty list gives false, so a colour that was not drawn at all counts as no mark.
bool anyNear(const std::vector<ImVec2>& points, ImVec2 centre, float radius) {
    for (ImVec2 p : points) {
        float dx = p.x - centre.x;
        float dy = p.y - centre.y;
        if (dx * dx + dy * dy <= radius * radius) {
            return true;
        }
    }
    return false;
}

TEST(GroupNodeOverlayTest, EveryGroupIsMarkedWhileEnabledAndTheSelectedOneAlwaysAndBrightly) {
    struct Row {
        std::string name;
        bool is3d;
        bool enabled;
        bool selectB;
        // Bright stands for selectedColor and faint for unselectedColor. Both can hold for one
        // group: a selected group is marked bright at its start and faint at its current place,
        // and the two coincide while it stands still.
        bool brightA, faintA, brightB, faintB;
    };
    const std::vector<Row> rows = {
        {"3D, nothing selected", true, true, false, false, true, false, true},
        {"3D, B selected", true, true, true, false, true, true, true},
        {"3D, disabled, nothing selected", true, false, false, false, false, false, false},
        {"3D, disabled, B selected", true, false, true, false, false, true, true},
        {"2D, nothing selected", false, true, false, false, true, false, true},
        {"2D, disabled, B selected", false, false, true, false, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GroupHarness h(twoGroups(row.is3d));
        if (row.selectB) {
            h.selection.selectNode(h.nodeAt(1).id());
        }
        h.overlay.enable(row.enabled);
        h.driver.frame();
        const std::vector<ImVec2> bright = h.drawnIn(GroupNodeOverlay::selectedColor);
        const std::vector<ImVec2> faint = h.drawnIn(GroupNodeOverlay::unselectedColor);
        const ImVec2 a = h.screen(glm::dvec3(-0.5, 0.0, 0.0));
        const ImVec2 b = h.screen(glm::dvec3(0.5, 0.0, 0.0));
        // The radius has to stay well below the distance between a and b on screen, or B's mark
        // would also count for A.
        EXPECT_EQ(anyNear(bright, a, 16.0f), row.brightA);
        EXPECT_EQ(anyNear(faint, a, 16.0f), row.faintA);
        EXPECT_EQ(anyNear(bright, b, 16.0f), row.brightB);
        EXPECT_EQ(anyNear(faint, b, 16.0f), row.faintB);
    }
}

TEST(GroupNodeOverlayTest, ASelectedMovingGroupIsMarkedBrightAtItsStartAndFaintWhereItIsNow) {
    emberlume::EffectAsset asset = twoGroups(true);
    auto& b = asset.effect().sceneGraph().atIndex(1);
    b.duration(10.0);
    // The curve is copied, extended and set back, and the result recalculated, before the harness
    // is built from the asset. The first keyframe stays at (0.5, 0, 0) and the new one lies 10
    // units higher, so start and current place drift apart as time passes.
    emberlume::Curve<glm::dvec3> keyframes = b.position().keyframes();
    keyframes.addPoint(1.0, glm::dvec3(0.5, 10.0, 0.0));
    b.position().keyframes(keyframes);
    b.position().recalculateResult();
    GroupHarness h(asset);
    h.selection.selectNode(h.nodeAt(1).id());
    h.driver.userSettings.sceneSettings.playing = true;
    for (int frame = 0; frame < 30; ++frame) {
        h.driver.frame();
    }
    // Playing stops before the last frame, so that the pose drawn in it is the one read into now
    // afterwards.
    h.driver.userSettings.sceneSettings.playing = false;
    h.driver.frame();
    const glm::dvec3 now =
        h.driver.asset().effect().sceneGraph().globalTransform(h.nodeAt(1).id(), h.driver.engine().runtimeContext(),
                                                               true).position();
    // Without enough movement the 8 pixel circles around start and current would overlap and the
    // checks below could not tell the two marks apart, so the test stops here.
    ASSERT_GT(now.y, 0.2) << "the simulation moved the group";
    const ImVec2 start = h.screen(glm::dvec3(0.5, 0.0, 0.0));
    const ImVec2 current = h.screen(now);
    EXPECT_TRUE(anyNear(h.drawnIn(GroupNodeOverlay::selectedColor), start, 8.0f));
    EXPECT_FALSE(anyNear(h.drawnIn(GroupNodeOverlay::selectedColor), current, 8.0f));
    EXPECT_TRUE(anyNear(h.drawnIn(GroupNodeOverlay::unselectedColor), current, 8.0f));
}

TEST(GroupNodeOverlayTest, In2dEveryGroupCanBeDraggedIn3dOnlyTheSelectedOne) {
    struct Row {
        std::string name;
        bool is3d;
        bool selectA;
        bool bMoves;
    };
    const std::vector<Row> rows = {
        {"2D, nothing selected: B's handle drags B", false, false, true},
        {"2D, A selected: B's handle still drags B", false, true, true},
        {"3D, A selected: B shows no gizmo", true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GroupHarness h(twoGroups(row.is3d));
        const id_t a = h.nodeAt(0).id();
        const id_t b = h.nodeAt(1).id();
        if (row.selectA) {
            h.selection.selectNode(a);
        }
        // A handle can be gripped only once it is on screen, so one frame is drawn before the
        // drag.
        h.driver.frame();
        const ImVec2 centre = h.screen(glm::dvec3(0.5, 0.0, 0.0));
        // In 2D the handle's centre, in 3D the grip of B's x arrow were it shown.
        const ImVec2 grip = row.is3d ? ImVec2(centre.x + 30.0f, centre.y) : centre;
        h.driver.drag(grip, {ImVec2(grip.x + 20.0f, grip.y + 30.0f)});
        h.driver.frame();
        const glm::dvec3 position = h.node(b).position().keyframes().points().front().value;
        EXPECT_EQ(position != glm::dvec3(0.5, 0.0, 0.0), row.bMoves);
        // In the 2D row that starts with A selected, the selection has to pass from A to B; in the
        // 3D row it must not reach B.
        EXPECT_EQ(h.selection.selectedNode() == b, row.bMoves) << "a 2D drag selects the group it moves";
    }
}

TEST(GroupNodeOverlayTest, TheSelectedGroupShowsTheGizmoOfTheChosenKind) {
    struct Row {
        std::string name;
        GizmoType3d type;
        // Offsets in pixels from B's centre; screen y grows downwards, so a negative y is up. The
        // ring drag runs from (48, 0) to (48, -48), a turn of 45 degrees about the centre, and the
        // scale drag from 24 to 44 pixels above it.
        ImVec2 grip;
        ImVec2 move;
        // Only zero or not zero counts: the checks compare these with whether each event list is
        // empty, so 1 means at least one event.
        std::size_t positions, rotations, scales;
    };
    const std::vector<Row> rows = {
        {"move", GizmoType3d::translation, {30.0f, 0.0f}, {30.0f, 0.0f}, 1, 0, 0},
        {"rotate about the screen-facing z ring", GizmoType3d::rotation, {48.0f, 0.0f}, {0.0f, -48.0f}, 0, 1, 0},
        {"scale along y", GizmoType3d::scaling, {0.0f, -24.0f}, {0.0f, -20.0f}, 0, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GroupHarness h(twoGroups(true));
        h.selection.selectNode(h.nodeAt(1).id());
        h.sceneState.gizmoType(row.type);
        h.driver.frame();
        const ImVec2 centre = h.screen(glm::dvec3(0.5, 0.0, 0.0));
        const ImVec2 grip(centre.x + row.grip.x, centre.y + row.grip.y);
        h.driver.drag(grip, {ImVec2(grip.x + row.move.x * 0.5f, grip.y + row.move.y * 0.5f),
                             ImVec2(grip.x + row.move.x, grip.y + row.move.y)});
        h.driver.frame();
        EXPECT_EQ(h.positions.events.empty(), row.positions == 0);
        EXPECT_EQ(h.rotations.events.empty(), row.rotations == 0);
        EXPECT_EQ(h.scales.events.empty(), row.scales == 0);
        // The drag moves in two steps, half way and all the way, yet has to leave a single undo
        // entry.
        EXPECT_EQ(h.driver.undoNames().size(), 1u);
    }
}

}
}
