/*
 * Drives the resolution popup with simulated mouse and keyboard input and checks which scene sizes
 * it sends. Each run resets and opens the dialog, draws some frames, edits the size through the
 * preset list or the width field, and presses a button. The frame body queues a result as soon as
 * the dialog has one, and the press helper then dispatches the queue, so the collected events show
 * exactly what was confirmed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/SceneEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/ResolutionDialog.h"
#include "tests/editor/ui/WidgetHarness.h"

namespace lumeditor::ui {
namespace {

struct ResolutionRequests {
    std::vector<SceneResolutionEvent> seen;
    void onEvent(const SceneResolutionEvent& event) { seen.push_back(event); }
};

// The popup as the tool bar uses it: reset, open, draw every frame, and send the size on OK.
class ResolutionDialogTest : public ::testing::Test {
protected:
    ResolutionDialogTest() {
        localization::LocalizedString::reset();
        events::EventQueueRegistry::resetAll();
        events::EventChannel::subscribe<SceneResolutionEvent>(&requests);
        ui.windowed = false;
    }
    // The queues are reset while the collector they were given still exists, since members are
    // destroyed only after this body has run.
    ~ResolutionDialogTest() override {
        events::EventQueueRegistry::resetAll();
        localization::LocalizedString::reset();
    }

    // Drawn again in each frame. A result is only queued here; the collector sees it when the
    // queue is dispatched.
    void body() {
        dialog.display();
        if (dialog.hasResult()) {
            dialog.queueResult();
        }
    }

    // The size is set before the popup opens. The extra frames let ImGui lay the popup out, so
    // that positions read from it afterwards are settled.
    void open(std::uint32_t width, std::uint32_t height) {
        dialog.reset(width, height);
        dialog.open();
        ui.frames(3, [this] { body(); });
    }

    // A popup that is not modal is a window named after its id, not its title.
    ImGuiWindow* popup() const { return test::WidgetHarness::popupNamed("##Popup_"); }

    // The preset list's arrow: the last item on the first line, 14 font sizes from the left.
    ImVec2 presetArrow() const {
        // The arrow is aimed at 0.75 font sizes inside the list's right end, 14 - 13.25. With a 16
        // pixel font that is 212 pixels right of the padding. Half a frame height down is the
        // middle of the first line.
        ImGuiWindow* window = popup();
        const ImGuiStyle& style = ImGui::GetStyle();
        return ImVec2(window->Pos.x + style.WindowPadding.x + 13.25f * ImGui::GetFontSize(),
                      window->Pos.y + style.WindowPadding.y + ImGui::GetFrameHeight() * 0.5f);
    }

    ImVec2 widthField() const {
        ImGuiWindow* window = popup();
        const ImGuiStyle& style = ImGui::GetStyle();
        return ImVec2(window->Pos.x + style.WindowPadding.x + 20.0f,
                      window->Pos.y + style.WindowPadding.y + ImGui::GetFrameHeight() * 0.5f);
    }

    // Button 0 is OK and button 1 is Cancel, in the order of the labels. One more frame after the
    // click lets the popup close before the queue is dispatched.
    void press(std::size_t button) {
        ImVec2 at = test::WidgetHarness::actionButton(popup(), {"label_ok", "label_cancel"}, button);
        ui.click(at, [this] { body(); });
        ui.frame([this] { body(); });
        events::EventChannel::dispatch<SceneResolutionEvent>();
    }

    ResolutionDialog dialog;
    ResolutionRequests requests;
    test::WidgetHarness ui;
};

// Names and sizes are two parallel lists joined by index, so index 7 must give "HD 720p" in one
// and 1280 x 720 in the other.
TEST_F(ResolutionDialogTest, HoldsTheBoundsAndPresetsTheOtherWindowsShare) {
    EXPECT_EQ(ResolutionDialog::minResolution, 8u);
    EXPECT_EQ(ResolutionDialog::maxResolution, 4096u);
    ASSERT_EQ(ResolutionDialog::presetResolutionNames.size(), 11u);
    ASSERT_EQ(ResolutionDialog::presetResolutionTypes.size(), 11u);
    EXPECT_EQ(ResolutionDialog::presetResolutionNames[7], "HD 720p");
    EXPECT_EQ(ResolutionDialog::presetResolutionTypes[7], std::make_pair(1280u, 720u));
    for (const auto& [width, height] : ResolutionDialog::presetResolutionTypes) {
        EXPECT_GE(width, ResolutionDialog::minResolution);
        EXPECT_LE(width, ResolutionDialog::maxResolution);
        EXPECT_GE(height, ResolutionDialog::minResolution);
        EXPECT_LE(height, ResolutionDialog::maxResolution);
    }
    // A dialog without a reset holds 0 x 0, which lies below the minimum.
    ResolutionDialog neverReset;
    EXPECT_EQ(neverReset.width(), 0u);
    EXPECT_EQ(neverReset.height(), 0u);
}

TEST_F(ResolutionDialogTest, EveryPresetConfirmedWithOkSendsItsSize) {
    for (std::size_t preset = 0; preset < ResolutionDialog::presetResolutionNames.size(); ++preset) {
        SCOPED_TRACE(ResolutionDialog::presetResolutionNames[preset]);
        requests.seen.clear();
        open(640, 480);
        ASSERT_NE(popup(), nullptr);
        // The list entry is picked by the same index that the expected size is read with.
        ASSERT_TRUE(ui.pickFromCombo(presetArrow(), static_cast<int>(preset), [this] { body(); }));
        press(0);
        ASSERT_EQ(requests.seen.size(), 1u);
        EXPECT_EQ(requests.seen[0].frameWidth, ResolutionDialog::presetResolutionTypes[preset].first);
        EXPECT_EQ(requests.seen[0].frameHeight, ResolutionDialog::presetResolutionTypes[preset].second);
        EXPECT_EQ(popup(), nullptr);
        // The result is used up once it is queued; if it stayed, the next frame's body would send
        // the size again.
        EXPECT_FALSE(dialog.hasResult());
    }
}

TEST_F(ResolutionDialogTest, OnlyOkSendsASize) {
    struct Case {
        // A null text leaves the width field alone. The button is not read when the row clicks
        // outside, hence its -1.
        const char* name;
        const char* typed;
        int button;
        bool clickOutside;
        std::vector<std::uint32_t> sentWidths;
    };
    const Case cases[] = {
        {"OK keeps an untouched size outside the bounds", nullptr, 0, false, {2}},
        {"typed below the minimum stops at it", "3", 0, false, {8}},
        {"typed above the maximum stops at it", "50000", 0, false, {4096}},
        {"typed nan is refused", "nan", 0, false, {2}},
        {"Cancel sends nothing", "100", 1, false, {}},
        {"a click outside closes without a result", "100", -1, true, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        requests.seen.clear();
        // Both numbers start outside the bounds of 8 and 4096. Typing "3" gives 8 and "50000"
        // gives 4096, while an untouched or refused field still sends 2.
        open(2, 5000);
        ASSERT_NE(popup(), nullptr);
        if (row.typed != nullptr) {
            // The typed text has to replace the old 2: a "3" added to it would make 23 or 32, and
            // neither bound would stop that.
            ui.doubleClick(widthField(), [this] { body(); });
            ui.type(row.typed, [this] { body(); });
            ui.key(GLFW_KEY_ENTER, [this] { body(); });
        }
        if (row.clickOutside) {
            // This path does not go through the press helper, so it draws the closing frame and
            // dispatches by itself.
            ui.click(ImVec2(1200.0f, 700.0f), [this] { body(); });
            ui.frame([this] { body(); });
            events::EventChannel::dispatch<SceneResolutionEvent>();
            EXPECT_FALSE(dialog.hasResult());
        } else {
            press(static_cast<std::size_t>(row.button));
        }
        EXPECT_EQ(popup(), nullptr);
        std::vector<std::uint32_t> widths;
        // Limits apply to the field that was edited, so a height of 5000 passes even in rows where
        // the width was limited.
        for (const auto& event : requests.seen) {
            widths.push_back(event.frameWidth);
            // The height was left alone: shown and returned as it was given.
            EXPECT_EQ(event.frameHeight, 5000u);
        }
        EXPECT_EQ(widths, row.sentWidths);
    }
}

}
}
