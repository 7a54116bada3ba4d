// GLEW before any other OpenGL header.
#include "tests/support/PreviewCacheOnGl.h"
#include "tests/support/LogCapture.h"

#include "editor/platform/Glfw.h"
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/assets/PaletteImport.h"
#include "editor/controller/ImageEffectController.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/graph/ImageEffectWindow.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/editor/ui/graph/ToolBarProbe.h"

namespace lumeditor::ui {
namespace {

using emberlume::ImageEffect;
using emberlume::ImageEffectSettings;
using Value = emberlume::VariantParameter::Value;

std::string withIcon(const char* icon, const std::string& key) { return localization::LSPrefix(icon, key, " "); }

ImageEffect catalogueEffect(const std::string& type) {
    return ImageEffect(*ImageEffectSettings::effectCollection.effectType(type));
}

// The window over a real project: every event it queues goes through the image effect
// controller's dispatch after each frame, as in the editor.
class ImageEffectWindowTest : public controller::test::ControllerTest {
protected:
    static void SetUpTestSuite() { ImageEffectSettings::loadEffectCollection(); }

    ImageEffectWindowTest() {
        window = std::make_unique<ImageEffectWindow>(previews.cache);
        window->open();
        project().effectAsset().imageEffectSettings().effects = {
            catalogueEffect("effect_contrastbrightness"), catalogueEffect("effect_palette"), catalogueEffect("effect_invert")};
    }

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(500.0f, 700.0f));
        window->imageEffectSettings(state.project ? &asset().imageEffectSettings() : nullptr);
        window->display();
    }
    std::function<void()> drawing() {
        return [this] { draw(); };
    }
    void frame() {
        imgui.frame(drawing());
        controller.dispatch();
    }
    void frames(int count) {
        for (int index = 0; index < count; ++index) {
            frame();
        }
    }
    void click(ImVec2 point, int button = 0) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = point;
        frame();
        io.MouseDown[button] = true;
        frame();
        io.MouseDown[button] = false;
        frame();
        frames(2);
    }
    void press(int key, bool ctrl = false, bool shift = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeyShift = shift;
        io.KeysDown[key] = true;
        frame();
        io.KeysDown[key] = false;
        io.KeyCtrl = false;
        io.KeyShift = false;
        frames(2);
    }
    ImVec2 toolBarItem(const std::string& label) {
        const float rowY = ImGui::GetFrameHeight() + ImGui::GetStyle().WindowPadding.y + ImGui::GetFrameHeight() * 0.5f;
        auto found = test::findItemInRow(imgui, drawing(), window->name(), label, rowY);
        EXPECT_TRUE(found.has_value()) << label;
        return found.value_or(ImVec2(-100.0f, -100.0f));
    }
    // The centre of list row `index`, left part (the eye button sits at the right).
    ImVec2 listRow(std::size_t index) {
        // The list box is the window's topmost child region (the palette panel is another).
        ImGuiWindow* main = ImGui::FindWindowByName(window->name().c_str());
        ImGuiWindow* list = nullptr;
        for (ImGuiWindow* candidate : GImGui->Windows) {
            if (main != nullptr && candidate->ParentWindow == main && (candidate->Flags & ImGuiWindowFlags_ChildWindow) != 0 &&
                candidate->Active && (list == nullptr || candidate->Pos.y < list->Pos.y)) {
                list = candidate;
            }
        }
        EXPECT_NE(list, nullptr);
        const float lineHeight = ImGui::GetTextLineHeightWithSpacing();
        return list == nullptr ? ImVec2() : ImVec2(list->Pos.x + 40.0f, list->InnerRect.Min.y + lineHeight * (static_cast<float>(index) + 0.5f));
    }
    std::vector<std::string> types() {
        std::vector<std::string> names;
        for (const auto& effect : asset().imageEffectSettings().effects) {
            names.push_back(effect.type() + (effect.visible() ? "" : " (hidden)"));
        }
        return names;
    }
    // An item of the settings area: under the settings scope, the table, and the row's index.
    std::optional<ImVec2> findSetting(const std::string& label, std::optional<int> row = std::nullopt) {
        ImGuiWindow* drawn = ImGui::FindWindowByName(window->name().c_str());
        return test::findItem(imgui, drawing(), [drawn] { return drawn; }, [&](ImGuiWindow* main) {
            ImGuiID seed = ImHashStr("##properties", 0, ImHashStr("effect_settings", 0, main->ID));
            if (row) {
                const int index = *row;
                seed = ImHashData(&index, sizeof(index), seed);
            }
            return ImHashStr(label.c_str(), 0, seed);
        });
    }
    // Button `index` of the open colour dialog: 0 is OK, 1 Cancel (each under its index).
    std::optional<ImVec2> dialogButton(int index) {
        const std::string label = localization::LocalizedString(index == 0 ? "label_ok" : "label_cancel").value();
        return test::findItem(imgui, drawing(), test::topPopup, [index, label](ImGuiWindow* popup) {
            return ImHashStr(label.c_str(), 0, ImHashData(&index, sizeof(index), popup->ID));
        });
    }
    void select(std::size_t index) {
        click(listRow(index));
        ASSERT_EQ(window->selectedEffect(), emberlume::id_t(static_cast<unsigned>(index)));
    }

    lumeditor::test::PreviewCacheOnGl previews;
    lumeditor::test::HeadlessImGui imgui;
    controller::ImageEffectController controller{state};
    std::unique_ptr<ImageEffectWindow> window;
};

