/*
 * Drives CameraController through the event channel: a test queues camera events, dispatches the
 * controller, then reads the camera settings, the undo stack and the collected errors. The tests
 * cover the command each event leaves, the ranges values are brought into, fitting to the frame,
 * repeated resets and events without a project. A queued event takes effect only in a dispatch, so
 * the order of queue, dispatch and check matters in each test.
 */
#include <gtest/gtest.h>

#include "editor/controller/CameraController.h"
#include "editor/events/EventChannel.h"
#include "editor/rendering/SimulationUtil.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::CameraSettings;
using emberlume::EffectAsset;
using events::EventChannel;

class CameraControllerTest : public test::ControllerTest {
protected:
    CameraController controller{state};
};

// A row gives its name, the event to post, the expected command name, whether a repeat may merge
// into the same undo entry, and a check of the result. Reset has false there, since two resets
// stay two entries.
TEST_F(CameraControllerTest, EveryEventOfTheTableBecomesOneUndoableCommand) {
    const std::vector<test::EditRow> rows = {
        {"reset after a change",
         [] { EventChannel::queue(ui::CameraResetEvent{}); }, "action_resetview (label_camera)", false,
         [](const EffectAsset& a) { EXPECT_EQ(a.cameraSettings(), CameraSettings()); }},
        {"pan",
         [] { EventChannel::queue(ui::CameraPanEvent{glm::dvec3(1, 2, 3), 30.0, -45.0}); },
         "action_pan (label_camera)", true,
         [](const EffectAsset& a) {
             // Pitch 30 and yaw -45 lie inside their ranges and arrive unchanged. The zoom, field
             // of view and roll expected below are the ones reopen sets.
             EXPECT_EQ(a.cameraSettings().position, glm::dvec3(1, 2, 3));
             EXPECT_EQ(a.cameraSettings().pitch, 30.0);
             EXPECT_EQ(a.cameraSettings().yaw, -45.0);
             // A pan never touches zoom, field of view or roll.
             EXPECT_EQ(a.cameraSettings().zoom, 2.0);
             EXPECT_EQ(a.cameraSettings().fieldOfView, 45.0);
             EXPECT_EQ(a.cameraSettings().roll, 5.0);
         }},
        {"zoom", [] { EventChannel::queue(ui::CameraZoomEvent{3.5}); }, "action_zoom (label_camera)", true,
         [](const EffectAsset& a) { EXPECT_EQ(a.cameraSettings().zoom, 3.5); }},
        {"field of view", [] { EventChannel::queue(ui::CameraFieldOfViewEvent{90.0}); },
         "action_changefov (label_camera)", true,
         [](const EffectAsset& a) { EXPECT_EQ(a.cameraSettings().fieldOfView, 90.0); }},
    };
    // Start every row from a camera that differs from the defaults in every field.
    auto reopen = [this] {
        openSample();
        // Written straight into the settings and not through an event, so it leaves no command on
        // the undo stack.
        project().effectAsset().cameraSettings() = CameraSettings{glm::dvec3(4, 5, 6), 2.0, 45.0, 10.0, 20.0, 5.0};
    };
    // The project is passed as a getter because each reopen replaces it; a reference taken here
    // would still name the earlier one.
    test::expectEditRows(rows, controller, reopen, [this]() -> project::EffectProject& { return project(); }, clock,
                         errors);
}

