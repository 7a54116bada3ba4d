/*
 * Posts scene events to the global event channel, lets the controller dispatch them, and checks
 * where each one ends up. Edits to render settings land in the open project's asset as undoable
 * commands, while viewport preferences land in the user settings and leave history and asset
 * alone. Most tests are tables whose rows pair a posting function with a check, run one after
 * another against the same fixture. Since posting only queues an event, every check has to come
 * after the dispatch call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "editor/controller/SceneController.h"
#include "editor/events/EventChannel.h"
#include "editor/project/SceneRuntime.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::EffectAsset;
using emberlume::RenderSettings;
using events::EventChannel;
using settings::SceneSettings;

// The controller's upper bound for frame sizes in these tests. It lies between the 640 that must
// pass unchanged and the 9000 that must be cut down.
constexpr std::uint32_t deviceMaximum = 2048;

class SceneControllerTest : public test::ControllerTest {
protected:
    // Declared before the controller because members are initialised in this order and the
    // controller is constructed from it. The tests read the controller's writes back through this
    // same object.
    settings::UserSettings userSettings;
    // The device limit is passed as a callback instead of a number, so no graphics device is
    // needed here.
    SceneController controller{userSettings, state, [] { return deviceMaximum; }};
};

TEST_F(SceneControllerTest, RenderSettingEventsBecomeOneUndoableCommandEach) {
    // Each row holds a label, the posting function, the expected command name, a flag for the
    // helper and a check on the edited asset.
    const std::vector<test::EditRow> rows = {
        {"playback speed", [] { EventChannel::queue(ui::ScenePlaybackSpeedEvent{2.5}); },
         "action_setplaybackspeed (label_rendersettings)", true,
         [](const EffectAsset& a) { EXPECT_EQ(a.previewSettings().playbackSpeed, 2.5); }},
        {"playback duration", [] { EventChannel::queue(ui::ScenePlaybackDurationEvent{2.5}); },
         "action_setplaybackduration (label_rendersettings)", true,
         [](const EffectAsset& a) {
             // A positive duration also switches looping on, so one event changes two fields.
             EXPECT_EQ(a.previewSettings().duration, 2.5);
             EXPECT_TRUE(a.previewSettings().loop);
         }},
        {"resolution", [] { EventChannel::queue(ui::SceneResolutionEvent{640, 360}); },
         "action_setresolution (label_rendersettings)", false,
         [](const EffectAsset& a) {
             // One resolution event must reach both the preview and the final render settings.
             // Both 640 and 360 lie inside the accepted range, so they arrive unclamped.
             EXPECT_EQ(a.previewSettings().frameWidth, 640u);
             EXPECT_EQ(a.previewSettings().frameHeight, 360u);
             EXPECT_EQ(a.renderSettings().frameWidth, 640u);
             EXPECT_EQ(a.renderSettings().frameHeight, 360u);
         }},
        {"advanced render settings",
         [] { EventChannel::queue(ui::SceneAdvancedRenderSettingsEvent{glm::dvec3(0.2, 0.3, 0.4), false, 0.5, 2.0}); },
         "action_setrendersettings (label_rendersettings)", true,
         [](const EffectAsset& a) {
             // Walks over both settings objects, so an edit that reached only one of them fails.
             // The bloom of 0.5 and exposure of 2.0 are within their ranges and must arrive
             // exactly as sent.
             for (const RenderSettings* s : {&a.previewSettings(), &a.renderSettings()}) {
                 EXPECT_EQ(s->ambientLighting, glm::dvec3(0.2, 0.3, 0.4));
                 EXPECT_FALSE(s->hdrEnabled);
                 EXPECT_EQ(s->hdrBloomIntensity, 0.5);
                 EXPECT_EQ(s->hdrExposure, 2.0);
             }
         }},
        {"background", [] { EventChannel::queue(ui::SceneBackgroundEvent{true}); },
         "action_togglebackground (label_rendersettings)", true,
         [](const EffectAsset& a) { EXPECT_TRUE(a.previewSettings().backgroundEnabled); }},
        {"image effects", [] { EventChannel::queue(ui::SceneImageEffectsEvent{false}); },
         "action_toggleimageeffects (label_rendersettings)", true,
         [](const EffectAsset& a) { EXPECT_FALSE(a.previewSettings().postProcessingEnabled); }},
        {"background colour", [] { EventChannel::queue(ui::SceneBackgroundColorEvent{glm::dvec4(0.1, 0.2, 0.3, 0.4)}); },
         "action_setbackgroundcolor (label_rendersettings)", true,
         [](const EffectAsset& a) { EXPECT_EQ(a.previewSettings().backgroundColor, glm::dvec4(0.1, 0.2, 0.3, 0.4)); }},
    };
    expectEdits(rows, controller);
}

TEST_F(SceneControllerTest, ValuesAreClampedAndLoopFollowsTheDuration) {
    struct Row {
        std::string name;
        std::function<void()> post;
        std::function<void(const EffectAsset&)> check;
        // Whether the edit must leave the project asking for a renderer update. Here resolution
        // and advanced render settings do, while duration and playback speed do not.
        bool rendererUpdate;
    };
    const std::vector<Row> rows = {
        {"duration zero turns looping off", [] { EventChannel::queue(ui::ScenePlaybackDurationEvent{0.0}); },
         [](const EffectAsset& a) {
             EXPECT_EQ(a.previewSettings().duration, 0.0);
             EXPECT_FALSE(a.previewSettings().loop);
         },
         false},
        {"negative duration kept, looping off", [] { EventChannel::queue(ui::ScenePlaybackDurationEvent{-1.0}); },
         [](const EffectAsset& a) {
             // A negative duration is not raised to zero: -1.0 is stored as it came, and only the
             // loop flag reacts to it.
             EXPECT_EQ(a.previewSettings().duration, -1.0);
             EXPECT_FALSE(a.previewSettings().loop);
         },
         false},
        {"tiny resolution", [] { EventChannel::queue(ui::SceneResolutionEvent{0, 3}); },
         [](const EffectAsset& a) {
             // Both sides have a minimum of 4, so the event's 0 and 3 each become 4. Width is read
             // from the preview and height from the render settings, which covers both targets.
             EXPECT_EQ(a.previewSettings().frameWidth, 4u);
             EXPECT_EQ(a.renderSettings().frameHeight, 4u);
         },
         true},
        {"resolution above the device maximum", [] { EventChannel::queue(ui::SceneResolutionEvent{9000, 100}); },
         [](const EffectAsset& a) {
             // Each side is clamped on its own and the aspect ratio is not kept: 9000 x 100
             // becomes 2048 x 100.
             EXPECT_EQ(a.previewSettings().frameWidth, deviceMaximum);
             EXPECT_EQ(a.renderSettings().frameWidth, deviceMaximum);
             EXPECT_EQ(a.renderSettings().frameHeight, 100u);
         },
         true},
        {"bloom and exposure above",
         [] { EventChannel::queue(ui::SceneAdvancedRenderSettingsEvent{glm::dvec3(0.0), true, 1.5, 250.0}); },
         [](const EffectAsset& a) {
             // The upper bounds are 1.0 for bloom and 100.0 for exposure, so 1.5 and 250.0 are cut
             // to them.
             EXPECT_EQ(a.renderSettings().hdrBloomIntensity, 1.0);
             EXPECT_EQ(a.renderSettings().hdrExposure, 100.0);
         },
         true},
        {"bloom and exposure below",
         [] { EventChannel::queue(ui::SceneAdvancedRenderSettingsEvent{glm::dvec3(0.0), true, -0.2, 0.0}); },
         [](const EffectAsset& a) {
             // Bloom may go down to zero, but exposure stops at 0.01, so a posted 0.0 never leaves
             // the exposure at zero.
             EXPECT_EQ(a.previewSettings().hdrBloomIntensity, 0.0);
             EXPECT_EQ(a.previewSettings().hdrExposure, 0.01);
         },
         true},
        {"playback speed rebuilds nothing", [] { EventChannel::queue(ui::ScenePlaybackSpeedEvent{0.5}); },
         [](const EffectAsset& a) { EXPECT_EQ(a.previewSettings().playbackSpeed, 0.5); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        // Clears the flags after opening, so that the expectations below see only what this row's
        // event raised.
        project().resetModificationFlags();
        row.post();
        controller.dispatch();
        EXPECT_TRUE(errors.empty());
        row.check(asset());
        EXPECT_EQ(project().rendererUpdateNeeded(), row.rendererUpdate);
        EXPECT_FALSE(project().propertyUpdateNeeded());
    }
}

TEST_F(SceneControllerTest, ViewportPreferencesAreStoredButNeverRecorded) {
    struct Row {
        std::string name;
        std::function<void()> post;
        std::function<void(const SceneSettings&)> check;
    };
    const std::vector<Row> rows = {
        {"pause", [] { EventChannel::queue(ui::ScenePlayEvent{false}); },
         [](const SceneSettings& s) { EXPECT_FALSE(s.playing); }},
        {"camera speed", [] { EventChannel::queue(ui::SceneSetCameraSpeedEvent{-3}); },
         [](const SceneSettings& s) { EXPECT_EQ(s.cameraSpeed, -3); }},
        {"snapping",
         [] { EventChannel::queue(ui::SceneSetSnapEvent{{false, 0.5}, {true, 15.0}, {false, 2.0}}); },
         [](const SceneSettings& s) {
             // The three pairs carry different numbers, so a mix-up between translation, rotation
             // and scaling would show.
             EXPECT_EQ(s.snapTranslation, SceneSettings::SnapSetting(false, 0.5));
             EXPECT_EQ(s.snapRotation, SceneSettings::SnapSetting(true, 15.0));
             EXPECT_EQ(s.snapScaling, SceneSettings::SnapSetting(false, 2.0));
         }},
        {"grid", [] { EventChannel::queue(ui::SceneEnableGridEvent{false}); },
         [](const SceneSettings& s) { EXPECT_FALSE(s.gridEnabled); }},
        {"restart keeps the playing flag", [] { EventChannel::queue(ui::SceneRestartEvent{}); },
         [](const SceneSettings& s) { EXPECT_TRUE(s.playing); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        project().resetModificationFlags();
        // Resets the object in place, since the controller keeps working on it. Without this the
        // pause row's false would carry over to the restart row, which expects the default of
        // true.
        userSettings = {};
        row.post();
        controller.dispatch();
        row.check(userSettings.sceneSettings);
        // A preference must neither add an undo step nor mark the effect as modified.
        EXPECT_EQ(undoCount(), 0u);
        EXPECT_FALSE(project().effectAssetModified());
    }
}

// Play and pause both restart the preview's wall-clock timer: the time that passed while the
// preview was paused (or before it played) is not caught up in one burst afterwards.
TEST_F(SceneControllerTest, PlayAndPauseResetTheRuntimeTimer) {
    struct Row {
        std::string name;
        std::function<void()> post;
        // Seconds of simulated time expected after the half second that passes before the event:
        // 0.0 if the event restarted the timer, 0.5 if it left it running.
        double expectedSimulated;
    };
    const std::vector<Row> rows = {
        {"play", [] { EventChannel::queue(ui::ScenePlayEvent{true}); }, 0.0},
        {"pause", [] { EventChannel::queue(ui::ScenePlayEvent{false}); }, 0.0},
        {"another scene event leaves the timer", [] { EventChannel::queue(ui::SceneEnableGridEvent{true}); }, 0.5},
    };
    auto pool = std::make_shared<emberlume::ThreadPool>(1);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        // At speed 1.0 simulated seconds equal clock seconds, which lets the rows state plain
        // numbers.
        project().effectAsset().previewSettings().playbackSpeed = 1.0;
        // The runtime reads the fixture's clock, so time passes only where the test advances it.
        state.runtime = std::make_unique<project::SceneRuntime>(project().effectAsset(), pool, clock);
        clock.advance(0.5);
        row.post();
        controller.dispatch();
        // The clock has not moved since the event, so whatever is simulated here can only be time
        // from before it.
        state.runtime->advance(0.125);
        // Adds the time still pending to the time already simulated, so the result does not depend
        // on how much of it this one call worked off.
        const double simulated =
            state.runtime->effectEngine().runtimeContext().time() + state.runtime->pendingTime();
        EXPECT_DOUBLE_EQ(simulated, row.expectedSimulated);
        // The runtime was built on this project's asset, so it is released before the next row
        // opens the sample again.
        state.runtime.reset();
    }
}

TEST_F(SceneControllerTest, PlayWithoutAProjectIsStillRemembered) {
    // With no project there is no asset to edit, yet the play flag belongs to the user settings
    // and must still be stored.
    state.project.reset();
    EventChannel::queue(ui::ScenePlayEvent{false});
    EventChannel::queue(ui::SceneRestartEvent{});
    EventChannel::queue(ui::SceneBackgroundEvent{true});
    controller.dispatch();
    EXPECT_FALSE(userSettings.sceneSettings.playing);
    // The restart and background events have nothing to act on here and must pass without an
    // error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(SceneControllerTest, CommandsOfOneFrameFollowTheOrderOfTheEventTypes) {
    EventChannel::queue(ui::SceneBackgroundEvent{true});
    EventChannel::queue(ui::SceneResolutionEvent{100, 100});
    controller.dispatch();
    ASSERT_EQ(undoCount(), 2u);
    // The background was posted first but is the newest command, so the resolution ran before it:
    // the order comes from the event types, not from the posting.
    EXPECT_EQ(newestCommand(), "action_togglebackground (label_rendersettings)");
}

}
}