TEST_F(ImageEffectWindowTest, WithoutSettingsTheWindowIsEmpty) {
    state.project.reset();
    frames(2);
    ImGuiWindow* drawn = ImGui::FindWindowByName(window->name().c_str());
    ASSERT_NE(drawn, nullptr);
    EXPECT_LT(drawn->DC.CursorMaxPos.y - drawn->DC.CursorStartPos.y, 1.0f);
}

// The settings area keeps at least 14 font sizes of height, also with nothing selected, so the
// window does not jump when a selection comes and goes.
TEST_F(ImageEffectWindowTest, TheSettingsAreaKeepsItsHeight) {
    frames(2);
    ImGuiWindow* drawn = ImGui::FindWindowByName(window->name().c_str());
    ASSERT_NE(drawn, nullptr);
    const float empty = drawn->DC.CursorMaxPos.y;
    select(0);
    const float contrast = drawn->DC.CursorMaxPos.y;
    EXPECT_FLOAT_EQ(contrast, empty);
    select(1);
    EXPECT_GE(drawn->DC.CursorMaxPos.y, empty);
    EXPECT_GT(empty - drawn->Pos.y, 14.0f * ImGui::GetFontSize() + 8.0f * ImGui::GetTextLineHeightWithSpacing());
}

// Undo can shorten the list under a selection: it then names nothing, and nothing acts on it.
TEST_F(ImageEffectWindowTest, ASelectionPastTheListActsOnNothing) {
    frames(2);
    select(2);
    project().effectAsset().imageEffectSettings().effects.pop_back();
    frames(2);
    press(GLFW_KEY_DELETE);
    press(GLFW_KEY_I, true);
    press(GLFW_KEY_UP, false, true);
    click(toolBarItem(withIcon(icons::deleteIcon, "label_remove")));
    EXPECT_EQ(undoCount(), 0u);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(asset().imageEffectSettings().effects.size(), 2u);
}

