/*
 * Checks how key, drag and wheel input becomes camera changes in the scene window. Input calls on
 * the controller only add to pending deltas; apply() turns deltas that are large enough into pan
 * or zoom events, and settle() lets those events reach the opened asset. The tests therefore read
 * positionDelta() and its siblings before the frame ends, and camera(), the event log and
 * undoCount() after it. Most tests run a table of rows and reopen an asset for each, so that one
 * row's camera does not carry over into the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "editor/ui/scene/SceneCameraController.h"
#include "tests/editor/ui/scene/SceneWindowTestSupport.h"

namespace lumeditor::ui {
namespace {

using Direction2d = SceneCameraController::Direction2d;
using Direction3d = SceneCameraController::Direction3d;

// The camera is stored exactly as given, with no range check, which is how zoom 0, a negative zoom
// or a vertical pitch gets into an opened asset.
emberlume::EffectAsset assetWithCamera(bool is3d, const emberlume::CameraSettings& camera) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    asset.cameraSettings() = camera;
    return asset;
}

// Angles are in degrees. With both at zero the camera looks down -z; a positive pitch looks up and
// a positive yaw turns left, so yaw 90 faces -x.
emberlume::CameraSettings cameraAt(glm::dvec3 position, double pitch = 0.0, double yaw = 0.0, double zoom = 1.0) {
    emberlume::CameraSettings camera;
    camera.position = position;
    camera.pitch = pitch;
    camera.yaw = yaw;
    camera.zoom = zoom;
    return camera;
}

class SceneCameraControllerTest : public test::SceneProjectFixture {
protected:
    // The asset is opened first because asset() has to refer to the new one when its address is
    // handed to the controller. Tests that open several cameras must go through here each time, or
    // the controller would keep working from the earlier pointer.
    void openCamera(bool is3d, const emberlume::CameraSettings& camera) {
        open(assetWithCamera(is3d, camera));
        controller.effectAsset(&asset());
    }
    // The root's end of a frame and the application's next dispatch.
    void endFrame() {
        controller.apply();
        settle();
    }

    // An alias of the very settings object the controller is constructed with, so a speed written
    // here between two calls is what the next key press has to use.
    settings::SceneSettings& sceneSettings = userSettings.sceneSettings;
    SceneCameraController controller{userSettings.sceneSettings};
};

TEST_F(SceneCameraControllerTest, TheCameraSpeedIsAFactorFromOneSixthToSix) {
    struct Row {
        std::string name;
        std::int32_t speed;
        double factor;
    };
    // From 0 upwards the factor is 1 + speed, below 0 it is 1 / (1 - speed): 5 gives 6, -1 gives
    // 1/2 and -5 gives 1/6. Values outside -5 to 5 count as the nearer end. The smallest integer
    // is a row of its own because negating it does not fit in 32 bits.
    const std::vector<Row> rows = {
        {"slowest", -5, 1.0 / 6.0},
        {"normal", 0, 1.0},
        {"fastest", 5, 6.0},
        {"one below", -1, 0.5},
        {"far below the range", -1000, 1.0 / 6.0},
        {"smallest integer", std::numeric_limits<std::int32_t>::min(), 1.0 / 6.0},
        {"largest integer", std::numeric_limits<std::int32_t>::max(), 6.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(SceneCameraController::speedFactor(row.speed), row.factor);
        // And as the keys feel it: one 2D step is 0.02 x factor.
        openCamera(false, cameraAt({0, 0, 1}));
        sceneSettings.cameraSpeed = row.speed;
        controller.move2d(Direction2d::left);
        // Read before apply(), since the slowest step, 0.02 / 6 or about 0.0033, is too small to
        // be sent alone and shows only as a pending delta.
        EXPECT_DOUBLE_EQ(controller.positionDelta().x, 0.02 * row.factor);
        controller.apply();
    }
}

TEST_F(SceneCameraControllerTest, TheTwoDimensionalZoomStepsTowardsItsTargets) {
    struct Row {
        std::string name;
        double zoom;
        double steps;
        // Empty: no zoom event is sent.
        std::optional<double> zoomAfter;
    };
    // Starting from zoom 1 the target is 1 / (1 + 0.1 x steps): one step in gives 1 / 1.1, ten
    // give 0.5. With 0.4 steps it would be 1 / 1.04, about 0.96, which is close enough to snap
    // back to 1, so nothing is left to send. Results stay within 0.01 and 10, and the last two
    // rows show that unusable stored zooms are brought to one of these limits.
    const std::vector<Row> rows = {
        {"in from 1", 1.0, 1.0, 1.0 / 1.1},
        {"out from 1", 1.0, -1.0, 1.0 / 0.9},
        {"close to 1 snaps to 1", 1.0, 0.4, std::nullopt},
        {"near 1 snaps to exactly 1", 0.8, -2.3, 1.0},
        {"beyond the smallest stays there", 0.01, 1.0, std::nullopt},
        {"beyond the largest stays there", 10.0, -1.0, std::nullopt},
        {"half", 1.0, 10.0, 0.5},
        {"zoom 0 read from a file", 0.0, 1.0, 0.01},
        {"negative zoom read from a file", -1.0, 1.0, 10.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openCamera(false, cameraAt({0, 0, 1}, 0.0, 0.0, row.zoom));
        // Drops whatever opening the asset logged, so that the counts below cover this zoom alone.
        log.clear();
        controller.zoom2d(row.steps);
        endFrame();
        ASSERT_TRUE(log.errors.empty()) << log.errors.front().message;
        if (!row.zoomAfter) {
            EXPECT_TRUE(log.zooms.empty());
            // Compared exactly: a zoom that sends no event must leave the stored value untouched,
            // not merely close.
            EXPECT_EQ(camera().zoom, row.zoom);
            continue;
        }
        ASSERT_EQ(log.zooms.size(), 1u);
        EXPECT_DOUBLE_EQ(camera().zoom, *row.zoomAfter);
        EXPECT_EQ(undoCount(), 1u);
    }
}

TEST_F(SceneCameraControllerTest, SmallChangesWaitUntilTheyPassTheirThresholds) {
    openCamera(true, cameraAt({0, 0, 1}));
    // One pixel across a 1000-pixel image turns by 0.09 degrees: sent at once.
    controller.lookFirstPerson3d(1.0 / 1000.0, 0.0);
    endFrame();
    ASSERT_EQ(log.pans.size(), 1u);
    EXPECT_NEAR(camera().yaw, -0.09, 1e-12);

    // Half the position threshold stays pending, and goes with the next half.
    controller.move({0.005, 0.0, 0.0});
    // 0.005 is below the position threshold of 0.01, so apply() must neither send it nor discard
    // it. If it were discarded, a slow movement made of many small steps would never get anywhere.
    endFrame();
    EXPECT_EQ(log.pans.size(), 1u);
    EXPECT_DOUBLE_EQ(controller.positionDelta().x, 0.005);
    controller.move({0.005, 0.0, 0.0});
    endFrame();
    ASSERT_EQ(log.pans.size(), 2u);
    EXPECT_NEAR(camera().position.x, 0.01, 1e-12);
    // Exactly zero, because any remainder left after sending would be added to the next movement
    // and applied twice.
    EXPECT_EQ(controller.positionDelta(), glm::dvec3(0.0));
    // The continuous camera flight is one undo entry.
    EXPECT_EQ(undoCount(), 1u);
    EXPECT_TRUE(log.zooms.empty());
}

TEST_F(SceneCameraControllerTest, FlightKeysMoveAlongTheViewAsTheCameraFaces) {
    struct Row {
        std::string name;
        emberlume::CameraSettings camera;
        std::vector<Direction3d> keys;
        glm::dvec3 moved;
    };
    const double s = 0.02;
    // At a pitch of 45 degrees a step of 0.02 splits evenly between height and depth, 0.02 /
    // sqrt(2) or about 0.0141 each.
    const double h = s / std::sqrt(2.0);
    // Each key adds its own full step, so forward and right together give {s, 0, -s}, longer than
    // a single step, and opposite keys cancel to zero. With yaw 90 the camera faces -x, which puts
    // its left hand at +z. Forward and backward follow the pitch, while up does not.
    const std::vector<Row> rows = {
        {"forward looking down -z", cameraAt({0, 0, 1}), {Direction3d::forward}, {0, 0, -s}},
        {"forward and right in one frame", cameraAt({0, 0, 1}), {Direction3d::forward, Direction3d::right},
         {s, 0, -s}},
        {"left turned by 90 degrees", cameraAt({0, 0, 1}, 0.0, 90.0), {Direction3d::left}, {0, 0, s}},
        {"up and down cancel", cameraAt({0, 0, 1}, 30.0, 20.0), {Direction3d::up, Direction3d::down}, {0, 0, 0}},
        {"up is the world's up whatever the pitch", cameraAt({0, 0, 1}, 45.0), {Direction3d::up}, {0, s, 0}},
        {"backward looking down at 45 degrees", cameraAt({0, 0, 1}, -45.0), {Direction3d::backward}, {0, h, h}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openCamera(true, row.camera);
        for (Direction3d key : row.keys) {
            controller.moveFirstPerson3d(key);
        }
        EXPECT_NEAR(controller.positionDelta().x, row.moved.x, 1e-12);
        EXPECT_NEAR(controller.positionDelta().y, row.moved.y, 1e-12);
        EXPECT_NEAR(controller.positionDelta().z, row.moved.z, 1e-12);
        glm::dvec3 before = row.camera.position;
        endFrame();
        // One step of 0.02 is over the position threshold, so a single frame is enough for the
        // stored camera to arrive. In the row that cancels out it must simply stay where it was.
        EXPECT_NEAR(glm::length(camera().position - (before + row.moved)), 0.0, 1e-12);
    }
}

TEST_F(SceneCameraControllerTest, OrbitingKeepsTheCameraLookingAtThePivot) {
    struct Row {
        std::string name;
        emberlume::CameraSettings camera;
        double dx;
        double dy;
        glm::dvec3 pivot;
        glm::dvec3 position;
        double pitch;
        double yaw;
    };
    // A whole image of drag is 90 degrees, so 0.5 down is 45. The camera keeps its distance:
    // around the origin it goes from {0, 0, 1} to {-1, 0, 0}, still 1 away, and yaw -90 makes it
    // face +x, back to the pivot. In the first row only the angles change: from {0, 0, 1} the
    // pivot {1, 0, 0} lies along {1, 0, -1}, which is yaw -45.
    const std::vector<Row> rows = {
        {"no move turns to the pivot", cameraAt({0, 0, 1}), 0.0, 0.0, {1, 0, 0}, {0, 0, 1}, 0.0, -45.0},
        {"a whole image across is a quarter turn", cameraAt({0, 0, 1}), 1.0, 0.0, {0, 0, 0}, {-1, 0, 0}, 0.0, -90.0},
        {"half an image down lifts the camera to look down by 45 degrees", cameraAt({0, 0, 1}), 0.0, 0.5, {0, 0, 0},
         {0, std::sqrt(0.5), std::sqrt(0.5)}, -45.0, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openCamera(true, row.camera);
        controller.moveArcball3d(row.dx, row.dy, row.pivot);
        endFrame();
        ASSERT_TRUE(log.errors.empty());
        EXPECT_NEAR(glm::length(camera().position - row.position), 0.0, 1e-9);
        EXPECT_NEAR(camera().pitch, row.pitch, 1e-9);
        EXPECT_NEAR(camera().yaw, row.yaw, 1e-9);
        glm::dvec3 towardsPivot = glm::normalize(row.pivot - camera().position);
        // A second controller has no pending deltas, so its direction comes from the pitch and yaw
        // stored in the asset. This ties the angle convention to the direction the controller
        // computes from it.
        SceneCameraController reader(sceneSettings);
        reader.effectAsset(&asset());
        EXPECT_NEAR(glm::length(reader.cameraDirection() - towardsPivot), 0.0, 1e-9);
    }
}

TEST_F(SceneCameraControllerTest, OrbitingACameraThatAlreadyFacesThePivotSendsNothing) {
    openCamera(true, cameraAt({0, 0, 1}));
    // The pivot lies straight ahead on -z and the drag is zero, so neither position nor angles
    // change. An event here would add an undo entry for a click that did nothing.
    controller.moveArcball3d(0.0, 0.0, {0, 0, -3});
    endFrame();
    EXPECT_TRUE(log.pans.empty());
    EXPECT_EQ(undoCount(), 0u);
}

TEST_F(SceneCameraControllerTest, WithoutAnAssetNothingIsAccumulatedOrSent) {
    // Every operation gets a non-zero argument or a real key, so one that ignored the absent asset
    // would show up in a delta straight away.
    const std::vector<std::pair<std::string, std::function<void()>>> rows = {
        {"2D key", [this] { controller.move2d(Direction2d::up); }},
        {"2D drag", [this] { controller.move2d(0.5, 0.5); }},
        {"2D zoom", [this] { controller.zoom2d(1.0); }},
        {"look", [this] { controller.lookFirstPerson3d(0.5, 0.5); }},
        {"orbit", [this] { controller.moveArcball3d(0.5, 0.5, {1, 2, 3}); }},
        {"move", [this] { controller.move({1, 1, 1}); }},
        {"3D key", [this] { controller.moveFirstPerson3d(Direction3d::forward); }},
        {"3D zoom", [this] { controller.zoom3d(1.0); }},
    };
    open(assetWithCamera(true, cameraAt({0, 0, 1})));
    controller.effectAsset(nullptr);
    for (const auto& [name, operation] : rows) {
        SCOPED_TRACE(name);
        operation();
        EXPECT_EQ(controller.positionDelta(), glm::dvec3(0.0));
        EXPECT_EQ(controller.pitchDelta(), 0.0);
        EXPECT_EQ(controller.yawDelta(), 0.0);
        EXPECT_EQ(controller.zoomDelta(), 0.0);
    }
    endFrame();
    EXPECT_TRUE(log.pans.empty());
    EXPECT_TRUE(log.zooms.empty());
}

// A camera read from a file may be degenerate, and preferences may hold any integer: whatever
// the input, only finite values are sent and the camera stays finite.
TEST_F(SceneCameraControllerTest, DegenerateCamerasNeverSendValuesThatAreNotFinite) {
    struct Row {
        std::string name;
        bool is3d;
        emberlume::CameraSettings camera;
        std::int32_t speed;
        std::function<void(SceneCameraController&)> input;
        // Whether a pan event is expected. Zoom events are only checked for being finite, so the
        // wheel row says false here whether or not a zoom is sent.
        bool moves;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Row> rows = {
        {"looking straight up, moving right", true, cameraAt({0, 0, 1}, 90.0), 0,
         [](SceneCameraController& c) { c.moveFirstPerson3d(Direction3d::right); }, true},
        {"looking straight down, moving left", true, cameraAt({0, 0, 1}, -90.0, 30.0), 0,
         [](SceneCameraController& c) { c.moveFirstPerson3d(Direction3d::left); }, true},
        {"looking straight up, orbiting", true, cameraAt({0, 0, 1}, 90.0), 0,
         [](SceneCameraController& c) { c.moveArcball3d(0.1, 0.1, {0, 3, 1}); }, true},
        {"standing on the pivot", true, cameraAt({0, 0, 1}), 0,
         [](SceneCameraController& c) { c.moveArcball3d(0.3, 0.2, {0, 0, 1}); }, false},
        {"zoom 0 with the wheel", false, cameraAt({0, 0, 1}, 0.0, 0.0, 0.0), 0,
         [inf](SceneCameraController& c) { c.zoom2d(-inf); }, false},
        {"smallest camera speed", false, cameraAt({0, 0, 1}), std::numeric_limits<std::int32_t>::min(),
         [](SceneCameraController& c) {
             // At the slowest speed one step is 0.02 / 6, about 0.0033. Four add up to about
             // 0.0133 and pass the 0.01 threshold, so a pan is sent; a single step would stay
             // pending.
             for (int i = 0; i < 4; ++i) {
                 c.move2d(Direction2d::right);
             }
         },
         true},
        {"non-finite drags are dropped", true, cameraAt({0, 0, 1}), 0,
         [nan, inf](SceneCameraController& c) {
             // Each call has one non-finite argument and must be dropped as a whole, including the
             // orbit, whose drag is valid but whose pivot is not.
             c.lookFirstPerson3d(nan, 0.0);
             c.move2d(inf, 0.0);
             c.zoom3d(nan);
             c.moveArcball3d(0.1, 0.0, {nan, 0, 0});
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openCamera(row.is3d, row.camera);
        sceneSettings.cameraSpeed = row.speed;
        log.clear();
        row.input(controller);
        EXPECT_TRUE(finite(controller.positionDelta()));
        EXPECT_TRUE(std::isfinite(controller.pitchDelta()) && std::isfinite(controller.yawDelta()));
        endFrame();
        for (const CameraPanEvent& pan : log.pans) {
            EXPECT_TRUE(finite(pan.position) && std::isfinite(pan.pitch) && std::isfinite(pan.yaw));
        }
        for (const CameraZoomEvent& zoom : log.zooms) {
            EXPECT_TRUE(std::isfinite(zoom.zoom));
        }
        EXPECT_TRUE(log.errors.empty());
        EXPECT_EQ(!log.pans.empty(), row.moves);
        EXPECT_TRUE(finite(camera().position));
        // Nothing that stayed pending poisons the next change either.
        controller.move({0.5, 0.0, 0.0});
        endFrame();
        EXPECT_TRUE(finite(camera().position));
        EXPECT_TRUE(log.errors.empty());
    }
}

TEST_F(SceneCameraControllerTest, AVerticalViewMovesSidewaysAlongTheYaw) {
    // Looking straight up the cross product with the world up vanishes; the yaw still says
    // where the right hand is.
    openCamera(true, cameraAt({0, 0, 1}, 90.0, 90.0));
    controller.moveFirstPerson3d(Direction3d::right);
    glm::dvec3 moved = controller.positionDelta();
    EXPECT_NEAR(moved.x, 0.0, 1e-9);
    EXPECT_NEAR(moved.y, 0.0, 1e-9);
    EXPECT_NEAR(moved.z, -0.02, 1e-9);
}

}
}
