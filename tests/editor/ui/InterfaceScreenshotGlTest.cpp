/*
 * Drives the interface for a few frames, reads the drawn picture back, saves it as a PNG and
 * compares chosen pixels with colours worked out from the style and from item rectangles. The
 * fixture sets up language, style, font and display size; both tests then go through shoot(),
 * which uploads the font atlas again, runs a drawing callback once per frame and returns the
 * captured pixels. One test draws a panel of widgets and notes their rectangles while drawing, the
 * other goes through a table of dialogs that are opened, shot, checked and closed in turn. Sample
 * positions come from ImGui's layout, so a change of font size, style or item order moves them.
 */
#include <gtest/gtest.h>

#include <backends/imgui_impl_opengl3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/localization/LocalizedString.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/AboutDialog.h"
#include "editor/ui/Context.h"
#include "editor/ui/Icons.h"
#include "editor/ui/ImGuiWidgetUtil.h"
#include "editor/ui/NewProjectDialog.h"
#include "editor/ui/PreferenceDialog.h"
#include "editor/ui/ResolutionDialog.h"
#include "tests/editor/ui/GlInterfaceScene.h"

namespace lumeditor::ui {
namespace {

using Pixel = lumeditor::test::Rgba;
using lumeditor::test::describe;
using lumeditor::test::near;

// The editor's widgets and dialogs drawn with the editor's fonts through the OpenGL back end,
// written as PNG files under the build's test folder and checked at pixels that follow from
// what was drawn.
class InterfaceScreenshotGlTest : public ::testing::Test {
protected:
    InterfaceScreenshotGlTest() {
        localization::LocalizedString::reset();
        localization::LocalizedString::addLanguage(
            "en", {{"label_ok", "OK"},           {"label_cancel", "Cancel"},   {"label_create", "Create"},
                   {"label_apply", "Apply"},     {"label_close", "Close"},     {"label_about", "About"},
                   {"title_neweffect", "New Effect"}, {"title_preferences", "Preferences"},
                   {"label_preset", "Preset"},   {"label_resolution", "Resolution"}, {"label_ui", "Interface"},
                   {"label_export", "Export"},   {"label_language", "Language"}, {"label_uitheme", "Theme"},
                   {"label_uiscale", "Scale"},   {"label_tooltips", "Tooltips"}, {"label_thislanguage", "English"}});
        localization::LocalizedString::activeLanguage("en");
        ImGui::StyleColorsDark();
        // EXPECT and not ASSERT: a fatal assertion returns from the function it is in, which
        // googletest does not allow in a constructor.
        EXPECT_NE(loadDefaultFont(16.0f), nullptr);
        scene.ui.windowed = false;
        // One ImGui unit is one pixel of the picture, which lets at() take item rectangles as they
        // are.
        ImGui::GetIO().DisplaySize = ImVec2(test::GlInterfaceScene::width, test::GlInterfaceScene::height);
    }
    // The strings are static state that outlives the fixture, so they are reset here for whatever
    // test runs next.
    ~InterfaceScreenshotGlTest() override { localization::LocalizedString::reset(); }

    // The atlas changed: the back end's font texture is made again from it.
    static void rebuildFontTexture() {
        // Destroy comes first: the back end keeps a single font texture handle, and creating over
        // it would lose the old texture.
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }

    // The font texture is rebuilt on each call because fonts may have been loaded since the last
    // one, as the constructor and reloadFont() do. The body runs once per frame, so windows that
    // size themselves have settled by the last frame, the one captured. The PNG is written before
    // the caller checks anything, so a failing test still leaves its picture.
    lumeditor::test::FramePixels shoot(const test::WidgetHarness::Body& body, const std::string& name, int frames = 4) {
        rebuildFontTexture();
        // Outside the display, so that no widget is drawn in its hovered colour.
        ImGui::GetIO().MousePos = ImVec2(-100.0f, -100.0f);
        scene.ui.frames(frames, body);
        lumeditor::test::FramePixels pixels = scene.capture->capture();
        pixels.writePng("ui-frames/" + name + ".png");
        return pixels;
    }

