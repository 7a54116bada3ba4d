/*
 * Drives the particle emitter overlay with synthetic mouse and Shift input and checks the asset,
 * the undo stack and the drawn vertices afterwards. The fixture builds an asset, selects its first
 * emitter and runs a frame, so the overlay is laid out before a test reads positions or clicks.
 * Path points are stored in the emitter's own space, so tests carry them through the emitter's
 * base transform into the scene and then to a pixel. Edits that succeed are compared with a JSON
 * snapshot taken beforehand: one undo must bring back the same text.
 */
#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/editor/ui/scene/OverlaySceneFixture.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "editor/ui/scene/OverlayGeometry.h"
#include "editor/ui/scene/ParticleEmitterOverlay.h"
#include "engine/effect/ParticleEmitter.h"
#include "tests/editor/ui/scene/OverlayTestSupport.h"

namespace lumeditor::ui {
namespace {

using Shape = emberlume::ParticleEmitter::Shape;
using test::OverlayScene;
using test::curveThrough;
using test::drawnNear;

// Both segments are equally long, sqrt(0.3² + 0.2²) or about 0.361, so the even times 0, 0.5 and 1
// given by curveThrough are already the arc-length times.
const std::vector<glm::dvec3> pathPoints = {glm::dvec3(-0.3, 0.0, 0.0), glm::dvec3(0.0, 0.2, 0.0),
                                            glm::dvec3(0.3, 0.0, 0.0)};

// A path emitter that is moved, turned and scaled, so its points lie elsewhere in the scene
// than their values say, and a second path emitter after it.
emberlume::EffectAsset pathScene(bool is3d, const std::vector<glm::dvec3>& points) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    if (is3d) {
        // Puts the camera 2 units in front of the plane z = 0, so a point at z = 3 lies 1 unit
        // behind it.
        asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 2.0);
    }
    auto& scene = asset.effect().sceneGraph();
    // Added before the other emitter because the fixture looks this one up under id 0.
    auto& emitter = scene.add<emberlume::ParticleEmitter>(emberlume::id_t());
    emitter.shape(Shape::path);
    emitter.path() = curveThrough(points);
    // In 3D the transform keeps its defaults, which lets those tests compare path values with
    // world positions directly.
    if (!is3d) {
        emitter.position().keyframes(curveThrough({glm::dvec3(0.1, 0.05, 0.0)}));
        emitter.rotation().keyframes(curveThrough({glm::dvec3(20.0, 0.0, 0.0)}));
        emitter.scale().keyframes(curveThrough({glm::dvec3(1.5, 1.5, 1.0)}));
    }
    // Its points lie away from the places the tests click, so a hit on them cannot be mistaken for
    // one on the selected path.
    auto& other = scene.add<emberlume::ParticleEmitter>(emberlume::id_t());
    other.shape(Shape::path);
    other.path() = curveThrough({glm::dvec3(-0.6, -0.6, 0.0), glm::dvec3(-0.5, -0.7, 0.0)});
    return asset;
}

class ParticleEmitterOverlayTest : public ::testing::Test {
protected:
    // The defaults let gtest build the 2D fixture without arguments, while derived fixtures pass
    // their own points. Selection comes before the frame, so that frame already runs with the
    // emitter selected.
    explicit ParticleEmitterOverlayTest(bool is3d = false, const std::vector<glm::dvec3>& points = pathPoints)
        : scene(pathScene(is3d, points)) {
        scene.selection.selectNode(emitterId);
        scene.driver.frame();
    }

    // Looks the node up on each call instead of keeping a reference, because an undo or a refused
    // edit puts asset contents back. A node of another type would throw std::bad_cast here.
    const emberlume::ParticleEmitter& emitter() {
        return dynamic_cast<const emberlume::ParticleEmitter&>(scene.driver.asset().effect().sceneGraph().at(emitterId));
    }
    emberlume::Transform base() {
        return scene.driver.asset().effect().sceneGraph().globalBaseTransform(emitterId, baseContext());
    }
    // Reads the current path, so after a removal or an append k counts in the new order. k must be
    // below the number of points, as nothing checks it.
    glm::dvec3 pointInScene(std::size_t k) { return transformPoint(base().matrix(), emitter().path().points()[k].value); }

