/*
 * Drives the 2D overlay handles with simulated pointer input and checks what they report and which
 * object holds the drag. Each test gives the harness a callback that displays one or more handles
 * in every drawn scene frame and records the results in captured variables. The test then draws a
 * first frame, turns effect points into screen points with h.screen, and presses, moves and
 * releases there. The scene state shared by the handles tells which drag is active, so the order
 * of frames and button changes is part of what is tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/effect/GroupNode.h"
#include "tests/editor/ui/scene/NodeOverlayFixture.h"

namespace lumeditor::ui {
namespace {

using emberlume::id_t;
using test::NodeOverlayHarness;
using test::ProbeNodeOverlay;

// Displaying a handle for a scene graph node registers its drag under this object, which is how a
// test that has just the node's id can ask the scene state about it.
property::EffectObjectId nodeObject(id_t id) { return property::EffectObjectId(id, property::EffectObjectType::node); }

// A 2D effect seen with the given zoom (half the visible width), with one group at a position.
emberlume::EffectAsset oneGroup(const glm::dvec3& position, double zoom = 1.0) {
    emberlume::EffectAsset asset;
    // False makes the effect 2D. This replaces the whole effect, so it has to come before the
    // group is added.
    asset.effect() = emberlume::Effect(false);
    asset.cameraSettings().zoom = zoom;
    // The empty parent id puts the group at the top of the scene graph, where its position is also
    // its world position.
    auto& group = asset.effect().sceneGraph().add<emberlume::GroupNode>(id_t());
    group.position() = emberlume::AnimatedProperty<glm::dvec3>(0.0, position);
    return asset;
}

// What one frame of a handle reported.
struct HandleFrame {
    bool modified = false;
    bool active = false;
    glm::dvec3 result{0.0};
};

TEST(TransformationGizmo2dTest, ADragRunsFromTheFrameAfterTheClickUntilTheRelease) {
    NodeOverlayHarness h(oneGroup(glm::dvec3(0.5, 0.0, 0.0)));
    const id_t node = h.driver.asset().effect().sceneGraph().atIndex(0).id();
    std::vector<HandleFrame> frames;
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        overlay.translationGizmo2d.size(8.0, false);
        // The returned position is recorded but not written back to the node, so the node stays at
        // (0.5, 0) and a changed result comes from the drag alone.
        glm::dvec3 p = overlay.translationGizmo2d.display(domain, h.driver.asset().effect().sceneGraph(), node);
        frames.push_back({overlay.translationGizmo2d.modified(), false, p});
    });
    h.driver.frame();
    const ImVec2 handle = h.screen(glm::dvec3(0.5, 0.0, 0.0));
    const ImVec2 target = h.screen(glm::dvec3(-0.25, 0.5, 0.0));
    struct Step {
        std::string name;
        std::function<void()> input;
        bool modified;
        bool activeAfter;
        // Left empty where the position is not checked for that step.
        std::optional<glm::dvec3> result;
    };
    // The steps run in this order on one harness, each starting from what the step before left.
    // The press already selects the handle, yet modified turns true one frame later, even with the
    // pointer held still, and is false again in the frame of the release.
    const std::vector<Step> steps = {
        {"pointer arrives", [&] { h.driver.moveTo(handle); }, false, false, glm::dvec3(0.5, 0.0, 0.0)},
        {"press: a request only", [&] { h.driver.press(handle); }, false, true, glm::dvec3(0.5, 0.0, 0.0)},
        {"held still", [&] { h.driver.moveTo(handle); }, true, true, std::nullopt},
        {"moved", [&] { h.driver.moveTo(target); }, true, true, glm::dvec3(-0.25, 0.5, 0.0)},
        {"held still after the move", [&] { h.driver.moveTo(target); }, true, true, glm::dvec3(-0.25, 0.5, 0.0)},
        {"released", [&] { h.driver.release(); }, false, false, std::nullopt},
        {"after the release", [&] { h.driver.moveTo(target); }, false, false, std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Emptied so that back() below is a frame drawn by this step and not one left over from an
        // earlier step.
        frames.clear();
        step.input();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().modified, step.modified);
        EXPECT_EQ(h.sceneState.selected(nodeObject(node), 3), step.activeAfter);
        if (step.result) {
            // At zoom 1 the 400 pixel frame shows 2 units, so a pixel is 0.005 units and the
            // tolerance allows two pixels. The z value does not come from the pointer and must
            // stay exactly 0.
            EXPECT_NEAR(frames.back().result.x, step.result->x, 1e-2);
            EXPECT_NEAR(frames.back().result.y, step.result->y, 1e-2);
            EXPECT_EQ(frames.back().result.z, 0.0);
        }
    }
    EXPECT_FALSE(h.sceneState.activeGizmo().has_value());
}

TEST(TransformationGizmo2dTest, AClickWhileAnotherDragIsHeldStartsNothing) {
    NodeOverlayHarness h(oneGroup(glm::dvec3(0.0)));
    const property::EffectObjectId a(id_t(7), property::EffectObjectType::node);
    const property::EffectObjectId b(id_t(8), property::EffectObjectType::node);
    bool showA = false;
    std::vector<bool> modifiedB;
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        // Both positions are made anew in every frame, so a drag cannot carry the handles away and
        // b is still at 0.5 for the second press.
        glm::dvec3 pa(-0.5, 0.0, 0.0);
        glm::dvec3 pb(0.5, 0.0, 0.0);
        overlay.translationGizmo2d.size(8.0, false);
        if (showA) {
            overlay.translationGizmo2d.display(domain, a, pa);
        }
        overlay.translationGizmo2d.display(domain, b, pb);
        // Read straight after b is displayed, because a and b go through the same gizmo object.
        modifiedB.push_back(overlay.translationGizmo2d.modified());
    });
    h.driver.frame();
    // Another handle holds the drag when the press comes (as when two take the same press).
    h.driver.moveTo(h.screen(glm::dvec3(0.5, 0.0, 0.0)));
    // The drag of a is planted after the last frame with the button up, and the button goes down
    // before the next frame is drawn. A frame in between with the button up could end the drag
    // before b sees the press.
    h.sceneState.selectGizmo(a, 3);
    ImGui::GetIO().MouseDown[0] = true;
    h.driver.frame();
    h.driver.moveTo(h.screen(glm::dvec3(0.6, 0.0, 0.0)));
    EXPECT_TRUE(h.sceneState.selected(a, 3));
    EXPECT_FALSE(h.sceneState.selected(b, 3));
    EXPECT_FALSE(modifiedB.back());
    h.driver.release();

    showA = true;
    h.driver.frame();
    EXPECT_FALSE(h.sceneState.activeGizmo().has_value()) << "shown with the button up, the drag has ended";
    h.driver.press(h.screen(glm::dvec3(0.5, 0.0, 0.0)));
    EXPECT_TRUE(h.sceneState.selected(b, 3));
    h.driver.release();
}

TEST(TransformationGizmo2dTest, ADragWhoseHandleIsNotShownEndsWithTheButton) {
    // Handle a is taken and dragged, then no longer shown (its node deselected or removed)
    // when the button comes up. The press in the next frame takes b.
    NodeOverlayHarness h(oneGroup(glm::dvec3(0.0)));
    const property::EffectObjectId a(id_t(7), property::EffectObjectType::node);
    const property::EffectObjectId b(id_t(8), property::EffectObjectType::node);
    bool showA = true;
    // Lives outside the callback, so the position that display writes through the reference lasts
    // from frame to frame and shows how far b was dragged.
    glm::dvec3 pb(0.5, 0.0, 0.0);
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        glm::dvec3 pa(-0.5, 0.0, 0.0);
        overlay.translationGizmo2d.size(8.0, false);
        if (showA) {
            overlay.translationGizmo2d.display(domain, a, pa);
        }
        overlay.translationGizmo2d.display(domain, b, pb);
    });
    h.driver.frame();
    h.driver.press(h.screen(glm::dvec3(-0.5, 0.0, 0.0)));
    h.driver.moveTo(h.screen(glm::dvec3(-0.4, 0.0, 0.0)));
    ASSERT_TRUE(h.sceneState.selected(a, 3));

    showA = false;
    // The pointer comes to rest on b while the button is still down from the press on a. After the
    // release the button goes down again without a move, so the very next frame has to drop the
    // drag of a and let b take the press.
    h.driver.moveTo(h.screen(glm::dvec3(0.5, 0.0, 0.0)));
    h.driver.release();
    ImGui::GetIO().MouseDown[0] = true;
    h.driver.frame();
    h.driver.moveTo(h.screen(glm::dvec3(0.6, 0.1, 0.0)));
    EXPECT_TRUE(h.sceneState.selected(b, 3)) << "the press after the release takes b";
    EXPECT_NEAR(pb.x, 0.6, 1e-2);
    h.driver.release();
    h.driver.frame();
    EXPECT_FALSE(h.sceneState.activeGizmo().has_value());
}

TEST(TransformationGizmo2dTest, ADragReleasedInAFrameWithoutTheSceneIsNotContinuedByTheNextPress) {
    NodeOverlayHarness h(oneGroup(glm::dvec3(0.0)));
    const property::EffectObjectId a(id_t(7), property::EffectObjectType::node);
    bool drawScene = true;
    glm::dvec3 pa(-0.5, 0.0, 0.0);
    // Replaces what the driver draws, so that frames can pass and take pointer input while the
    // overlay is not displayed.
    h.driver.draw([&] {
        if (drawScene) {
            h.drawFrame();
        }
    });
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        overlay.translationGizmo2d.size(8.0, false);
        overlay.translationGizmo2d.display(domain, a, pa);
    });
    h.driver.frame();
    h.driver.press(h.screen(glm::dvec3(-0.5, 0.0, 0.0)));
    h.driver.moveTo(h.screen(glm::dvec3(-0.4, 0.0, 0.0)));
    ASSERT_TRUE(h.sceneState.selected(a, 3));
    // About (-0.4, 0), where the drag has brought the handle. The comparison at the end is exact,
    // since any later write by the old drag would change the value.
    const glm::dvec3 left = pa;

    // Released and pressed again elsewhere while the scene was not drawn (a hidden tab).
    drawScene = false;
    // The button is down in the last frame that shows the scene and down again in the next one
    // that does. A handle that compared just these two frames would take it for one long press and
    // jump to the new pointer position.
    h.driver.release();
    h.driver.press(h.screen(glm::dvec3(0.3, 0.5, 0.0)));
    drawScene = true;
    h.driver.moveTo(h.screen(glm::dvec3(0.3, 0.6, 0.0)));
    h.driver.moveTo(h.screen(glm::dvec3(0.4, 0.6, 0.0)));
    EXPECT_FALSE(h.sceneState.selected(a, 3));
    EXPECT_EQ(pa, left) << "the old drag does not follow the new press";
    h.driver.release();
}

TEST(TransformationGizmo2dTest, APixelSizedHandleKeepsItsSizeAtAnyZoomAndAWorldSizedOneFollowsIt) {
    struct Row {
        std::string name;
        double size;
        // True when size is in effect units, false when it is in pixels.
        bool worldSize;
        double zoom;
        // Pixels to the right of the handle's centre. The size acts as a radius: an 8 pixel handle
        // is hit 6 pixels off and missed 10 pixels off.
        float pointerOffset;
        bool hit;
    };
    // At zoom 1 the 400 pixel frame shows 2 units (200 pixels a unit), at zoom 2 four.
    const std::vector<Row> rows = {
        {"8 pixels, zoom 1, 6 pixels off", 8.0, false, 1.0, 6.0f, true},
        {"8 pixels, zoom 2, 6 pixels off", 8.0, false, 2.0, 6.0f, true},
        {"8 pixels, zoom 1, 10 pixels off", 8.0, false, 1.0, 10.0f, false},
        {"0.05 units, zoom 1 (10 pixels), 8 pixels off", 0.05, true, 1.0, 8.0f, true},
        {"0.05 units, zoom 2 (5 pixels), 8 pixels off", 0.05, true, 2.0, 8.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NodeOverlayHarness h(oneGroup(glm::dvec3(0.0), row.zoom));
        const property::EffectObjectId object(id_t(1), property::EffectObjectType::node);
        h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
            glm::dvec3 p(0.0);
            overlay.translationGizmo2d.size(row.size, row.worldSize);
            overlay.translationGizmo2d.display(domain, object, p);
        });
        h.driver.frame();
        ImVec2 centre = h.screen(glm::dvec3(0.0));
        // The press selects the handle in its own frame, so the hit can be checked without a move.
        // For the last row 0.05 units at 100 pixels a unit make 5 pixels, and the pointer at 8
        // misses.
        h.driver.press(ImVec2(centre.x + row.pointerOffset, centre.y));
        EXPECT_EQ(h.sceneState.selected(object, 3), row.hit);
        h.driver.release();
    }
}

TEST(TransformationGizmo2dTest, TheAngleHandleReturnsTheSignedAngleAndDistanceFromTheOrigin) {
    struct Row {
        std::string name;
        glm::dvec2 target;
        double angle;
        double length;
    };
    // Angles are in degrees from the direction (1, 0), positive counter-clockwise. On the origin
    // the pointer has no direction, so both values keep what they had before the drag, 0 and 0.5,
    // instead of the length falling to 0.
    const std::vector<Row> rows = {
        {"a quarter turn counter-clockwise", {0.0, 0.75}, 90.0, 0.75},
        {"a quarter turn clockwise", {0.0, -0.75}, -90.0, 0.75},
        {"half a turn", {-0.5, 0.0}, 180.0, 0.5},
        {"along the direction, further out", {0.8, 0.0}, 0.0, 0.8},
        {"onto the origin: undefined, kept", {0.0, 0.0}, 0.0, 0.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NodeOverlayHarness h(oneGroup(glm::dvec3(0.0)));
        const property::EffectObjectId object(id_t(1), property::EffectObjectType::node);
        double angle = 0.0;
        double length = 0.5;
        h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
            overlay.translationGizmo2d.size(6.0, false);
            overlay.translationGizmo2d.display(domain, object, angle, length, glm::dvec2(1.0, 0.0), glm::dvec2(0.0));
        });
        h.driver.frame();
        // With angle 0 and length 0.5 the handle lies at origin + 0.5 * (1, 0), so the press goes
        // there.
        h.driver.press(h.screen(glm::dvec3(0.5, 0.0, 0.0)));
        h.driver.moveTo(h.screen(glm::dvec3(row.target, 0.0)));
        h.driver.release();
        EXPECT_NEAR(angle, row.angle, 0.2);
        EXPECT_NEAR(length, row.length, 5e-3);
        EXPECT_TRUE(std::isfinite(angle) && std::isfinite(length));
    }
}

// A parent scaled (2, 2, 1) holding a child turned by 90 degrees in the plane, seen at zoom 2.
emberlume::EffectAsset turnedChild(const glm::dvec3& parentScale) {
    // Zoom 2 shows 2 units to each side of the centre. The longest drag below ends at y = 0.5 +
    // 1.0 = 1.5, which zoom 1 would leave outside the frame.
    emberlume::EffectAsset asset = oneGroup(glm::dvec3(0.0), 2.0);
    auto& scene = asset.effect().sceneGraph();
    scene.atIndex(0).scale() = emberlume::AnimatedProperty<glm::dvec3>(0.0, parentScale);
    auto& child = scene.add<emberlume::GroupNode>(scene.atIndex(0).id());
    // The first component is the angle in the plane.
    child.rotation() = emberlume::AnimatedProperty<glm::dvec3>(0.0, glm::dvec3(90.0, 0.0, 0.0));
    return asset;
}

TEST(TransformationGizmo2dTest, AnAxisHandleMeasuresTheDragAlongTheTurnedAxisInTheParentsScale) {
    struct Row {
        std::string name;
        glm::dvec3 parentScale;
        glm::dvec2 move;
        double distance;
    };
    // The distance is the part of the move along the turned axis, divided by the parent's scale:
    // 1.0 up gives 1.0 / 2 = 0.5, and 0.5 down gives -0.25. A move to the right has no part along
    // that axis and gives 0.
    const std::vector<Row> rows = {
        {"along the axis, parent scale 2", {2.0, 2.0, 1.0}, {0.0, 1.0}, 0.5},
        {"back along the axis", {2.0, 2.0, 1.0}, {0.0, -0.5}, -0.25},
        {"across the axis", {2.0, 2.0, 1.0}, {1.0, 0.0}, 0.0},
        {"collapsed parent: nothing to divide by", {0.0, 2.0, 1.0}, {0.0, 1.0}, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NodeOverlayHarness h(turnedChild(row.parentScale));
        const auto& scene = h.driver.asset().effect().sceneGraph();
        const id_t child = scene.atIndex(1).id();
        std::vector<double> distances;
        h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
            overlay.widthGizmo2d.size(6.0, false);
            distances.push_back(overlay.widthGizmo2d.displayDeltaX(domain, h.driver.asset().effect().sceneGraph(),
                                                                   child, glm::dvec2(0.25, 0.0)));
        });
        h.driver.frame();
        // The child's x axis is turned onto the world's y axis and scaled by the parent's 2; the
        // parent collapsed along x flattens the child's y axis, and the child keeps its angle.
        const glm::dvec3 handle(0.0, 0.5, 0.0);
        h.driver.press(h.screen(handle));
        h.driver.moveTo(h.screen(handle + glm::dvec3(row.move, 0.0)));
        // Has to be read before the release, because the handle reports exactly 0 again once the
        // button is up.
        EXPECT_NEAR(distances.back(), row.distance, 1e-2);
        h.driver.release();
        EXPECT_EQ(distances.back(), 0.0);
    }
}

TEST(TransformationGizmo2dTest, NodeHandlesKeepPositionsFiniteUnderACollapsedParent) {
    // With a parent scale of 0 along x, a world position cannot be turned back into the child's
    // local one, as that would divide by 0.
    NodeOverlayHarness h(turnedChild(glm::dvec3(0.0, 1.0, 1.0)));
    const id_t child = h.driver.asset().effect().sceneGraph().atIndex(1).id();
    std::vector<HandleFrame> frames;
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        overlay.translationGizmo2d.size(8.0, false);
        glm::dvec3 p = overlay.translationGizmo2d.display(domain, h.driver.asset().effect().sceneGraph(), child);
        frames.push_back({overlay.translationGizmo2d.modified(), false, p});
    });
    h.driver.frame();
    h.driver.press(h.screen(glm::dvec3(0.0)));
    h.driver.moveTo(h.screen(glm::dvec3(0.5, 0.5, 0.0)));
    h.driver.release();
    // Covers the frames of the press, the move and the release alike: the drag must report no
    // change and the position must stay exactly where it was.
    for (const HandleFrame& frame : frames) {
        EXPECT_FALSE(frame.modified);
        EXPECT_TRUE(std::isfinite(frame.result.x) && std::isfinite(frame.result.y) && std::isfinite(frame.result.z));
        EXPECT_EQ(frame.result, glm::dvec3(0.0));
    }
}

TEST(TransformationGizmo2dTest, TheLastKeyframeOfARepeatingNodeSitsBeforeTheWrapNotOnTheFirst) {
    emberlume::EffectAsset asset = oneGroup(glm::dvec3(0.0));
    test::repeatMoving(asset.effect().sceneGraph().atIndex(0));
    NodeOverlayHarness h(asset);
    const id_t node = h.driver.asset().effect().sceneGraph().atIndex(0).id();
    std::vector<glm::dvec3> positions;
    std::vector<std::string> failures;
    h.show([&](ProbeNodeOverlay& overlay, const DrawDomain& domain) {
        const auto& scene = h.driver.asset().effect().sceneGraph();
        positions.push_back(overlay.translationGizmo2d.display(domain, scene, node, 0));
        positions.push_back(overlay.translationGizmo2d.display(domain, scene, node, 1));
        // Index 2 is one past the last keyframe. The exception is caught inside the callback, so
        // the frame that is being drawn can still be finished.
        try {
            overlay.translationGizmo2d.display(domain, scene, node, 2);
        } catch (const std::out_of_range& error) {
            failures.push_back(error.what());
        }
    });
    h.driver.frame();
    // Each drawn frame adds two positions, so this also shows that the callback ran once, which
    // the single failure below relies on.
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0].x, 0.0);
    // Evaluated exactly at the wrap, the repeating motion would be back at its start with x = 0.
    // The last keyframe is taken just before it, hence a lower bound and not an exact value.
    EXPECT_GT(positions[1].x, 0.99);
    ASSERT_EQ(failures.size(), 1u);
    // The message has to name the index that was asked for.
    EXPECT_NE(failures[0].find("2"), std::string::npos) << failures[0];
}

}
}