    // Takes ImGui's screen coordinates, y downwards, and cuts off the fraction: 10.9 reads pixel
    // 10.
    static Pixel at(const lumeditor::test::FramePixels& pixels, float x, float y) {
        return pixels.at(static_cast<int>(x), static_cast<int>(y));
    }

    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so the ImGui calls in both the constructor and the tests run while it exists.
    test::GlInterfaceScene scene;
};

TEST_F(InterfaceScreenshotGlTest, APanelOfEveryWidget) {
    // A fully transparent texture: the checkerboard shows through it unchanged.
    std::vector<std::uint8_t> clear(32 * 32 * 4, 0);
    std::uint32_t texture = scene.gl.device->create2dTexture(graphics::TextureDataFormat::rgba8, 32, 32,
                                                             graphics::DataType::uint8, graphics::PixelFormat::rgba,
                                                             false, clear.data());
    void* textureId = scene.gl.device->getInternalTextureId(texture);
    int current = 1;
    double fraction = 0.4;
    double angle = 45.0;
    // The dial checks below depend on this value: 270 of 360 degrees leaves one quarter open.
    double range = 270.0;
    double angles[3] = {0.0, 90.0, 180.0};
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    bool dragging = false;
    // UTF-8 bytes for two accented letters, so the text widgets also draw characters outside
    // ASCII.
    std::string name = "Sparks \xc3\xa9t\xc3\xa9";
    std::string path = "effects/fire.emfx";
    bool browse = false;
    ImVec2 pivot(0.0f, 0.0f);
    // These rectangles are written anew by each run of the body; after shoot() they hold the
    // layout of the last frame, the one in the picture.
    ImRect blackImage;
    ImRect checkerImage;
    ImRect pivotFrame;
    ImRect rangeField;
    ImRect toggled;
    // Two entries share a label on purpose of the index: current = 1 means the first "Smoke",
    // which the text alone could not tell.
    const std::vector<std::string> items{"Fire", "Smoke", "Smoke"};
    const std::vector<std::string> icons{icons::blur, icons::blur, icons::blur};
    auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(640.0f, 480.0f));
        ImGui::Begin("Widgets", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_MenuBar | ImGuiWindowFlags_NoCollapse);
        // BeginMenuBar() needs the MenuBar window flag above, and EndMenuBar() may be called only
        // when it returned true.
        if (ImGui::BeginMenuBar()) {
            ImGui::MenuItemToggle("Pause", "Play", true, nullptr);
            ImGui::EndMenuBar();
        }
        ImGui::BeginChild("left", ImVec2(400.0f, 0.0f));
        // The dial's position below counts on this width of 200.
        ImGui::PushItemWidth(200.0f);
        ImGui::TextPrefix("Combo");
        ImGui::Combo("##combo", &current, items);
        ImGui::ComboWithIcons("##icons", &current, items, icons);
        ImGui::DragPercentage("Percentage", fraction, 0.01, 0.0, 1.0);
        ImGui::DragAngle("Angle", angle, 1.0, -360.0, 360.0, "%.0f deg");
        ImGui::DragRange("Range", range, 1.0, 0.0, 360.0, "%.0f deg");
        // ImGui reports the rectangle of the last item submitted, so this must stay directly after
        // DragRange(); a widget put between them would move the dial checks.
        rangeField = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        ImGui::DragAngleN("Angles", angles, 3, 1.0, -360.0, 360.0, "%.0f");
        ImGui::ImageResolutionSelection("resolution", width, height, 8, 4096, ResolutionDialog::presetResolutionTypes,
                                        ResolutionDialog::presetResolutionNames, 200.0f, 24.0f);
        ImGui::InputTextWithButton("##path", icons::folderOpen, path, browse);
        ImGui::PopItemWidth();
        ImGui::Button("Enabled", true);
        ImGui::SameLine();
        ImGui::Button("Disabled", false);
        ImGui::SameLine();
        ImGui::ToggleButton("Toggled", true, true, ImVec2(80.0f, 0.0f));
        toggled = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        ImGui::DragButton("Drag", &dragging);
        ImGui::SameLine();
        ImGui::ButtonCenteredOnLine("Centred", 0.5f);
        ImGui::SelectableWithIcon("Emitter", icons::blur, true);
        ImGui::SelectableWithDoubleIcon("Particle type", icons::eye, icons::lock, false, true, false);
        if (ImGui::TreeNodeIcon(icons::shape, "Scene", ImGuiTreeNodeFlags_DefaultOpen)) {
            bool renamed = false;
            // TreePop() belongs to a node that reported itself open, so each one stays inside its
            // own if.
            if (ImGui::TreeNodeInput(ImGuiTreeNodeFlags_Leaf, icons::blur, "(12)", name, renamed)) {
                ImGui::TreePop();
            }
            ImGui::TreePop();
        }
        ImGui::TextInput(name);
        ImGui::Link("A link", ImGui::GetColorU32(ImGuiCol_Text), 1.0f);
        ImGui::Spinner(8.0f, ImGui::GetColorU32(ImGuiCol_Text), 3.0f);
        ImGui::EndChild();
        // A finished child window counts as one item, so the right column starts beside it, 20
        // pixels further on.
        ImGui::SameLine(0.0f, 20.0f);
        ImGui::BeginChild("right");
        ImGui::TabButton("Vertical tab", true);
        ImGui::SameLine();
        // The literal is split because "e" is a hexadecimal digit: joined, it would be read as
        // part of the escape before it.
        ImGui::TabButton("Gr\xc3\xb6\xc3\x9f" "e", false);
        ImGui::ImageOnCheckerboard(nullptr, ImVec2(64.0f, 32.0f), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                                   ImVec4(0.0f, 0.0f, 0.0f, 0.0f), 8.0f);
        blackImage = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        ImGui::ImageOnCheckerboard(textureId, ImVec2(64.0f, 64.0f), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                                   ImVec4(0.0f, 0.0f, 0.0f, 0.0f), 8.0f);
        checkerImage = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        // Taken before the call, while the cursor still stands at the image's top-left corner;
        // afterwards it has moved on.
        ImVec2 pivotStart = ImGui::GetCursorScreenPos();
        ImGui::ImagePivot("pivot", nullptr, ImVec2(100.0f, 100.0f), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f), 10.0f, pivot);
        pivotFrame = ImRect(pivotStart, ImVec2(pivotStart.x + 100.0f, pivotStart.y + 100.0f));
        ImGui::EndChild();
        ImGui::End();
    };
    lumeditor::test::FramePixels pixels = shoot(body, "widget-panel");

    // The image without a texture is opaque black.
    Pixel black = at(pixels, blackImage.GetCenter().x, blackImage.GetCenter().y);
    EXPECT_EQ(describe(black), "0,0,0");
    // Through the transparent image: the top-left cell dark, the next one light.
    EXPECT_EQ(describe(at(pixels, checkerImage.Min.x + 4.0f, checkerImage.Min.y + 4.0f)), "64,64,64");
    // The cells are 8 pixels wide, so offsets 4 and 12 fall in the middle of the first and the
    // second.
    EXPECT_EQ(describe(at(pixels, checkerImage.Min.x + 12.0f, checkerImage.Min.y + 4.0f)), "102,102,102");
    // One cell right and one down is dark again, which tells a checkerboard from stripes.
    EXPECT_EQ(describe(at(pixels, checkerImage.Min.x + 12.0f, checkerImage.Min.y + 12.0f)), "64,64,64");
    // The pivot's red cross sits at the centre of the image.
    bool red = false;
    // Two pixels right of the centre lies on the cross's horizontal arm; looking one row up and
    // down allows for rounding of its position.
    for (int dy = -1; dy <= 1; ++dy) {
        Pixel p = at(pixels, pivotFrame.GetCenter().x + 2.0f, pivotFrame.GetCenter().y + static_cast<float>(dy));
        red |= p[0] > 200 && p[1] < 60 && p[2] < 60;
    }
    EXPECT_TRUE(red);
    // The range dial of 270 degrees: filled straight up from its centre, open straight down.
    const float h = ImGui::GetFrameHeight();
    const float k = std::floor(h * 0.5f);
    // The dial sits at the right end of the field's frame of 200 pixels, before its label.
    const ImVec2 dial(rangeField.Min.x + 200.0f - k, rangeField.Max.y - k);
    // With a 16 pixel font and a vertical frame padding of 3, h is 22, k is 11 and the radius 7,
    // so the samples lie 4.2 pixels above and 3.5 below the dial's centre.
    const float radius = std::floor(h / 3.0f);
    EXPECT_TRUE(near(at(pixels, dial.x, dial.y - radius * 0.6f), ImGui::GetStyleColorVec4(ImGuiCol_Text), 40))
        << describe(at(pixels, dial.x, dial.y - radius * 0.6f));
    // Open below: the field's own background, as at its empty left end.
    EXPECT_EQ(describe(at(pixels, dial.x, dial.y + radius * 0.5f)),
              describe(at(pixels, rangeField.Min.x + 4.0f, rangeField.Min.y + 4.0f)));
    // A toggled button fills with the active button colour.
    EXPECT_TRUE(near(at(pixels, toggled.Min.x + 3.0f, toggled.Min.y + 3.0f),
                     ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive), 3))
        << describe(at(pixels, toggled.Min.x + 3.0f, toggled.Min.y + 3.0f));
    // The texture has to live until the last frame using it is drawn. The checks above are all
    // EXPECTs, which do not return, so a failed one still gets here.
    scene.gl.device->destroyTexture(texture);
}

