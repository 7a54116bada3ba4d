/*
 * Drives the move, size, scale and rotation handles of the node overlay with a simulated mouse and
 * checks what reaches the effect. A test builds a parent and a child group, hands the asset to a
 * harness, registers a lambda that displays one handle, and runs a frame first, because a handle
 * must be laid out before the mouse can hit it. The driver then presses, moves and releases.
 * Results are read back from the recorded events, the asset's keyframes, its JSON and the undo
 * names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/ui/scene/BaseTransforms.h"
#include "engine/effect/GroupNode.h"
#include "tests/editor/ui/scene/NodeOverlayFixture.h"

namespace lumeditor::ui {
namespace {

using emberlume::id_t;
using test::NodeOverlayHarness;
using test::ProbeNodeOverlay;
using Property = emberlume::AnimatedProperty<glm::dvec3>;

// The constructor places the first point as the initial keyframe, so points must hold at least one
// entry and the loop starts at index 1. The curve is edited as a copy and takes effect through the
// setter.
Property keyframed(const std::vector<std::pair<double, glm::dvec3>>& points) {
    Property property(points.front().first, points.front().second);
    emberlume::Curve<glm::dvec3> keyframes = property.keyframes();
    for (std::size_t i = 1; i < points.size(); ++i) {
        keyframes.addPoint(points[i].first, points[i].second);
    }
    property.keyframes(keyframes);
    property.recalculateResult();
    return property;
}

std::vector<glm::dvec3> values(const Property& property) {
    std::vector<glm::dvec3> result;
    for (const auto& point : property.keyframes().points()) {
        result.push_back(point.value);
    }
    return result;
}

// Two groups in a 2D effect at zoom 1 (200 pixels a unit): a parent and its child.
struct Family {
    id_t parent;
    id_t child;
};

// The parent is added first and the child second, an order that ids() and the calls of atIndex(1)
// rely on. The child's position is a whole property, so that a test can pass one with several
// keyframes.
emberlume::EffectAsset family(bool is3d, const glm::dvec3& parentScale, const Property& childPosition) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    if (is3d) {
        asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 5.0);
    }
    auto& scene = asset.effect().sceneGraph();
    auto& parent = scene.add<emberlume::GroupNode>(id_t());
    parent.name("parent");
    parent.scale() = Property(0.0, parentScale);
    auto& child = scene.add<emberlume::GroupNode>(parent.id());
    child.name("child");
    child.position() = childPosition;
    return asset;
}

Family ids(NodeOverlayHarness& h) {
    const auto& scene = h.driver.asset().effect().sceneGraph();
    return {scene.atIndex(0).id(), scene.atIndex(1).id()};
}

// The 2D move handle of the node, 8 pixels in radius, laid out by one frame.
void showMoveHandle(NodeOverlayHarness& h, id_t id) {
    // The lambda runs again in later frames, after this function has returned, so id is captured
    // by value. The harness is captured by reference and must outlive those frames.
    h.show([&h, id](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        overlay.translationGizmo2d.size(8.0, false);
        overlay.displayTranslationGizmo2d(h.node(id), domain);
    });
    h.driver.frame();
}

// The pointer goes from (0.25, 0.25) to (-0.5, -0.25), an offset of (-0.75, -0.5). Added to both
// keyframes, it takes the second from (0.5, 0) to (-0.25, -0.5), which still lies (0.25, -0.25)
// from the first.
TEST(NodeOverlay2dTest, AMoveDragSelectsTheNodeShiftsEveryKeyframeAndUndoesAsOneStep) {
    NodeOverlayHarness h(family(false, glm::dvec3(1.0),
                                keyframed({{0.0, {0.25, 0.25, 0.5}}, {1.0, {0.5, 0.0, -0.5}}})));
    const Family node = ids(h);
    showMoveHandle(h, node.child);
    const std::string before = h.json();
    const ImVec2 handle = h.screen(glm::dvec3(0.25, 0.25, 0.0));
    h.driver.press(handle);
    EXPECT_TRUE(h.positions.events.empty()) << "the click frame only asks to become active";
    EXPECT_NE(h.selection.selectedNode(), node.child);

    h.driver.moveTo(handle);
    EXPECT_EQ(h.selection.selectedNode(), node.child) << "selected in the first frame of the drag";
    EXPECT_EQ(h.positions.events.size(), 1u) << "a held handle keeps sending";
    h.driver.moveTo(h.screen(glm::dvec3(-0.25, 0.5, 0.0)));
    h.driver.moveTo(h.screen(glm::dvec3(-0.5, -0.25, 0.0)));
    h.driver.release();
    h.driver.frame();

    // Three moves follow the press, the first of them without any distance, and each sends one
    // event; the release and the frame after it add none.
    EXPECT_EQ(h.positions.events.size(), 3u);
    // Each edit asks the panels to re-read their values; the frame adds requests of its own
    // after the controller applied an edit, as the application does.
    EXPECT_GE(h.refreshes.events.size(), 3u);
    const std::vector<glm::dvec3> moved = values(h.node(node.child).position());
    ASSERT_EQ(moved.size(), 2u);
    // At 200 pixels a unit one pixel is 0.005, so 1e-2 allows two pixels of rounding in the mouse
    // position. The distance between the keyframes can be held to 1e-9 because the same offset is
    // added to both.
    EXPECT_NEAR(moved[0].x, -0.5, 1e-2);
    EXPECT_NEAR(moved[0].y, -0.25, 1e-2);
    EXPECT_EQ(moved[0].z, 0.5) << "z never changes";
    EXPECT_NEAR(moved[1].x - moved[0].x, 0.25, 1e-9) << "the path keeps its shape";
    EXPECT_NEAR(moved[1].y - moved[0].y, -0.25, 1e-9);
    EXPECT_EQ(moved[1].z, -0.5);
    EXPECT_EQ(h.driver.undoNames().size(), 1u) << "one merged entry for the drag";

    h.driver.project().undo();
    EXPECT_EQ(h.json(), before);
    EXPECT_TRUE(h.driver.errors.empty());
}

// The child's local (0.1, 0.1) lies at (0.2, 0.2) in the world, where the drag grips it. The world
// target (-0.6, 0.4) has to be divided by the parent's scale of 2 before it is stored, which gives
// a local (-0.3, 0.2).
TEST(NodeOverlay2dTest, AChildUnderAParentScaledByTwoMovesWhereTheMouseGoes) {
    NodeOverlayHarness h(family(false, glm::dvec3(2.0, 2.0, 1.0), Property(0.0, glm::dvec3(0.1, 0.1, 0.0))));
    const Family node = ids(h);
    showMoveHandle(h, node.child);
    const ImVec2 target = h.screen(glm::dvec3(-0.6, 0.4, 0.0));
    // The target is given twice, so the last move covers no distance; a handle that applied its
    // offset again while held would overshoot and fail the checks.
    h.driver.drag(h.screen(glm::dvec3(0.2, 0.2, 0.0)), {target, target});
    h.driver.frame();
    const auto& scene = h.driver.asset().effect().sceneGraph();
    const glm::dvec3 world = scene.globalBaseTransform(node.child, emberlume::RuntimeContext(0.0, 0.0)).position();
    EXPECT_NEAR(world.x, -0.6, 1e-2);
    EXPECT_NEAR(world.y, 0.4, 1e-2);
    EXPECT_NEAR(values(h.node(node.child).position())[0].x, -0.3, 1e-2) << "the local position is half as far";
}

// A size handle sits on one edge while the node grows about its centre, so a drag of d changes the
// size by 2d. Moving by 0.1 gives 0.5 + 0.2 = 0.7; moving by -0.6 gives 0.5 - 1.2 = -0.7, which is
// held at 0.1 and not mirrored to 0.7. The uniform handle writes one result to x, y and z.
TEST(NodeOverlay2dTest, SizeHandlesGrowTheFirstScaleKeyframeByTwiceTheDragAndNeverBelowATenth) {
    enum class Handle { width, height, uniform };
    struct Row {
        std::string name;
        Handle handle;
        // With swapped axes the width handle is gripped and dragged along y and the height handle
        // along x, while the expected change stays in the same component of the scale.
        bool swapAxes;
        glm::dvec3 grip;
        glm::dvec3 move;
        glm::dvec3 expected;
    };
    // The child's size is (0.5, 0.4, 3) at its origin: the width handle sits at (0.25, 0), the
    // height handle at (0, 0.2).
    const std::vector<Row> rows = {
        {"width grows", Handle::width, false, {0.25, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.7, 0.4, 3.0}},
        {"width across the centre", Handle::width, false, {0.25, 0.0, 0.0}, {-0.6, 0.0, 0.0}, {0.1, 0.4, 3.0}},
        {"width, handle moved across its axis", Handle::width, false, {0.25, 0.0, 0.0}, {0.0, 0.3, 0.0},
         {0.5, 0.4, 3.0}},
        {"width on the y axis (swapped)", Handle::width, true, {0.0, 0.25, 0.0}, {0.0, 0.1, 0.0}, {0.7, 0.4, 3.0}},
        {"height grows", Handle::height, false, {0.0, 0.2, 0.0}, {0.0, 0.15, 0.0}, {0.5, 0.7, 3.0}},
        {"height on the x axis (swapped)", Handle::height, true, {0.2, 0.0, 0.0}, {0.15, 0.0, 0.0}, {0.5, 0.7, 3.0}},
        {"uniform from x alone", Handle::uniform, false, {0.25, 0.0, 0.0}, {0.1, 0.0, 0.0}, {0.7, 0.7, 0.7}},
        {"uniform across the centre", Handle::uniform, false, {0.25, 0.0, 0.0}, {-0.6, 0.0, 0.0}, {0.1, 0.1, 0.1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset = family(false, glm::dvec3(1.0), Property(0.0, glm::dvec3(0.0)));
        auto& child = asset.effect().sceneGraph().atIndex(1);
        child.scale() = keyframed({{0.0, {0.5, 0.4, 3.0}}, {1.0, {2.0, 2.0, 2.0}}});
        NodeOverlayHarness h(asset);
        const Family node = ids(h);
        // The parent is selected because the dragged node is the child: a handle that selected its
        // node, as the move handle does, would change this selection.
        h.selection.selectNode(node.parent);
        h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
            overlay.widthGizmo2d.size(6.0, false);
            overlay.heightGizmo2d.size(6.0, false);
            const emberlume::Node& n = h.node(node.child);
            switch (row.handle) {
            case Handle::width:
                overlay.displayWidthControlGizmo2d(n, domain, row.swapAxes);
                break;
            case Handle::height:
                overlay.displayHeightControlGizmo2d(n, domain, row.swapAxes);
                break;
            case Handle::uniform:
                overlay.displaySingleSizeControlGizmo2d(n, domain, row.swapAxes);
                break;
            }
        });
        h.driver.frame();
        h.driver.drag(h.screen(row.grip), {h.screen(row.grip + row.move)});
        h.driver.frame();
        const std::vector<glm::dvec3> size = values(h.node(node.child).scale());
        ASSERT_EQ(size.size(), 2u);
        EXPECT_NEAR(size[0].x, row.expected.x, 1e-2);
        EXPECT_NEAR(size[0].y, row.expected.y, 1e-2);
        EXPECT_NEAR(size[0].z, row.expected.z, 1e-2);
        EXPECT_EQ(size[1], glm::dvec3(2.0)) << "later keyframes stay";
        EXPECT_EQ(h.selection.selectedNode(), node.parent) << "a size handle never selects";
        EXPECT_FALSE(h.scales.events.empty());
        EXPECT_GE(h.refreshes.events.size(), h.scales.events.size()) << "an edit without a refresh request";
        EXPECT_EQ(h.driver.undoNames().size(), 1u);
    }
}

// Whether ImGui showed a tooltip in the frame that just ended.
bool tooltipShown() {
    // ImGui names its first tooltip window this way and can still find a window after it has
    // closed. Null means that no tooltip has been opened so far, and the Active flag tells an open
    // tooltip from one left over from an earlier frame.
    ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    return tooltip != nullptr && tooltip->Active;
}

// Records one flag per frame and compares the whole list, so a missing or extra frame fails too.
// The 2D row has six flags: pointer arrives, press, three moves, release. Its tooltip starts one
// frame after the press, that of the 3D row with the press itself.
TEST(NodeOverlayTooltipTest, A2dMoveShowsItsTooltipInFramesOfTheDragA3dGizmoWhileInUse) {
    struct Row {
        std::string name;
        bool is3d;
        // Grip and moves are pixel offsets from the node's origin on screen, with y pointing down:
        // (48, 0) is the right end of the rotation ring and (0, -48) its top.
        ImVec2 grip;
        std::vector<ImVec2> moves;
        // Per frame: pointer arrives, press, the moves, release.
        std::vector<bool> shown;
    };
    const std::vector<Row> rows = {
        {"2D move: from the first frame of the drag, also held still", false, {0.0f, 0.0f},
         {{0.0f, 0.0f}, {40.0f, -20.0f}, {40.0f, -20.0f}}, {false, false, true, true, true, false}},
        {"3D rotation: from the press on, also held still", true, {48.0f, 0.0f},
         {{0.0f, -48.0f}, {0.0f, -48.0f}}, {false, true, true, true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NodeOverlayHarness h(family(row.is3d, glm::dvec3(2.0, 2.0, 1.0), Property(0.0, glm::dvec3(0.0))));
        const Family node = ids(h);
        h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
            if (!row.is3d) {
                overlay.translationGizmo2d.size(8.0, false);
                overlay.displayTranslationGizmo2d(h.node(node.child), domain);
            } else {
                overlay.rotationGizmo3d.enableAxes(false, false, true);
                overlay.displayRotationGizmo3d(h.node(node.child), domain);
            }
        });
        h.driver.frame();
        const ImVec2 origin = h.screen(glm::dvec3(0.0));
        std::vector<bool> shown;
        h.driver.moveTo(ImVec2(origin.x + row.grip.x, origin.y + row.grip.y));
        shown.push_back(tooltipShown());
        // The button is set directly so that the press is a frame of its own, recorded between the
        // pointer's arrival and the first move.
        ImGui::GetIO().MouseDown[0] = true;
        h.driver.frame();
        shown.push_back(tooltipShown());
        for (ImVec2 move : row.moves) {
            h.driver.moveTo(ImVec2(origin.x + move.x, origin.y + move.y));
            shown.push_back(tooltipShown());
        }
        h.driver.release();
        shown.push_back(tooltipShown());
        EXPECT_EQ(shown, row.shown);
    }
}

// The width starts at 0.05, below the floor. Holding the handle still gives 0.05 + 2 * 0 = 0.05,
// which the floor raises to 0.1, so the node changes without any mouse motion. The three held
// frames send three events, unlike the 3D move gizmo, and still merge into one undo entry.
TEST(NodeOverlay2dTest, HoldingASizeHandleStillRaisesASizeBelowATenthAndSendsEveryFrame) {
    emberlume::EffectAsset asset = family(false, glm::dvec3(1.0), Property(0.0, glm::dvec3(0.0)));
    asset.effect().sceneGraph().atIndex(1).scale() = Property(0.0, glm::dvec3(0.05, 1.0, 1.0));
    NodeOverlayHarness h(asset);
    const Family node = ids(h);
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        overlay.widthGizmo2d.size(6.0, false);
        overlay.displayWidthControlGizmo2d(h.node(node.child), domain, false);
    });
    h.driver.frame();
    const ImVec2 grip = h.screen(glm::dvec3(0.025, 0.0, 0.0));
    h.driver.press(grip);
    for (int frame = 0; frame < 3; ++frame) {
        h.driver.moveTo(grip);
    }
    EXPECT_EQ(h.scales.events.size(), 3u);
    EXPECT_NEAR(values(h.node(node.child).scale())[0].x, 0.1, 1e-2);
    h.driver.release();
    EXPECT_EQ(h.driver.undoNames().size(), 1u);
}

// A parent scale of 0 in x puts all local x values at the same place in the world, so a mouse
// offset has no local counterpart; dividing by 0 would write an infinite or undefined number into
// the keyframes.
TEST(NodeOverlay2dTest, NothingIsSentForANodeUnderACollapsedParent) {
    NodeOverlayHarness h(family(false, glm::dvec3(0.0, 1.0, 1.0), Property(0.0, glm::dvec3(0.0))));
    const Family node = ids(h);
    showMoveHandle(h, node.child);
    const std::string before = h.json();
    h.driver.drag(h.screen(glm::dvec3(0.0)), {h.screen(glm::dvec3(0.5, 0.5, 0.0))});
    h.driver.frame();
    EXPECT_TRUE(h.positions.events.empty());
    EXPECT_EQ(h.json(), before);
}

// In 3D the camera stands at (0, 0, 5) looking down -z: the node's x axis points right on
// screen, its y axis up, and the arrows are 48 pixels long in the 400 pixel frame.
constexpr float arrowGrip = 30.0f;

// The snap applies to the offset and not to the position: the child starts at 0.2 in the world and
// ends at 0.2 + 1.5 = 1.7, which is no multiple of 0.5. The 20 pixels downwards have no effect
// because the x arrow is held.
TEST(NodeOverlay3dTest, AMoveDragSnapsFromItsStartSendsNothingWhileHeldStillAndUndoesAsOneStep) {
    NodeOverlayHarness h(family(true, glm::dvec3(2.0), keyframed({{0.0, {0.1, 0.0, 0.0}}, {1.0, {1.1, 1.0, 0.0}}})));
    const Family node = ids(h);
    h.driver.userSettings.sceneSettings.snapTranslation = {true, 0.5};
    std::vector<bool> used;
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        overlay.displayTranslationGizmo3d(h.node(node.child), domain);
        // Recorded after the gizmo is displayed, so used.back() describes the latest frame.
        used.push_back(overlay.translationGizmo3d.used());
    });
    h.driver.frame();
    const std::string before = h.json();
    const ImVec2 origin = h.screen(glm::dvec3(0.2, 0.0, 0.0));
    const ImVec2 grip(origin.x + arrowGrip, origin.y);
    // About 69 pixels a unit: 100 pixels right is 1.44 units, snapped to 1.5 in the world.
    const ImVec2 target(grip.x + 100.0f, grip.y + 20.0f);
    h.driver.press(grip);
    h.driver.moveTo(target);
    const std::size_t sent = h.positions.events.size();
    EXPECT_EQ(sent, 1u);
    h.driver.moveTo(target);
    h.driver.moveTo(target);
    EXPECT_EQ(h.positions.events.size(), sent) << "a held gizmo sends nothing";
    EXPECT_TRUE(used.back()) << "but is in use";
    h.driver.release();
    h.driver.frame();
    EXPECT_FALSE(used.back());

    const std::vector<glm::dvec3> moved = values(h.node(node.child).position());
    ASSERT_EQ(moved.size(), 2u);
    // Under the parent's scale of 2, 1.5 world units are 0.75 of the child's own.
    EXPECT_NEAR(moved[0].x, 0.85, 1e-5);
    EXPECT_NEAR(moved[0].y, 0.0, 1e-5);
    EXPECT_NEAR(moved[1].x, 1.85, 1e-5);
    EXPECT_EQ(h.driver.undoNames().size(), 1u);
    h.driver.project().undo();
    EXPECT_EQ(h.json(), before);
    EXPECT_TRUE(h.driver.errors.empty());
}

// The 3D scaling gizmo of the node without snapping, laid out by one frame.
void showFreeScaling(NodeOverlayHarness& h, id_t id) {
    // With snapping off, the step of 0.1 is not applied and the scale follows the pointer's
    // distance directly, also close to 0, where the floor is tested.
    h.driver.userSettings.sceneSettings.snapScaling = {false, 0.1};
    h.show([&h, id](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        overlay.displayScalingGizmo3d(h.node(id), domain);
    });
    h.driver.frame();
}

// A mirrored matrix can be split in more than one way: a scale of (-1, 1, 1) without a turn equals
// (1, -1, 1) with a turn of 180 degrees about z. The test therefore checks the sign of x and the
// rotation together. The y drag goes from 24 to 48 pixels, a factor of 2.
TEST(NodeOverlay3dTest, AScaleDragKeepsAMirroredNodeMirroredAndChangesOnlyTheFirstKeyframe) {
    emberlume::EffectAsset asset = family(true, glm::dvec3(1.0), Property(0.0, glm::dvec3(0.0)));
    asset.effect().sceneGraph().atIndex(1).scale() = keyframed({{0.0, {-1.0, 1.0, 1.0}}, {1.0, {3.0, 3.0, 3.0}}});
    NodeOverlayHarness h(asset);
    const Family node = ids(h);
    showFreeScaling(h, node.child);
    const ImVec2 origin = h.screen(glm::dvec3(0.0));
    // The node's mirrored x axis points left; its y grip is dragged up to twice its distance.
    const ImVec2 grip(origin.x, origin.y - 24.0f);
    h.driver.drag(grip, {ImVec2(grip.x, origin.y - 48.0f)});
    h.driver.frame();
    const std::vector<glm::dvec3> scale = values(h.node(node.child).scale());
    ASSERT_EQ(scale.size(), 2u);
    EXPECT_NEAR(scale[0].x, -1.0, 1e-5) << "still mirrored";
    EXPECT_NEAR(scale[0].y, 2.0, 2e-2);
    EXPECT_NEAR(scale[0].z, 1.0, 1e-5);
    EXPECT_EQ(scale[1], glm::dvec3(3.0));
    const std::vector<glm::dvec3> rotation = values(h.node(node.child).rotation());
    for (const glm::dvec3& angles : rotation) {
        EXPECT_NEAR(glm::length(angles), 0.0, 1e-9) << "the scale gizmo turns nothing";
    }
}

// The grip starts 30 pixels from the origin, so 15 pixels mean half the scale and 0 pixels a scale
// of 0, which is raised to minimumGizmoScale. A stored 0 would collapse the node, and drags of its
// children would then send nothing.
TEST(NodeOverlay3dTest, AScaleDraggedOntoTheOriginStaysAboveTheFloor) {
    NodeOverlayHarness h(family(true, glm::dvec3(1.0), Property(0.0, glm::dvec3(0.0))));
    const Family node = ids(h);
    showFreeScaling(h, node.child);
    const ImVec2 origin = h.screen(glm::dvec3(0.0));
    // Halfway, then exactly onto the origin: a scale of 0 along x.
    h.driver.drag(ImVec2(origin.x + 30.0f, origin.y), {ImVec2(origin.x + 15.0f, origin.y), origin});
    h.driver.frame();
    const glm::dvec3 scale = values(h.node(node.child).scale())[0];
    EXPECT_GE(scale.x, minimumGizmoScale) << "never 0, which no child could be placed under";
    // The upper bound shows that the last move was applied: had it been dropped, the scale would
    // still be about 0.5.
    EXPECT_LT(scale.x, 0.05);
    EXPECT_EQ(scale.y, 1.0);
    for (const auto& event : h.scales.events) {
        const glm::dvec3 sent = event.property.keyframes().points().front().value;
        EXPECT_GE(sent.x, minimumGizmoScale);
    }
    EXPECT_TRUE(h.driver.errors.empty());
}

// The final pointer position (1, -48) is one pixel beside the top of the ring and lies at about
// 88.8 degrees. The snap of 15 degrees turns this into 90, which is why the result can be held to
// 1e-3. The stop on the way, (34, -34), is at 45 degrees.
TEST(NodeOverlay3dTest, ARotationDragWritesTheFirstKeyframeFromTheMatrix) {
    NodeOverlayHarness h(family(true, glm::dvec3(1.0), Property(0.0, glm::dvec3(0.0))));
    const Family node = ids(h);
    h.driver.userSettings.sceneSettings.snapRotation = {true, 15.0};
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        // Only the ring about z (facing the camera) and the screen ring.
        overlay.rotationGizmo3d.enableAxes(false, false, true);
        overlay.displayRotationGizmo3d(h.node(node.child), domain);
    });
    h.driver.frame();
    const ImVec2 origin = h.screen(glm::dvec3(0.0));
    // The z ring has a radius of 48 pixels; a quarter of the way round it counter-clockwise on
    // screen is a turn of 90 degrees about +z.
    h.driver.drag(ImVec2(origin.x + 48.0f, origin.y), {ImVec2(origin.x + 34.0f, origin.y - 34.0f),
                                                        ImVec2(origin.x + 1.0f, origin.y - 48.0f)});
    h.driver.frame();
    const std::vector<glm::dvec3> rotation = values(h.node(node.child).rotation());
    ASSERT_EQ(rotation.size(), 1u);
    // A turn about world z is the engine's rotation x.
    EXPECT_NEAR(rotation[0].x, 90.0, 1e-3);
    EXPECT_NEAR(rotation[0].y, 0.0, 1e-3);
    EXPECT_NEAR(rotation[0].z, 0.0, 1e-3);
    EXPECT_EQ(h.driver.undoNames().size(), 1u);
}

// The parent is flat in y while the drag runs along x, so the refusal covers the whole node and
// not just the flattened axis: a matrix with one scale of 0 has no inverse to bring the world
// result back to the child.
TEST(NodeOverlay3dTest, NothingIsSentForANodeUnderACollapsedParent) {
    struct Row {
        std::string name;
        GizmoType3d type;
    };
    const std::vector<Row> rows = {{"move", GizmoType3d::translation}, {"scale", GizmoType3d::scaling}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NodeOverlayHarness h(family(true, glm::dvec3(1.0, 0.0, 1.0), Property(0.0, glm::dvec3(0.0))));
        const Family node = ids(h);
        h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
            if (row.type == GizmoType3d::translation) {
                overlay.displayTranslationGizmo3d(h.node(node.child), domain);
            } else {
                overlay.displayScalingGizmo3d(h.node(node.child), domain);
            }
        });
        h.driver.frame();
        const std::string before = h.json();
        const ImVec2 origin = h.screen(glm::dvec3(0.0));
        h.driver.drag(ImVec2(origin.x + 30.0f, origin.y), {ImVec2(origin.x + 90.0f, origin.y)});
        h.driver.frame();
        EXPECT_TRUE(h.positions.events.empty());
        EXPECT_TRUE(h.scales.events.empty());
        EXPECT_EQ(h.json(), before);
    }
}

}
}