// Pitch, zoom and field of view are clamped, to -89..89, 0.01..10 and 1..180, while yaw wraps by
// whole turns into -180..180 with both edges kept. So 190 becomes 190 - 360 = -170, 600 becomes
// 600 - 720 = -120, and -1170 becomes -1170 + 1080 = -90.
TEST_F(CameraControllerTest, ValuesAreBroughtIntoTheirRanges) {
    struct Row {
        std::string name;
        std::function<void()> post;
        std::function<double(const CameraSettings&)> field;
        double expected;
    };
    // Pitch and yaw are captured by value, since the returned function runs after this call has
    // ended.
    auto pan = [](double pitch, double yaw) {
        return [=] { EventChannel::queue(ui::CameraPanEvent{glm::dvec3(0.0), pitch, yaw}); };
    };
    auto pitch = [](const CameraSettings& c) { return c.pitch; };
    auto yaw = [](const CameraSettings& c) { return c.yaw; };
    auto zoom = [](const CameraSettings& c) { return c.zoom; };
    auto fov = [](const CameraSettings& c) { return c.fieldOfView; };
    const std::vector<Row> rows = {
        {"pitch above", pan(95, 0), pitch, 89.0},
        {"pitch below", pan(-100, 0), pitch, -89.0},
        {"yaw just above", pan(0, 190), yaw, -170.0},
        {"yaw just below", pan(0, -190), yaw, 170.0},
        {"yaw at the edge stays", pan(0, 180), yaw, 180.0},
        {"yaw at the lower edge stays", pan(0, -180), yaw, -180.0},
        {"yaw more than a turn out", pan(0, 600), yaw, -120.0},
        {"yaw many turns below", pan(0, -3 * 360.0 - 90.0), yaw, -90.0},
        {"zoom zero", [] { EventChannel::queue(ui::CameraZoomEvent{0.0}); }, zoom, 0.01},
        {"zoom large", [] { EventChannel::queue(ui::CameraZoomEvent{50.0}); }, zoom, 10.0},
        {"field of view zero", [] { EventChannel::queue(ui::CameraFieldOfViewEvent{0.0}); }, fov, 1.0},
        {"field of view large", [] { EventChannel::queue(ui::CameraFieldOfViewEvent{200.0}); }, fov, 180.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        // With the flags cleared first, the last two checks of the loop speak for the camera edit
        // alone: it asks for neither a renderer nor a property update.
        project().resetModificationFlags();
        row.post();
        controller.dispatch();
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(row.field(asset().cameraSettings()), row.expected);
        EXPECT_EQ(undoCount(), 1u);
        EXPECT_FALSE(project().rendererUpdateNeeded());
        EXPECT_FALSE(project().propertyUpdateNeeded());
    }
}

TEST_F(CameraControllerTest, FitToFrameTakesTheFramingOfTheLiveAssetAsOneEntry) {
    project().effectAsset().cameraSettings() = CameraSettings{glm::dvec3(4, 5, 6), 2.0, 45.0, 10.0, 20.0, 5.0};
    const CameraSettings before = asset().cameraSettings();
    // Computed before the event is dispatched, so both this call and the controller start from the
    // same camera.
    const CameraSettings expected = rendering::autoCrop(asset(), CameraController::fitQuality);
    EventChannel::queue(ui::CameraAutoCropEvent{});
    controller.dispatch();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(newestCommand(), "action_fitframe (label_camera)");
    EXPECT_EQ(undoCount(), 1u);
    EXPECT_EQ(asset().cameraSettings(), expected);
    // A second fit is its own entry, never merged into the first.
    EventChannel::queue(ui::CameraAutoCropEvent{});
    controller.dispatch();
    EXPECT_EQ(undoCount(), 2u);
    // Two entries take two undos. The second must bring back the camera set by hand at the start,
    // not the defaults.
    project().undo();
    project().undo();
    EXPECT_EQ(asset().cameraSettings(), before);
}

// The second reset finds the camera already at its defaults and still leaves an entry, so a reset
// that changes nothing is recorded too.
TEST_F(CameraControllerTest, ResetsInARowAreSeparateEntries) {
    EventChannel::queue(ui::CameraResetEvent{});
    EventChannel::queue(ui::CameraResetEvent{});
    controller.dispatch();
    EXPECT_EQ(undoCount(), 2u);
}

TEST_F(CameraControllerTest, EventsWithoutAnOpenProjectChangeNothing) {
    // The undo stack goes with the project, so the check left is that no handler reported an
    // error.
    state.project.reset();
    EventChannel::queue(ui::CameraResetEvent{});
    EventChannel::queue(ui::CameraZoomEvent{2.0});
    EventChannel::queue(ui::CameraPanEvent{});
    EventChannel::queue(ui::CameraFieldOfViewEvent{});
    controller.dispatch();
    EXPECT_TRUE(errors.empty());
}

}
}