TEST_F(InterfaceScreenshotGlTest, EachDialog) {
    // open runs once, display once per frame, and check gets the finished picture while the popup
    // is still open.
    struct Shot {
        const char* name;
        std::function<void()> open;
        std::function<void()> display;
        std::function<void(const lumeditor::test::FramePixels&)> check;
    };
    AboutDialog about(*scene.gl.device);
    NewProjectDialog newProject(*scene.gl.device, *scene.resources, scene.effects);
    // This can change the font atlas; the texture follows when shoot() rebuilds it.
    newProject.reloadFont(16.0f);
    PreferenceDialog preferences;
    ResolutionDialog resolution;
    auto popupOf = [](const char* prefix) { return test::WidgetHarness::popupNamed(prefix); };
    const std::vector<Shot> shots{
        {"dialog-about", [&] { about.open(); }, [&] { about.display(); },
         [&](const lumeditor::test::FramePixels& pixels) {
             ImGuiWindow* window = popupOf(icons::informationVariantCircle);
             ASSERT_NE(window, nullptr);
             // The flame in the middle of the 48 x 48 logo at the content's top left.
             ImVec2 logo(window->DC.CursorStartPos.x + 24.0f, window->DC.CursorStartPos.y + 30.0f);
             Pixel flame = at(pixels, logo.x, logo.y);
             EXPECT_GT(flame[0], 150) << describe(flame);
             // Red must lead blue by more than 60: an orange of 220,120,40 passes, a grey of
             // 200,200,200 does not.
             EXPECT_GT(flame[0], flame[2] + 60) << describe(flame);
         }},
        {"dialog-new-project", [&] { newProject.reset(); newProject.open(); }, [&] { newProject.display(); },
         [&](const lumeditor::test::FramePixels& pixels) {
             ImGuiWindow* window = popupOf(icons::file);
             ASSERT_NE(window, nullptr);
             // 2D is chosen: its button has the active colour, the 3D one the plain colour.
             const float size = 4.0f * ImGui::GetFontSize();
             const float spacing = ImGui::GetStyle().ItemSpacing.x;
             float centre = (window->ContentRegionRect.Min.x + window->ContentRegionRect.Max.x) * 0.5f;
             float y = window->DC.CursorStartPos.y + 3.0f;
             // The buttons stand on either side of the centre, one item spacing apart. With a 16
             // pixel font and a spacing of 8 each is 64 wide, so the samples lie at centre - 65
             // and centre + 7, 3 pixels inside each left edge.
             Pixel button2d = at(pixels, centre - 0.5f * spacing - size + 3.0f, y);
             Pixel button3d = at(pixels, centre + 0.5f * spacing + 3.0f, y);
             EXPECT_TRUE(near(button2d, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive), 3)) << describe(button2d);
             // The plain button colour is translucent: a darker blue than the chosen one.
             EXPECT_FALSE(near(button3d, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive), 20)) << describe(button3d);
             EXPECT_GT(button3d[2], button3d[0] + 30) << describe(button3d);
             EXPECT_LT(button3d[2], button2d[2]) << describe(button3d);
         }},
        {"dialog-preferences",
         [&] {
             // Default settings, so the tick checked below comes from their default value.
             preferences.reset(settings::UserSettings());
             preferences.open();
         },
         [&] { preferences.display(); },
         [&](const lumeditor::test::FramePixels& pixels) {
             ImGuiWindow* window = popupOf(icons::cog);
             ASSERT_NE(window, nullptr);
             // The tooltips box is ticked: its middle has the check mark's colour.
             ImGuiTable* table = test::WidgetHarness::activeTable(window);
             ASSERT_NE(table, nullptr);
             ImVec2 box = test::WidgetHarness::tableCell(table, 3, 1, ImGui::GetFrameHeight() * 0.5f);
             bool ticked = false;
             // The check mark is a thin stroke that one sample could miss, so one match among
             // seven neighbouring pixels is enough.
             for (float dx = -3.0f; dx <= 3.0f; dx += 1.0f) {
                 ticked |= near(at(pixels, box.x + dx, box.y + 1.0f), ImGui::GetStyleColorVec4(ImGuiCol_CheckMark), 30);
             }
             EXPECT_TRUE(ticked);
         }},
        {"dialog-resolution",
         [&] {
             resolution.reset(1920, 1080);
             resolution.open();
         },
         [&] { resolution.display(); },
         [&](const lumeditor::test::FramePixels& pixels) {
             // ImGui names a popup that is not modal by this prefix and a hash of its id, so there
             // is no title to look for.
             ImGuiWindow* window = popupOf("##Popup_");
             ASSERT_NE(window, nullptr);
             Pixel background = at(pixels, window->Pos.x + 3.0f, window->Pos.y + 3.0f);
             EXPECT_TRUE(near(background, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg), 6)) << describe(background);
             Pixel outside = at(pixels, window->Pos.x + window->Size.x + 20.0f, window->Pos.y + 3.0f);
             EXPECT_EQ(describe(outside), "0,0,0");
         }},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        // ImGui places a plain popup by the mouse position at its opening, so the mouse is inside
        // the display while open() runs; shoot() moves it out again before drawing.
        ImGui::GetIO().MousePos = ImVec2(200.0f, 150.0f);
        shot.open();
        lumeditor::test::FramePixels pixels = shoot(shot.display, shot.name, 6);
        // A failed ASSERT in a check returns from that lambda only, so the dialog is still closed
        // below and the next one still gets its turn.
        shot.check(pixels);
        // Closed before the next one opens: one top-level modal at a time.
        ImGui::GetIO().MousePos = ImVec2(-100.0f, -100.0f);
        scene.ui.frame([&] {
            ImGui::GetIO().KeysDown[GLFW_KEY_ESCAPE] = false;
            shot.display();
        });
        // A null window means that no popup is kept, so the whole popup stack is closed; false
        // leaves the focus where it is.
        ImGui::ClosePopupsOverWindow(nullptr, false);
        // The dialog is run with its popup already closed, so it can notice that before the next
        // shot opens another.
        scene.ui.frames(2, shot.display);
    }
}

}
}
