/*
 * Operates the dialog for new projects as a user would, with the shipped presets, and checks the
 * request it produces, its preset lists, its hover previews and its icon font. The fixture draws
 * the dialog through one body function, which also queues a finished result; press() then
 * dispatches the queue, and that is when a request reaches the recorder. Positions to click are
 * computed from the live ImGui layout, so the popup has to be open and drawn before one is asked
 * for.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/assets/EffectPresetPathRepository.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/ProjectEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Context.h"
#include "editor/ui/Icons.h"
#include "editor/ui/NewProjectDialog.h"
#include "tests/editor/ui/GlInterfaceScene.h"

namespace lumeditor::ui {
namespace {

// Collects the dispatched requests in order. It is subscribed by its address, so it has to stay in
// place while events can be dispatched.
struct ProjectRequests {
    std::vector<NewProjectEvent> seen;
    void onEvent(const NewProjectEvent& event) { seen.push_back(event); }
};

// The dialog as the interface's root uses it, with the shipped effect presets: reset and open
// on request, draw every frame, and send the choices on "Create".
class NewProjectDialogGlTest : public ::testing::Test {
public:
    NewProjectDialogGlTest() {
        localization::LocalizedString::reset();
        // Global event state is reset before anything subscribes, so a request left over from an
        // earlier test does not count here.
        events::EventQueueRegistry::resetAll();
        events::EventChannel::subscribe<NewProjectEvent>(&requests);
        // Both repositories search the same folder; the flags keep the 2D presets in one and the
        // 3D presets in the other.
        presets2d.discover(test::GlInterfaceScene::shippedData() / "effects", true, false);
        presets3d.discover(test::GlInterfaceScene::shippedData() / "effects", false, true);
        dialog = std::make_unique<NewProjectDialog>(*scene.gl.device, *scene.resources, scene.effects);
        dialog->effectPreset2dRepository(&presets2d);
        dialog->effectPreset3dRepository(&presets3d);
        scene.ui.windowed = false;
    }
    ~NewProjectDialogGlTest() override {
        // This body runs before the members are destroyed: the dialog goes while the scene it
        // draws with exists, and the queues are reset while the subscribed recorder is still
        // there.
        dialog.reset();
        events::EventQueueRegistry::resetAll();
    }

    void body() {
        dialog->display();
        // A result is queued in the frame that yields it; nobody receives it until the queue is
        // dispatched.
        if (dialog->hasResult()) {
            dialog->queueResult();
        }
    }
    // The scene's input helpers draw frames as they go, so each of them is handed the body to
    // draw.
    test::WidgetHarness::Body drawn() {
        return [this] { body(); };
    }

    void open() {
        // Resetting first drops the choices of an earlier opening, which lets several cases share
        // one dialog.
        dialog->reset();
        dialog->open();
        scene.ui.frames(3, drawn());
    }

    // Null once the dialog has closed, which the tests use to check that it did.
    ImGuiWindow* popup() const { return test::WidgetHarness::popupNamed(icons::file); }

    // The two square buttons centred above the table: 2D left, 3D right.
    ImVec2 dimensionButton(bool is3d) const {
        // With content from 0 to 400, a font size of 16 and a spacing of 8, a button is 64 wide
        // and the centre is 200: 2D is clicked at 200 - 4 - 32 = 164 and 3D at 236, both 32 below
        // the content's start.
        ImGuiWindow* window = popup();
        const float size = 4.0f * ImGui::GetFontSize();
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        float centre = (window->ContentRegionRect.Min.x + window->ContentRegionRect.Max.x) * 0.5f;
        float x = is3d ? centre + 0.5f * spacing + 0.5f * size : centre - 0.5f * spacing - 0.5f * size;
        return ImVec2(x, window->DC.CursorStartPos.y + 0.5f * size);
    }

    ImVec2 presetCombo() const {
        return test::WidgetHarness::tableCell(test::WidgetHarness::activeTable(popup()), 0, 1, 40.0f);
    }
    // The resolution row's preset arrow, at the right end of its 14 font sizes.
    ImVec2 resolutionPresets() const {
        // The arrow is 1.5 font sizes wide, so its centre lies 0.75 before the end of the 14:
        // 13.25 font sizes, plus the spacing in front of it.
        return test::WidgetHarness::tableCell(test::WidgetHarness::activeTable(popup()), 1, 1,
                                              13.25f * ImGui::GetFontSize() + ImGui::GetStyle().ItemInnerSpacing.x);
    }

    // The resolution row's width and height fields, side by side in front of the preset arrow.
    ImVec2 resolutionField(bool height) const {
        const float fontSize = ImGui::GetFontSize();
        const float spacing = ImGui::GetStyle().ItemInnerSpacing.x;
        // What the arrow and one spacing leave of the row is halved. For a font size of 16 and a
        // spacing of 4 that is (224 - 24 - 4) / 2 = 98, so the height field is clicked at 98 + 4 +
        // 20 = 122.
        const float field = 0.5f * (14.0f * fontSize - 1.5f * fontSize - spacing);
        return test::WidgetHarness::tableCell(test::WidgetHarness::activeTable(popup()), 1, 1,
                                              height ? field + spacing + 20.0f : 20.0f);
    }
    // A double click turns the field into a text field with its text selected; the text replaces it.
    void typeInto(ImVec2 field, const std::string& text) {
        // Some frames pass first, so that an earlier click does not count towards the double
        // click.
        scene.ui.frames(30, drawn());
        scene.ui.doubleClick(field, drawn());
        scene.ui.type(text, drawn());
    }
    void key(int glfwKey) {
        scene.ui.key(glfwKey, drawn());
        // The effect of a key, such as Tab moving on to the next field, needs further frames
        // before input can continue.
        scene.ui.frames(2, drawn());
    }

    void press(std::size_t button) {
        // Button 0 is "Create" and 1 is "Cancel", by their place in this list. The extra frame
        // lets the body queue the result before the dispatch delivers it.
        scene.ui.click(test::WidgetHarness::actionButton(popup(), {"label_create", "label_cancel"}, button), drawn());
        scene.ui.frame(drawn());
        events::EventChannel::dispatch<NewProjectEvent>();
    }

    test::GlInterfaceScene scene;
    assets::EffectPresetPathRepository presets2d;
    assets::EffectPresetPathRepository presets3d;
    std::unique_ptr<NewProjectDialog> dialog;
    ProjectRequests requests;
};

std::vector<std::string> names(const std::vector<NewProjectDialog::Preset>& presets) {
    std::vector<std::string> result;
    for (const auto& preset : presets) {
        result.push_back(preset.first);
    }
    return result;
}

TEST_F(NewProjectDialogGlTest, PresetsAreListedByCategoryAndStemAfterTheDefault) {
    EXPECT_EQ(names(dialog->presets2d()),
              (std::vector<std::string>{"Default", "Fire/Campfire2D", "Magic/Portal2D", "Smoke/Smoke2D"}));
    EXPECT_EQ(names(dialog->presets3d()), (std::vector<std::string>{"Default", "Debris/Debris3D", "Fire/Sparks3D",
                                                                    "Magic/Orb3D", "Smoke/Smoke3D"}));
    // The default has no file: its empty path is what a request carries when no preset was chosen.
    EXPECT_TRUE(dialog->presets2d()[0].second.empty());

    assets::EffectPresetPathRepository sameStems;
    sameStems.addPresetPath("Fire", "/presets/Fire/Burst.emfx", true, true);
    sameStems.addPresetPath("Magic", "/presets/Magic/Burst.emfx", true, true);
    dialog->effectPreset2dRepository(&sameStems);
    ASSERT_EQ(names(dialog->presets2d()), (std::vector<std::string>{"Default", "Fire/Burst", "Magic/Burst"}));
    // Two rows: the second one picked stays apart from the first.
    open();
    // Rows count from 0 with the default first, so 2 is "Magic/Burst".
    ASSERT_TRUE(scene.ui.pickFromCombo(presetCombo(), 2, drawn()));
    EXPECT_EQ(dialog->presetPath(), std::filesystem::path("/presets/Magic/Burst.emfx"));
    EXPECT_EQ(dialog->presetName(), "Magic/Burst");

    // A null repository is allowed and leaves just the default.
    dialog->effectPreset3dRepository(nullptr);
    EXPECT_EQ(names(dialog->presets3d()), (std::vector<std::string>{"Default"}));
}

TEST_F(NewProjectDialogGlTest, CreateSendsTheFourChoices) {
    struct Case {
        const char* name;
        // A failing ASSERT in one of these functions only leaves that function: the case goes on
        // to press the button, with the failure already recorded.
        std::function<void(NewProjectDialogGlTest&)> choose;
        NewProjectEvent expected;
    };
    const auto shipped = test::GlInterfaceScene::shippedData() / "effects";
    // The expected values are preset path, 3D flag, width and height.
    const std::vector<Case> cases{
        {"the defaults", [](NewProjectDialogGlTest&) {}, {{}, false, 1024, 1024}},
        {"3D", [](NewProjectDialogGlTest& t) { t.scene.ui.click(t.dimensionButton(true), t.drawn()); },
         {{}, true, 1024, 1024}},
        {"a 2D preset",
         [](NewProjectDialogGlTest& t) { ASSERT_TRUE(t.scene.ui.pickFromCombo(t.presetCombo(), 1, t.drawn())); },
         {shipped / "Fire/Campfire2D.emfx", false, 1024, 1024}},
        {"a preset, then 3D: the preset becomes the 3D default",
         [](NewProjectDialogGlTest& t) {
             // The chosen preset belongs to 2D, so changing the dimension has to drop it.
             ASSERT_TRUE(t.scene.ui.pickFromCombo(t.presetCombo(), 1, t.drawn()));
             t.scene.ui.click(t.dimensionButton(true), t.drawn());
         },
         {{}, true, 1024, 1024}},
        {"a preset, then 2D again: nothing changes",
         [](NewProjectDialogGlTest& t) {
             ASSERT_TRUE(t.scene.ui.pickFromCombo(t.presetCombo(), 2, t.drawn()));
             t.scene.ui.click(t.dimensionButton(false), t.drawn());
         },
         {shipped / "Magic/Portal2D.emfx", false, 1024, 1024}},
        {"a 3D preset",
         [](NewProjectDialogGlTest& t) {
             // The dimension comes first because the combo lists the presets of the current one;
             // row 3 of the 3D list, after the default, debris and fire, is "Magic/Orb3D".
             t.scene.ui.click(t.dimensionButton(true), t.drawn());
             ASSERT_TRUE(t.scene.ui.pickFromCombo(t.presetCombo(), 3, t.drawn()));
         },
         {shipped / "Magic/Orb3D.emfx", true, 1024, 1024}},
        {"a resolution preset is kept when the dimension changes",
         [](NewProjectDialogGlTest& t) {
             ASSERT_TRUE(t.scene.ui.pickFromCombo(t.resolutionPresets(), 7, t.drawn()));
             t.scene.ui.click(t.dimensionButton(true), t.drawn());
         },
         {{}, true, 1280, 720}},
        // A typed size is kept however its edit ends but Escape.
        {"width, Tab, height, Tab",
         [](NewProjectDialogGlTest& t) {
             t.typeInto(t.resolutionField(false), "640");
             t.key(GLFW_KEY_TAB);
             // Tab has already opened the height field with its text selected, so typing replaces
             // it without a double click.
             t.scene.ui.type("480", t.drawn());
             t.key(GLFW_KEY_TAB);
         },
         {{}, false, 640, 480}},
        {"height, Create", [](NewProjectDialogGlTest& t) { t.typeInto(t.resolutionField(true), "480"); },
         {{}, false, 1024, 480}},
        {"width, a click on the 2D button above",
         [](NewProjectDialogGlTest& t) {
             // The button is not yet clicked when the edit is still open: the click has to keep
             // the typed width, and as 2D is already chosen nothing else changes.
             t.typeInto(t.resolutionField(false), "640");
             t.scene.ui.click(t.dimensionButton(false), t.drawn());
         },
         {{}, false, 640, 1024}},
        {"width, Escape",
         [](NewProjectDialogGlTest& t) {
             t.typeInto(t.resolutionField(false), "640");
             // Escape has to undo the edit alone; if it closed the dialog, there would be no
             // button left to press.
             t.key(GLFW_KEY_ESCAPE);
         },
         {{}, false, 1024, 1024}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        requests.seen.clear();
        open();
        ASSERT_NE(popup(), nullptr);
        row.choose(*this);
        press(0);
        ASSERT_EQ(requests.seen.size(), 1u);
        EXPECT_EQ(requests.seen[0].presetPath, row.expected.presetPath);
        EXPECT_EQ(requests.seen[0].is3d, row.expected.is3d);
        EXPECT_EQ(requests.seen[0].frameWidth, row.expected.frameWidth);
        EXPECT_EQ(requests.seen[0].frameHeight, row.expected.frameHeight);
        EXPECT_EQ(popup(), nullptr);
    }
}

TEST_F(NewProjectDialogGlTest, CancelSendsNothingAndTheNextOpeningStartsFromTheDefaults) {
    open();
    scene.ui.click(dimensionButton(true), drawn());
    // Row 8 of the resolution presets is 1920 wide; the checks before cancelling make sure there
    // are choices to forget.
    ASSERT_TRUE(scene.ui.pickFromCombo(resolutionPresets(), 8, drawn()));
    EXPECT_TRUE(dialog->is3d());
    EXPECT_EQ(dialog->frameWidth(), 1920u);
    press(1);
    EXPECT_TRUE(requests.seen.empty());
    EXPECT_EQ(popup(), nullptr);
    open();
    EXPECT_FALSE(dialog->is3d());
    EXPECT_EQ(dialog->presetName(), "Default");
    EXPECT_TRUE(dialog->presetPath().empty());
    EXPECT_EQ(dialog->frameWidth(), 1024u);
    EXPECT_EQ(dialog->frameHeight(), 1024u);
}

TEST_F(NewProjectDialogGlTest, HoveredPresetsShowTheirPreviewButTheDefaultNone) {
    auto tooltipShown = [] {
        // ImGui gives its first tooltip window this name and keeps the window after hiding it, so
        // finding it is not enough: it must also be active.
        ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        return tooltip != nullptr && tooltip->Active;
    };
    open();
    scene.ui.click(presetCombo(), drawn());
    scene.ui.frame(drawn());
    scene.ui.moveTo(test::WidgetHarness::popupRow(0), drawn());
    scene.ui.frames(2, drawn());
    EXPECT_FALSE(tooltipShown());
    // Neither listing the presets nor hovering the default reads a file.
    EXPECT_EQ(scene.filesRead, 0);
    scene.ui.moveTo(test::WidgetHarness::popupRow(1), drawn());
    scene.ui.frames(2, drawn());
    EXPECT_TRUE(tooltipShown());
    // One read although two frames were drawn over the row: the preview is loaded once and not per
    // frame.
    EXPECT_EQ(scene.filesRead, 1);
}

TEST_F(NewProjectDialogGlTest, TheIconFontIsAddedAtTwiceTheInterfaceSize) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    int fontsBefore = atlas->Fonts.Size;
    dialog->reloadFont(18.0f);
    ASSERT_EQ(atlas->Fonts.Size, fontsBefore + 1);
    ImFont* icons = atlas->Fonts.back();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Asking for the pixels builds the atlas; until then the new font has no glyphs to look up.
    atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    // Twice the 18 that was asked for.
    EXPECT_EQ(icons->FontSize, 36.0f);
    unsigned int codePoint = 0;
    ImTextCharFromUtf8(&codePoint, icons::video2d, nullptr);
    // The lookup without fallback returns null for a missing glyph, where the plain one would
    // return a substitute and hide the gap.
    EXPECT_NE(icons->FindGlyphNoFallback(static_cast<ImWchar>(codePoint)), nullptr);
    ImTextCharFromUtf8(&codePoint, icons::video3d, nullptr);
    EXPECT_NE(icons->FindGlyphNoFallback(static_cast<ImWchar>(codePoint)), nullptr);

    // A change of scale rebuilds the interface's fonts first, which frees the icon font: until
    // the dialog reloads it, the dialog draws with the interface font.
    ASSERT_NE(loadDefaultFont(20.0f), nullptr);
    // The rebuilt fonts need their atlas built again before the next frame can draw with them.
    atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    open();
    scene.ui.frames(3, drawn());
    EXPECT_NE(popup(), nullptr);
}

}
}