    static constexpr emberlume::id_t emitterId{0};
    OverlayScene scene;
};

// Removing the middle of three points leaves the outer two, whose times must be exactly 0 and 1.
// The kept positions are taken before the click, since afterwards index 1 means the former point
// 2.
TEST_F(ParticleEmitterOverlayTest, ShiftAndAClickOnAPointRemovesItAndRetimesThePath) {
    const std::string before = scene.json();
    std::vector<glm::dvec3> kept = {pointInScene(0), pointInScene(2)};
    scene.shift(true);
    scene.driver.click(scene.screen(pointInScene(1)));
    scene.shift(false);

    const auto& points = emitter().path().points();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(test::keyframePositions(emitter().path()), (std::vector<double>{0.0, 1.0}));
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(glm::length(pointInScene(k) - kept[k]), 0.0, 1e-12);
    }
    // Rebuilding the path must not change how it interpolates between points.
    EXPECT_EQ(emitter().path().interpolation(), emberlume::CurveInterpolation::linear);
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

// The new point goes to the end of the path, so it is read back at index 3, and the times of the
// earlier points shift because the total length grows.
TEST_F(ParticleEmitterOverlayTest, ShiftAndAClickInEmptySpaceAppendsAPointUnderTheMouse) {
    const std::string before = scene.json();
    ImVec2 at = scene.screen(glm::dvec3(0.6, -0.5, 0.0));
    scene.shift(true);
    scene.driver.click(at);
    scene.shift(false);

    const auto& points = emitter().path().points();
    ASSERT_EQ(points.size(), 4u);
    glm::dvec3 appended = pointInScene(3);
    // The click lands on a whole pixel, so the expected place is that pixel mapped back to the
    // scene, not the exact (0.6, -0.5) asked for.
    glm::dvec3 expected = scene.world(at);
    EXPECT_NEAR(appended.x, expected.x, 1e-9);
    EXPECT_NEAR(appended.y, expected.y, 1e-9);
    EXPECT_NEAR(appended.z, 0.0, 1e-12);
    // Re-timed by arc length in the emitter's own space.
    std::vector<double> lengths = {0.0};
    for (std::size_t k = 1; k < 4; ++k) {
        lengths.push_back(lengths.back() + glm::length(points[k].value - points[k - 1].value));
    }
    // A time is the length up to the point divided by the total, so the first is 0 and the last is
    // 1. With a total L the second lies at about 0.361 / L.
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(points[k].position, lengths[k] / lengths.back(), 1e-12);
    }
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

