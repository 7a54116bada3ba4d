/*
 * Drives the preference dialog through simulated input and checks the settings event it sends. The
 * fixture resets the dialog with a copy of the live preferences, draws it on each frame and queues
 * its result once there is one; press() then dispatches the queue, which fills the recorder the
 * tests read. Localization and event queues are shared by the whole process, so the fixture resets
 * both before and after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/ProjectEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/PreferenceDialog.h"
#include "tests/editor/ui/WidgetHarness.h"

namespace lumeditor::ui {
namespace {

// Holds each delivered event in order until a test clears it; the fixture subscribes it by
// address.
struct SettingsRequests {
    std::vector<UserSettingsEvent> seen;
    void onEvent(const UserSettingsEvent& event) { seen.push_back(event); }
};

// Preferences that differ from the defaults everywhere, the dialog's fields included.
settings::UserSettings livePreferences() {
    settings::UserSettings live;
    live.userInterfaceSettings.language = "en";
    live.userInterfaceSettings.theme = settings::ColorTheme::darcula;
    live.userInterfaceSettings.scale = 2;
    live.userInterfaceSettings.tooltips = true;
    live.userInterfaceSettings.customTitleBar = true;
    // A step whose rate is not a whole number: 1 / 0.015 is about 66.7. Turning a rounded rate
    // back into a step would therefore show up as a changed value.
    live.exportSettings.simulationTimeStep = 0.015;
    live.sceneSettings.simulationTimeStep = 0.05;
    live.sceneSettings.cameraSpeed = 3;
    live.sceneSettings.snapRotation = {false, 15.0};
    live.sceneSettings.gridEnabled = false;
    live.projectSettings.active = "/projects/fire.emfx";
    live.projectSettings.recent = {"/projects/fire.emfx", "/projects/smoke.emfx"};
    return live;
}

// The dialog as the interface's root uses it: reset with the live preferences, open, draw
// every frame, and send the edited copy on "Apply".
class PreferenceDialogTest : public ::testing::Test {
public:
    // The members already exist when this body runs, so the address of requests is valid here,
    // while the dialog is built before any language is registered.
    PreferenceDialogTest() {
        localization::LocalizedString::reset();
        localization::LocalizedString::addLanguage("en", {{"label_thislanguage", "English"}});
        localization::LocalizedString::addLanguage("de", {{"label_thislanguage", "Deutsch"}});
        localization::LocalizedString::activeLanguage("en");
        events::EventQueueRegistry::resetAll();
        events::EventChannel::subscribe<UserSettingsEvent>(&requests);
        ui.windowed = false;
    }
    // Runs before the members are destroyed, so the queues are reset while requests still exists.
    ~PreferenceDialogTest() override {
        events::EventQueueRegistry::resetAll();
        localization::LocalizedString::reset();
    }

    // Asks for the result right after drawing, in the same frame as the click that made it. The
    // event is only queued here; nothing arrives until press() dispatches.
    void body() {
        dialog.display();
        if (dialog.hasResult()) {
            dialog.queueResult();
        }
    }
    test::WidgetHarness::Body drawn() {
        return [this] { body(); };
    }

    // reset() gives the dialog the new copy before it is shown, which also drops edits left over
    // from an earlier opening.
    void open(const settings::UserSettings& live) {
        dialog.reset(live);
        dialog.open();
        ui.frames(30, drawn());
    }

    // Null while the dialog is closed, which the tests use to check that a button has closed it.
    ImGuiWindow* popup() const { return test::WidgetHarness::popupNamed(icons::cog); }
    // Rows count within the table of the tab on display: row 0 is the language on the first tab,
    // but the rate once the export tab is shown. Rows 1 to 3 of the first tab are theme, scale and
    // tooltips.
    ImVec2 control(int row, float offset = 10.0f) const {
        return test::WidgetHarness::tableCell(test::WidgetHarness::activeTable(popup()), row, 1, offset);
    }

    void showExportTab() {
        ui.click(test::WidgetHarness::tab(popup(), 1), drawn());
        // Lets the new tab's table be laid out before control() looks for its cells.
        ui.frames(2, drawn());
    }

    // Turns the field into a text input by Ctrl+click for the scale or by double click for the
    // rate. Ctrl+A then selects the old number, so the text replaces it, and Enter commits it.
    void typeInto(ImVec2 field, const std::string& text, bool ctrlClick) {
        if (ctrlClick) {
            ImGui::GetIO().KeyCtrl = true;
            ui.click(field, drawn());
            ImGui::GetIO().KeyCtrl = false;
        } else {
            ui.doubleClick(field, drawn());
        }
        ui.key(GLFW_KEY_A, drawn(), true);
        ui.type(text, drawn());
        ui.key(GLFW_KEY_ENTER, drawn());
    }

    // Presses Apply (0) or Close (1) and delivers what was queued.
    void press(std::size_t button) {
        ui.click(test::WidgetHarness::actionButton(popup(), {"label_apply", "label_close"}, button), drawn());
        // One more frame lets the dialog act on the click before the queue is delivered. Close is
        // dispatched as well, so an event it wrongly queued would be seen.
        ui.frame(drawn());
        events::EventChannel::dispatch<UserSettingsEvent>();
    }

    PreferenceDialog dialog;
    SettingsRequests requests;
    test::WidgetHarness ui;
};

TEST_F(PreferenceDialogTest, ApplySendsTheEditsAndEverythingElseUnchanged) {
    struct Case {
        const char* name;
        // Returns void, as the ASSERT macros inside it require.
        std::function<void(PreferenceDialogTest&)> edit;
        std::function<void(settings::UserSettings&)> expected;
    };
    // Combo picks are by index: language 1 is "de" and theme 2 is Light. A rate becomes the step 1
    // / rate, so 20 gives 0.05, and 1000 is first limited to 100 and gives 0.01. The text 1e999 is
    // too large for a double; like nan it must leave the stored 0.015 alone.
    const std::vector<Case> cases{
        {"nothing edited", [](PreferenceDialogTest&) {}, [](settings::UserSettings&) {}},
        {"another language",
         [](PreferenceDialogTest& t) { ASSERT_TRUE(t.ui.pickFromCombo(t.control(0), 1, t.drawn())); },
         [](settings::UserSettings& s) { s.userInterfaceSettings.language = "de"; }},
        {"the light theme",
         [](PreferenceDialogTest& t) { ASSERT_TRUE(t.ui.pickFromCombo(t.control(1), 2, t.drawn())); },
         [](settings::UserSettings& s) { s.userInterfaceSettings.theme = settings::ColorTheme::light; }},
        {"a typed scale beyond the range stops at 3", [](PreferenceDialogTest& t) { t.typeInto(t.control(2), "7", true); },
         [](settings::UserSettings& s) { s.userInterfaceSettings.scale = 3; }},
        {"a typed negative scale stops at 0", [](PreferenceDialogTest& t) { t.typeInto(t.control(2), "-2", true); },
         [](settings::UserSettings& s) { s.userInterfaceSettings.scale = 0; }},
        {"tooltips off",
         [](PreferenceDialogTest& t) {
             t.ui.click(t.control(3, ImGui::GetFrameHeight() * 0.5f), t.drawn());
         },
         [](settings::UserSettings& s) { s.userInterfaceSettings.tooltips = false; }},
        {"a rate of 20 steps per second",
         [](PreferenceDialogTest& t) {
             t.showExportTab();
             t.typeInto(t.control(0), "20", false);
         },
         [](settings::UserSettings& s) { s.exportSettings.simulationTimeStep = 1.0 / 20.0; }},
        {"a rate beyond 100 stops at 100",
         [](PreferenceDialogTest& t) {
             t.showExportTab();
             t.typeInto(t.control(0), "1000", false);
         },
         [](settings::UserSettings& s) { s.exportSettings.simulationTimeStep = 0.01; }},
        {"a rate of nan is refused",
         [](PreferenceDialogTest& t) {
             t.showExportTab();
             t.typeInto(t.control(0), "nan", false);
         },
         [](settings::UserSettings&) {}},
        {"a rate of 1e999 is refused",
         [](PreferenceDialogTest& t) {
             t.showExportTab();
             t.typeInto(t.control(0), "1e999", false);
         },
         [](settings::UserSettings&) {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The fixture lives through all rows, so earlier events are dropped for the count of 1
        // below to hold.
        requests.seen.clear();
        open(livePreferences());
        ASSERT_NE(popup(), nullptr);
        row.edit(*this);
        press(0);
        ASSERT_EQ(requests.seen.size(), 1u);
        EXPECT_TRUE(requests.seen[0].save);
        settings::UserSettings expected = livePreferences();
        row.expected(expected);
        // Compares the complete settings, so a change to a section the dialog does not show fails
        // too.
        EXPECT_EQ(requests.seen[0].settings, expected);
        EXPECT_EQ(popup(), nullptr);
    }
}

TEST_F(PreferenceDialogTest, CloseSendsNothingAndReopeningShowsTheLivePreferences) {
    open(livePreferences());
    ASSERT_TRUE(ui.pickFromCombo(control(1), 2, drawn()));
    // The pick is already in the dialog's own copy, so the test proves that Close throws away a
    // real edit.
    EXPECT_EQ(dialog.settings().userInterfaceSettings.theme, settings::ColorTheme::light);
    press(1);
    EXPECT_TRUE(requests.seen.empty());
    EXPECT_EQ(popup(), nullptr);
    open(livePreferences());
    EXPECT_EQ(dialog.settings(), livePreferences());
    EXPECT_FALSE(dialog.hasResult());
}

// The rate field shows 1 / step rounded ("%.0f /s"); showing it must not round the step.
TEST_F(PreferenceDialogTest, AStepTheRateFieldOnlyShowsStaysExactlyAsStored) {
    // The value 0.015 is the telling one: it shows as 67, and writing back 1 / 67 would give about
    // 0.0149. The others have whole rates: 100, 3 and 1.
    for (double step : {0.01, 0.015, 1.0 / 3.0, 1.0}) {
        SCOPED_TRACE(step);
        requests.seen.clear();
        settings::UserSettings live = livePreferences();
        live.exportSettings.simulationTimeStep = step;
        open(live);
        showExportTab();
        // Hovering for a few frames draws the field under the pointer without editing it.
        ui.moveTo(control(0), drawn());
        ui.frames(5, drawn());
        press(0);
        ASSERT_EQ(requests.seen.size(), 1u);
        EXPECT_EQ(requests.seen[0].settings.exportSettings.simulationTimeStep, step);
    }
}

TEST_F(PreferenceDialogTest, ALanguageOutsideTheTableIsKeptUntilOneIsPicked) {
    settings::UserSettings live = livePreferences();
    live.userInterfaceSettings.language = "xx";
    open(live);
    press(0);
    ASSERT_EQ(requests.seen.size(), 1u);
    EXPECT_EQ(requests.seen[0].settings.userInterfaceSettings.language, "xx");
    // The order matters as well: the theme picks above use index 2 for Light.
    EXPECT_EQ(PreferenceDialog::uiThemes, (std::vector<std::string>{"Dark", "Darcula", "Light"}));
}

}
}