TEST_F(ImageEffectWindowTest, ToolBarAndKeysEditTheListThroughTheController) {
    const std::string contrast = "effect_contrastbrightness";
    const std::string palette = "effect_palette";
    const std::string invert = "effect_invert";
    struct Row {
        std::string name;
        std::optional<std::size_t> selected;
        std::function<void()> act;
        std::vector<std::string> expected;
        emberlume::id_t selectionAfter;
        std::size_t commands;
    };
    const auto button = [&](const char* icon, const char* key) {
        return [this, icon, key] { click(toolBarItem(withIcon(icon, key))); };
    };
    const std::vector<Row> rows = {
        {"move up from 2", 2, button(icons::arrowUpThick, "label_moveup"), {contrast, invert, palette}, 1, 1},
        {"move down from 0", 0, button(icons::arrowDownThick, "label_movedown"), {palette, contrast, invert}, 1, 1},
        {"shift+up", 1, [&] { press(GLFW_KEY_UP, false, true); }, {palette, contrast, invert}, 0, 1},
        {"shift+down", 1, [&] { press(GLFW_KEY_DOWN, false, true); }, {contrast, invert, palette}, 2, 1},
        {"remove", 1, button(icons::deleteIcon, "label_remove"), {contrast, invert}, {}, 1},
        {"delete key", 0, [&] { press(GLFW_KEY_DELETE); }, {palette, invert}, {}, 1},
        {"ctrl+i hides", 2, [&] { press(GLFW_KEY_I, true); }, {contrast, palette, invert + " (hidden)"}, 2, 1},
        {"eye button hides", std::nullopt,
         [&] {
             // The eye sits two font sizes before the row's right end.
             const ImVec2 row = listRow(1);
             click(ImVec2(row.x + 500.0f - 40.0f - 2.0f * ImGui::GetFontSize() - 12.0f, row.y));
         },
         {contrast, palette + " (hidden)", invert}, {}, 1},
        // Disabled buttons and keys that do nothing.
        {"move up on the first", 0, button(icons::arrowUpThick, "label_moveup"), {contrast, palette, invert}, 0, 0},
        {"shift+down on the last", 2, [&] { press(GLFW_KEY_DOWN, false, true); }, {contrast, palette, invert}, 2, 0},
        {"remove without selection", std::nullopt, button(icons::deleteIcon, "label_remove"), {contrast, palette, invert}, {}, 0},
        {"keys without selection", std::nullopt,
         [&] {
             press(GLFW_KEY_DELETE);
             press(GLFW_KEY_I, true);
             press(GLFW_KEY_UP, false, true);
         },
         {contrast, palette, invert}, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        project().effectAsset().imageEffectSettings().effects = {catalogueEffect(contrast), catalogueEffect(palette),
                                                                 catalogueEffect(invert)};
        window = std::make_unique<ImageEffectWindow>(previews.cache);
        window->open();
        frames(2);
        if (row.selected) {
            select(*row.selected);
        } else {
            click(ImVec2(250.0f, 600.0f));
        }
        row.act();
        EXPECT_EQ(types(), row.expected);
        EXPECT_EQ(window->selectedEffect(), row.selectionAfter);
        EXPECT_EQ(undoCount(), row.commands);
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(ImageEffectWindowTest, EffectsAreAddedFromTheCatalogueMenus) {
    frames(2);
    click(toolBarItem(withIcon(icons::plusThick, "label_add")));
    const auto category = test::findItem(imgui, drawing(), test::topPopup, "effect_category_generation");
    ASSERT_TRUE(category.has_value());
    // Moving away from the open submenu of another category, as a hand would, opens this one.
    for (int step = 0; step < 5; ++step) {
        ImGui::GetIO().MousePos = ImVec2(category->x - static_cast<float>(step), category->y);
        frame();
    }
    const auto item = test::findItem(imgui, drawing(), test::topPopup, withIcon(icons::grain, "effect_filmgrain"));
    ASSERT_TRUE(item.has_value());
    click(*item);
    ASSERT_EQ(asset().imageEffectSettings().effects.size(), 4u);
    EXPECT_EQ(asset().imageEffectSettings().effects.back(), catalogueEffect("effect_filmgrain"));
    EXPECT_EQ(newestCommand(), "action_add (label_imageeffect)");

    // The context menu of a row offers the same, and removing.
    click(listRow(0), 1);
    EXPECT_EQ(window->selectedEffect(), emberlume::id_t(0u));
    const auto remove = test::findItem(imgui, drawing(), test::topPopup, withIcon(icons::trashCan, "label_remove"));
    ASSERT_TRUE(remove.has_value());
    click(*remove);
    EXPECT_EQ(asset().imageEffectSettings().effects.size(), 3u);
    EXPECT_EQ(asset().imageEffectSettings().effects.front().type(), "effect_palette");
    EXPECT_FALSE(window->selectedEffect().valid());
}

// A drag over several frames sends a parameter event in each; the project merges them into
// one undo entry. A typed NaN or infinity is refused: nothing is sent.
TEST_F(ImageEffectWindowTest, ParameterEditsMergeAndNonFiniteNumbersAreRefused) {
    frames(2);
    select(0);
    const double before = asset().imageEffectSettings().effects[0].parameters()[0].valueFloat();
    const auto drag = findSetting("##value", 0);
    ASSERT_TRUE(drag.has_value());
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = *drag;
    frame();
    io.MouseDown[0] = true;
    frame();
    for (int step = 1; step <= 10; ++step) {
        io.MousePos = ImVec2(drag->x + 10.0f * static_cast<float>(step), drag->y);
        frame();
    }
    io.MouseDown[0] = false;
    frames(2);
    const double after = asset().imageEffectSettings().effects[0].parameters()[0].valueFloat();
    EXPECT_GT(after, before);
    EXPECT_EQ(undoCount(), 1u);
    EXPECT_EQ(newestCommand(), "action_configure (label_imageeffect)");

    // Typed text: the drag clamps what it reads, and letters are not taken at all, so no NaN or
    // infinity gets through (the window refuses one all the same).
    const auto& range = ImageEffectSettings::effectCollection.effectType("effect_contrastbrightness")->parameters[0];
    struct Typed {
        std::string text;
        double expected;
    };
    for (const Typed& typed : {Typed{"1e999", range.max().valueFloat()}, Typed{"-1e999", range.min().valueFloat()},
                               Typed{"nan", range.min().valueFloat()}}) {
        SCOPED_TRACE(typed.text);
        io.KeyCtrl = true;
        click(*drag);
        io.KeyCtrl = false;
        io.KeysDown[GLFW_KEY_A] = true;
        io.KeyCtrl = true;
        frame();
        io.KeysDown[GLFW_KEY_A] = false;
        io.KeyCtrl = false;
        for (char c : typed.text) {
            io.AddInputCharacter(static_cast<unsigned>(c));
            frame();
        }
        io.KeysDown[GLFW_KEY_ENTER] = true;
        frame();
        io.KeysDown[GLFW_KEY_ENTER] = false;
        frames(3);
        EXPECT_EQ(asset().imageEffectSettings().effects[0].parameters()[0].valueFloat(), typed.expected);
        EXPECT_TRUE(errors.empty());
    }
}

// A number typed into an effect's parameter is applied to that effect when a click in the list
// selects another one, with either button: never to the effect selected then, whose parameter
// of the same place is drawn under the same id.
TEST_F(ImageEffectWindowTest, ANumberTypedIntoAnEffectReachesItWhenAnotherEffectIsSelected) {
    struct Row {
        const char* name;
        int button;
    };
    const Row rows[] = {{"a left click on the other effect", 0}, {"a right click on the other effect", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        project().effectAsset().imageEffectSettings().effects = {catalogueEffect("effect_hblur"),
                                                                  catalogueEffect("effect_vblur")};
        const std::int64_t radius = asset().imageEffectSettings().effects[1].parameters()[0].valueInt();
        frames(2);
        select(0);
        const auto field = findSetting("##value", 0);
        ASSERT_TRUE(field.has_value());
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        click(*field);
        io.KeyCtrl = false;
        ASSERT_NE(GImGui->TempInputId, 0u);
        io.AddInputCharactersUTF8("17");
        frame();
        click(listRow(1), row.button);
        if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
            ImGui::ClosePopupsExceptModals();
        }
        frames(3);
        EXPECT_EQ(window->selectedEffect(), emberlume::id_t(1u));
        EXPECT_EQ(asset().imageEffectSettings().effects[0].parameters()[0].valueInt(), 17);
        EXPECT_EQ(asset().imageEffectSettings().effects[1].parameters()[0].valueInt(), radius);
        EXPECT_TRUE(errors.empty());
    }
}

// A colour parameter is edited in the colour dialog; its OK sends the picked colour.
TEST_F(ImageEffectWindowTest, ColourParametersUseTheColourDialog) {
    project().effectAsset().imageEffectSettings().effects = {catalogueEffect("effect_outline")};
    frames(2);
    select(0);
    const auto swatch = findSetting("##value", 2);
    ASSERT_TRUE(swatch.has_value());
    click(*swatch);
    ASSERT_NE(test::topPopup(), nullptr);
    click(*dialogButton(1));
    EXPECT_EQ(undoCount(), 0u);
    click(*swatch);
    click(*dialogButton(0));
    EXPECT_EQ(undoCount(), 1u);
    EXPECT_EQ(newestCommand(), "action_configure (label_imageeffect)");
    EXPECT_EQ(asset().imageEffectSettings().effects[0], catalogueEffect("effect_outline"));
}

// A curve parameter is edited in the keyframe graph; a keyframe selected in it that an undo
// takes away is dropped before the graph is drawn again.
TEST_F(ImageEffectWindowTest, CurveParametersAreEditedInTheGraph) {
    project().effectAsset().imageEffectSettings().effects = {catalogueEffect("effect_colorcurves")};
    frames(2);
    select(0);
    const std::size_t before = asset().imageEffectSettings().effects[0].parameters()[0].valueCurve().points().size();
    const auto graph = findSetting("##curve", 0);
    ASSERT_TRUE(graph.has_value());
    // Right in the middle of the graph: a new keyframe there.
    ImGuiWindow* drawn = ImGui::FindWindowByName(window->name().c_str());
    const ImVec2 middle(drawn->Pos.x + drawn->Size.x * 0.6f, graph->y + 2.0f * ImGui::GetFontSize());
    click(middle, 1);
    const auto after = asset().imageEffectSettings().effects[0].parameters()[0].valueCurve();
    ASSERT_EQ(after.points().size(), before + 1);
    EXPECT_EQ(undoCount(), 1u);
    // Select the new keyframe, then take it back.
    click(middle);
    project().undo();
    frames(3);
    EXPECT_EQ(asset().imageEffectSettings().effects[0].parameters()[0].valueCurve().points().size(), before);
    EXPECT_TRUE(errors.empty());
}

class ImageEffectPaletteTest : public ImageEffectWindowTest {
protected:
    const ImageEffect& paletteEffect() { return asset().imageEffectSettings().effects[1]; }
    std::vector<glm::dvec4> storedColors() {
        const auto& values = paletteEffect().parameters();
        std::vector<glm::dvec4> colors;
        for (std::size_t index = 2; index < values.size(); ++index) {
            colors.push_back(values[index].valueColor());
        }
        EXPECT_EQ(values.at(0).valueInt(), static_cast<std::int64_t>(colors.size()));
        return colors;
    }
    std::optional<ImVec2> find(const std::string& label) { return findSetting(label); }
    // An item of the palette panel, a child region of its own.
    std::optional<ImVec2> findInPanel(const std::string& label) {
        const auto panel = [] {
            for (ImGuiWindow* candidate : GImGui->Windows) {
                if (std::string(candidate->Name).find("palette_panel") != std::string::npos && candidate->Active) {
                    return candidate;
                }
            }
            return static_cast<ImGuiWindow*>(nullptr);
        };
        return test::findItem(imgui, drawing(), panel, label);
    }
};

TEST_F(ImageEffectPaletteTest, ThePalettePageKeepsTheSizeEqualToTheColours) {
    frames(2);
    select(1);
    const std::size_t initial = storedColors().size();

    // The add button asks for the colour in a dialog, preset to white.
    auto add = findInPanel(icons::plusThick);
    ASSERT_TRUE(add.has_value());
    click(*add);
    EXPECT_EQ(storedColors().size(), initial);
    const auto ok = dialogButton(0);
    ASSERT_TRUE(ok.has_value());
    click(*ok);
    ASSERT_EQ(storedColors().size(), initial + 1);
    EXPECT_EQ(storedColors().back(), glm::dvec4(1.0));
    EXPECT_EQ(test::topPopup(), nullptr);
    // Cancelled, nothing is added.
    click(*findInPanel(icons::plusThick));
    click(*dialogButton(1));
    EXPECT_EQ(storedColors().size(), initial + 1);

    const auto clear = find(icons::eraser);
    ASSERT_TRUE(clear.has_value());
    click(*clear);
    EXPECT_TRUE(storedColors().empty());
    EXPECT_EQ(paletteEffect().parameters().size(), 2u);

    // The current palette, cut to what an effect can hold.
    auto current = std::make_shared<assets::Palette>();
    for (int index = 0; index < 70; ++index) {
        current->addColor(glm::dvec4(index / 70.0, 0.5, 0.25, 1.0));
    }
    window->palette(current);
    const auto paste = find(icons::contentPaste);
    ASSERT_TRUE(paste.has_value());
    click(*paste);
    ASSERT_EQ(storedColors().size(), assets::Palette::maxColors);
    EXPECT_EQ(storedColors()[61], current->colors()[61]);
    EXPECT_LE(paletteEffect().parameters().size(), ImageEffect::maxStoredParameterCount);
    // Full: there is no add button.
    EXPECT_FALSE(findInPanel(icons::plusThick).has_value());
    EXPECT_EQ(storedColors().size(), assets::Palette::maxColors);
    EXPECT_TRUE(errors.empty());
    // The saved effect reads back.
    EXPECT_NO_THROW(emberlume::deserializeEffectAsset(controller::test::json(asset())));
}

TEST_F(ImageEffectPaletteTest, PaletteFilesAndPresetsFeedTheEffect) {
    emberlume::test::ScratchFolder folder{"palette-files"};
    std::string many = "GIMP Palette\n";
    for (int index = 0; index < 80; ++index) {
        many += std::to_string(index) + " 0 0\n";
    }
    const auto fire = folder.write("fire.gpl", "GIMP Palette\n# Palette Name: Fire\n255 0 0\n255 128 0\n");
    const auto big = folder.write("big.gpl", many);
    const auto broken = folder.write("broken.gpl", "not a palette at all\n");
    assets::AssetRepository<assets::Palette> presets(
        [](const std::filesystem::path& path, std::vector<std::string>& warnings) { return assets::loadPalette(path, warnings); }, assets::paletteFileTypes);
    presets.load(folder.path());
    window->palettePresetRepository(&presets);
    frames(2);
    select(1);
    EXPECT_EQ(window->paletteStartDirectory(), folder.path());

    window->loadPaletteFile(fire);
    frames(2);
    EXPECT_EQ(storedColors(), (std::vector<glm::dvec4>{{1.0, 0.0, 0.0, 1.0}, {1.0, 128.0 / 255.0, 0.0, 1.0}}));
    {
        emberlume::test::LogCapture log;
        window->loadPaletteFile(big);
        frames(2);
        EXPECT_EQ(storedColors().size(), assets::Palette::maxColors);
        EXPECT_TRUE(log.contains("[warning] Palette \"" + big.string() + "\" holds 80 colours, only the first 62 are kept"))
            << "the colours left out are reported";
    }
    const std::size_t commands = undoCount();
    window->loadPaletteFile(broken);
    frames(2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().title, "Failed to load palette");
    EXPECT_EQ(undoCount(), commands);
    errors.clear();

    // The load button: the dialog opens in the presets' folder, a chosen file feeds the effect
    // and the page shows its colours; a cancel changes nothing.
    struct Row {
        const char* name;
        std::string file;
        int result;
        std::vector<glm::dvec4> colors;
    };
    const std::vector<glm::dvec4> loadedFire = {{1.0, 0.0, 0.0, 1.0}, {1.0, 128.0 / 255.0, 0.0, 1.0}};
    const Row rows[] = {
        {"cancelled", "fire.gpl", 0, storedColors()},
        {"chosen", "fire.gpl", 1, loadedFire},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(window->paletteFileDialog(), nullptr) << "no dialog lists folders before the button is pressed";
        const auto load = find(icons::folderOpen);
        ASSERT_TRUE(load.has_value());
        click(*load);
        FileDialog* dialog = window->paletteFileDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isOpen());
        EXPECT_EQ(dialog->panel().currentDirectory(), folder.path());
        dialog->panel().fileNameInput(row.file);
        dialog->closeWithResult(row.result);
        frames(3);
        EXPECT_EQ(storedColors(), row.colors);
        EXPECT_EQ(window->paletteFileDialog(), nullptr);
    }
    // The page shows the loaded colours: the third button of the grid is the add button.
    EXPECT_TRUE(findInPanel(icons::plusThick).has_value());

    // A preset chosen in the combo: listed by name, or by file name when it has none.
    const auto combo = find("##palette_presets");
    ASSERT_TRUE(combo.has_value());
    click(*combo);
    // Rows are pushed by their index in the repository.
    const auto presetRow = [&](const std::string& name) {
        int row = 0;
        while (row < static_cast<int>(presets.assets().size()) &&
               presets.assets()[static_cast<std::size_t>(row)].second.name() != name) {
            ++row;
        }
        return test::findItem(imgui, drawing(), test::topPopup, [row, name](ImGuiWindow* popup) {
            return ImHashStr(name.c_str(), 0, ImHashData(&row, sizeof(row), popup->ID));
        });
    };
    ASSERT_EQ(presets.assets().size(), 2u);
    const auto preset = presetRow("Fire");
    ASSERT_TRUE(preset.has_value());
    click(*preset);
    EXPECT_EQ(storedColors().size(), 2u);
    // Fewer colours: the combo has moved up.
    click(*find("##palette_presets"));
    // The big palette has no name: it is listed under its file name.
    const auto unnamed = test::findItem(imgui, drawing(), test::topPopup, [&](ImGuiWindow* popup) {
        const int row = presets.assets()[0].second.name().empty() ? 0 : 1;
        return ImHashStr("big.gpl", 0, ImHashData(&row, sizeof(row), popup->ID));
    });
    ASSERT_TRUE(unnamed.has_value());
    click(*unnamed);
    EXPECT_EQ(storedColors().size(), assets::Palette::maxColors);
    EXPECT_TRUE(errors.empty());
}

}
}