TEST_F(ParticleEmitterOverlayTest, ADragMovesThePointWithTheMouseAsOneUndoEntry) {
    const std::string before = scene.json();
    ImVec2 from = scene.screen(pointInScene(0));
    ImVec2 to(from.x + 40.0f, from.y - 30.0f);
    scene.driver.press(from);
    // Four moves of (10, -7.5) pixels add up to (40, -30), which ends exactly on the target pixel.
    // Several frames of dragging are needed to show that they merge into one undo entry.
    for (int step = 1; step <= 4; ++step) {
        scene.driver.moveTo(ImVec2(from.x + 10.0f * static_cast<float>(step), from.y - 7.5f * static_cast<float>(step)));
    }
    scene.driver.release();

    glm::dvec3 expected = scene.world(to);
    EXPECT_NEAR(pointInScene(0).x, expected.x, 1e-9);
    EXPECT_NEAR(pointInScene(0).y, expected.y, 1e-9);
    // A point that was not grabbed must stay at its original value.
    EXPECT_NEAR(glm::length(pointInScene(2) - transformPoint(base().matrix(), pathPoints[2])), 0.0, 1e-12);
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

// A path point that is not a number: any edit of the path is refused by the controller, which
// puts back the whole asset while the overlay is still walking the emitters.
class ParticleEmitterOverlayFailureTest : public ParticleEmitterOverlayTest {
protected:
    // The bad value sits in the middle point, so point 0 still has a usable screen position to
    // click.
    ParticleEmitterOverlayFailureTest()
        : ParticleEmitterOverlayTest(
              false, {pathPoints[0], glm::dvec3(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0), pathPoints[2]}) {}
};

TEST_F(ParticleEmitterOverlayFailureTest, ARefusedEditLeavesTheEffectAndTheOverlayIntact) {
    const std::string before = scene.json();
    scene.shift(true);
    scene.driver.click(scene.screen(pointInScene(0)));
    scene.shift(false);
    // A further frame makes the overlay run once more over the asset that was put back.
    scene.driver.frame();

    ASSERT_FALSE(scene.driver.errors.empty());
    // Comparing text also works with the bad point, which as a number would not even equal itself.
    EXPECT_EQ(scene.json(), before);
    EXPECT_EQ(scene.undoCount(), 0u);
    EXPECT_EQ(emitter().path().points().size(), 3u);
}

class ParticleEmitterOverlay3dTest : public ParticleEmitterOverlayTest {
protected:
    // The first point is 2 units in front of the camera and the second 1 unit behind it, both at
    // the same x and y.
    ParticleEmitterOverlay3dTest()
        : ParticleEmitterOverlayTest(true, {glm::dvec3(0.3, 0.2, 0.0), glm::dvec3(0.3, 0.2, 3.0)}) {}
};

TEST_F(ParticleEmitterOverlay3dTest, APointBehindTheCameraIsNeitherShownNorClickable) {
    // Unclipped, the point behind the camera would land here, mirrored.
    ImVec2 mirrored = scene.domain().worldToScreen(glm::dvec3(0.3, 0.2, 3.0));
    ImVec2 frame = scene.window.framePosition();
    ImVec2 side = scene.window.frameSize();
    // Guards the premise: the mirrored place must be at least 20 pixels inside the left and right
    // sides, or a click there would prove nothing. Dividing by a w of -1 flips the point, so it
    // lands where (-0.6, -0.4, 0) would show.
    ASSERT_GT(mirrored.x, frame.x + 20.0f);
    ASSERT_LT(mirrored.x, frame.x + side.x - 20.0f);
    scene.shift(true);
    scene.driver.click(ImVec2(std::floor(mirrored.x), std::floor(mirrored.y)));
    scene.shift(false);
    // Shift and a click found no point there: it appended one instead of removing the other.
    const auto& points = emitter().path().points();
    // Removing a point would leave one and appending gives three, so the count tells the two
    // outcomes apart.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].value, glm::dvec3(0.3, 0.2, 3.0));
}

TEST_F(ParticleEmitterOverlay3dTest, AClickedPointGetsTheGizmoAndShiftClickAppendsOneUnitPastTheNearPlane) {
    ImVec2 at = scene.screen(glm::dvec3(0.3, 0.2, 0.0));
    scene.driver.click(at);
    auto* overlay = scene.window.overlay<ParticleEmitterOverlay>();
    ASSERT_TRUE(overlay->selectedPathPoint().has_value());
    EXPECT_EQ(*overlay->selectedPathPoint(), 0u);

    ImVec2 empty = scene.screen(glm::dvec3(-0.4, -0.3, 0.0));
    scene.shift(true);
    scene.driver.click(empty);
    scene.shift(false);
    const auto& points = emitter().path().points();
    ASSERT_EQ(points.size(), 3u);
    // Depth 0 gives the point under the mouse on the near plane, and the appended point must lie
    // at distance 1 from it.
    glm::dvec3 nearPoint = scene.domain().screenToWorld(empty, 0.0);
    EXPECT_NEAR(glm::length(points[2].value - nearPoint), 1.0, 1e-9);
}

TEST_F(ParticleEmitterOverlay3dTest, ThePathPointGizmoMovesTheClickedPointInSnappedSteps) {
    scene.driver.userSettings.sceneSettings.snapTranslation = {true, 0.1};
    const glm::dvec3 point(0.3, 0.2, 0.0);
    const ImVec2 at = scene.screen(point);
    scene.driver.click(at);
    ASSERT_EQ(scene.window.overlay<ParticleEmitterOverlay>()->selectedPathPoint(), std::optional<std::size_t>(0));
    scene.driver.frame();
    // Taken after the click, so the comparison covers the drag alone.
    const std::string before = scene.json();
    // 0.33 units right along the gizmo's x arrow: steps of 0.1 round it to 0.3.
    const float unit = scene.domain().worldToScreen(point + glm::dvec3(1.0, 0.0, 0.0)).x - at.x;
    const float l = static_cast<float>(scene.sceneState.manipulator().handlePixels());
    // Grips the x arrow at 60 percent of the handle length, to the right of the point.
    const ImVec2 grip(at.x + 0.6f * l, at.y);
    scene.driver.press(grip);
    ASSERT_TRUE(scene.sceneState.manipulator().isUsing());
    // An intermediate move comes first, and the final result must depend on the total drag of 0.33
    // units. The unit can be up to a pixel too long because the click position is floored, but
    // rounding to steps of 0.1 absorbs that.
    scene.driver.moveTo(ImVec2(grip.x + 0.2f * unit, grip.y));
    scene.driver.moveTo(ImVec2(grip.x + 0.33f * unit, grip.y));
    scene.driver.release();
    scene.driver.frame();
    const auto& points = emitter().path().points();
    ASSERT_EQ(points.size(), 2u);
    // The start at 0.3 plus the snapped step of 0.3 gives 0.6.
    EXPECT_NEAR(points[0].value.x, 0.6, 1e-6);
    EXPECT_NEAR(points[0].value.y, 0.2, 1e-6);
    EXPECT_NEAR(points[0].value.z, 0.0, 1e-6);
    EXPECT_EQ(points[1].value, glm::dvec3(0.3, 0.2, 3.0));
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

// Primary rows act as the control: the same selection, outline corner and drag must work for them,
// so a negative result for a sub-emitter comes from its being one and not from a missed click.
TEST(ParticleEmitterOverlaySubEmitterTest, ASubEmitterIsNeitherOutlinedNorHandledEvenWhenSelected) {
    struct Row {
        std::string name;
        bool is3d;
        bool primary;
    };
    const std::vector<Row> rows = {
        {"2D primary", false, true}, {"2D sub-emitter", false, false},
        {"3D primary", true, true},  {"3D sub-emitter", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset;
        asset.effect() = emberlume::Effect(row.is3d);
        if (row.is3d) {
            asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 5.0);
        }
        auto& emitter = asset.effect().sceneGraph().add<emberlume::ParticleEmitter>(emberlume::id_t());
        emitter.shape(Shape::rectangle);
        emitter.primary(row.primary);
        // The rectangle is scaled to 0.6 by 0.4 around the origin, which puts a corner at (-0.3,
        // -0.2).
        emitter.scale().keyframes(curveThrough({glm::dvec3(0.6, 0.4, 1.0)}));
        OverlayScene scene(asset);
        scene.selection.selectNode(emitter.id());
        scene.driver.frame();
        // A corner of the rectangle outline.
        const ImVec2 corner = scene.domain().worldToScreen(glm::dvec3(-0.3, -0.2, 0.0));
        EXPECT_EQ(drawnNear(ParticleEmitterOverlay::selectedColor, corner) > 0, row.primary);

        const ImVec2 centre = scene.screen(glm::dvec3(0.0));
        const float l = static_cast<float>(scene.sceneState.manipulator().handlePixels());
        // 2D: the move handle at the centre; 3D: the x arrow of the move gizmo.
        const ImVec2 grip = row.is3d ? ImVec2(centre.x + 0.6f * l, centre.y) : centre;
        scene.driver.press(grip);
        if (row.is3d) {
            // Checked in 3D alone; the 2D rows are judged by whether the emitter has moved.
            EXPECT_EQ(scene.sceneState.manipulator().isUsing(), row.primary);
        }
        scene.driver.moveTo(ImVec2(grip.x + 20.0f, grip.y + 10.0f));
        scene.driver.moveTo(ImVec2(grip.x + 40.0f, grip.y + 20.0f));
        scene.driver.release();
        scene.driver.frame();
        // Read from the driver's asset, which is the one the overlay edits.
        const glm::dvec3 moved =
            scene.driver.asset().effect().sceneGraph().at(emitter.id()).position().keyframes().at(0.0);
        EXPECT_EQ(moved != glm::dvec3(0.0), row.primary);
    }
}

}
}
