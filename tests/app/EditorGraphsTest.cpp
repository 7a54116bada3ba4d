#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "editor/assets/EffectAssetImport.h"
#include "editor/assets/EffectFileIo.h"
#include "tests/support/EditorProgram.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScratchFolder.h"
#include "tests/app/EditorWindowPlaces.h"

namespace lumeditor {
namespace {

using namespace std::chrono_literals;
using test::Box;
using test::EditorProgram;
using test::Point;
using test::Screen;
using test::visualTab;

// The scene window's image in the 1280 x 720 window with the default three-column layout
// (DockFactory: the browser takes a quarter of the left 60 %, the scene 80 % of the height
// under the menu and tool bars), a few pixels inside its border so that no frame is counted.
constexpr Box sceneImage{210, 95, 750, 570};

// Where the controls are at interface scale 1, measured from the scenario's screenshots (the
// windows open at the same place every run, the dock layout being the default one).
// The object browser's particle list: its first row, the only particle type.
constexpr Point particleTypeRow{78, 491};
// The visual page's first row: the material combo, its last entry "New" under the four
// built-in sprite materials (rows of 22 pixels), and the edit button beside it.
constexpr Point materialCombo{1100, 104};
constexpr Point newMaterialEntry{1052, 222};
constexpr Point editMaterialButton{1193, 103};
// The material editor opens as a floating window at (60, 66), 52 by 34 font sizes of 18
// pixels; its resize grip, just inside its bottom right corner, is dragged to where the
// positions below were measured.
constexpr Point editorResizeGrip{60 + 52 * 18 - 6, 66 + 34 * 18 - 7};
constexpr Point editorResizedTo{1000, 700};
constexpr Point editorApply{108, 113};
constexpr Point editorClose{990, 79};
// The output node of a new material (grid position 700, 0): its "Colour" input pin, and the
// square of its material preview.
constexpr Point outputColourPin{768, 435};
constexpr Box materialPreview{810, 215, 920, 325};
// An empty place of the canvas, under the default graph's nodes, where a link is dropped;
// the add menu then opens there, moved up to fit the window.
constexpr Point emptyCanvas{300, 560};
constexpr Point addMenuSearch{485, 470};
// With "Colour" typed, the categories that hold a match: Colours, Constants, Inputs.
constexpr Point constantsCategory{371, 525};
constexpr Point colourEntry{370, 547};
// The new colour node sits where the link was dropped: its colour button, and in ImGui's
// picker popup the hexadecimal field under the RGB and HSV rows.
constexpr Point colourButton{320, 616};
constexpr Point pickerHexField{470, 697};
constexpr Point canvasAbovePicker{620, 240};

// The scenario of an effect input: the particle type's visual page lists "Opacity" in its
// seventh row (rows of 35 pixels from 104); the bottom right dock holds the effect inputs and
// the compute graph as tabs.
constexpr Point opacityName{888, 314};
constexpr Point effectInputsTab{985, 469};
constexpr Point computeGraphTab{1205, 469};
constexpr Box bottomRightDock{775, 485, 1275, 715};
// In the compute graph window, the effect input's node stands left of the output node (the
// inputs are drawn at ten font sizes left of the graph's origin): the input's "Value" pin and
// the output's "Value" pin.
constexpr Point inputValuePin{888, 606};
constexpr Point outputValuePin{994, 636};
constexpr Box betweenPins{900, 600, 985, 640};
// The effect inputs window: the only input's value field, under its name.
constexpr Point inputValueField{1005, 568};

bool green(std::uint32_t rgb) {
    const int r = static_cast<int>(rgb >> 16);
    const int g = static_cast<int>((rgb >> 8) & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    return g > 200 && r < 60 && b < 60;
}

// The particles' own colours: light blue to violet, blue well above green.
bool bluish(std::uint32_t rgb) {
    const int g = static_cast<int>((rgb >> 8) & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    return b > 120 && b > g + 40;
}

int countIn(const Screen& screen, const Box& area, const std::function<bool(std::uint32_t)>& test) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            count += test(screen.rgb(x, y)) ? 1 : 0;
        }
    }
    return count;
}

bool allIn(const Screen& screen, const Box& area, std::uint32_t rgb) {
    return countIn(screen, area, [&](std::uint32_t value) { return value == rgb; }) ==
           (area.right - area.left) * (area.bottom - area.top);
}

// A drag with the left button, in steps, each held long enough for a slow frame to see the
// pointer move: the node editor starts a link when the pointer leaves the pin with the button
// down, and ends it on the release.
bool drag(EditorProgram& editor, Point from, Point to) {
    editor.pointAt(from.x, from.y);
    std::this_thread::sleep_for(500ms);
    bool done = emberlume::test::runProcess({"xdotool", "mousedown", "1"}).exitCode == 0;
    std::this_thread::sleep_for(700ms);
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step) {
        editor.pointAt(from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps);
        std::this_thread::sleep_for(300ms);
    }
    std::this_thread::sleep_for(700ms);
    return emberlume::test::runProcess({"xdotool", "mouseup", "1"}).exitCode == 0 && done;
}

// The sparkle of a portal effect: motes of light blue to violet emitted from a ring,
// made larger and fewer than the stored preset so that each is many pixels wide, over a
// black preview background at a frame size the scene window shows whole.
nlohmann::json portalProject() {
    auto project = nlohmann::json::parse(platform::readTextFile(
        std::filesystem::path(EMBERLUME_EDITOR_DATA_DIR) / "effects" / "Magic" / "Portal2D.emfx",
        platform::maxReadFileSize));
    auto& mote = project.at("effect").at("particles").at(0);
    mote["size"] = {{"curve", {{"interpolation", "linear"}, {"points", {{0.0, {{"x", 0.12}, {"y", 0.12}, {"z", 0.12}}}}}}}};
    mote["count"] = {{"curve", {{"interpolation", "linear"}, {"points", {{0.0, 40.0}}}}}};
    project["preview"] = {{"frame_width", 512},
                          {"frame_height", 512},
                          {"playback_speed", 1.0},
                          {"background_enabled", true},
                          {"background_color", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}, {"w", 1.0}}},
                          {"postprocessing_enabled", false},
                          {"hdr_enabled", false}};
    return project;
}

class EditorGraphsTest : public ::testing::Test {
protected:
    EditorGraphsTest() { test::copyEditorInto(folder.path()); }

    void step(EditorProgram& editor, const std::string& scenario, const std::string& name) {
        std::this_thread::sleep_for(300ms);
        editor.savePng(std::filesystem::path("editor-frames") / (scenario + "-" + name + ".png"));
    }

    // Started, and the project opened through Ctrl+O with its path typed into the file name
    // field, until the title names it.
    void startWith(EditorProgram& editor, const std::filesystem::path& project) {
        editor.start({});
        ASSERT_TRUE(editor.waitForWindow()) << editor.output();
        ASSERT_TRUE(editor.waitForInterface());
        ASSERT_TRUE(editor.key("ctrl+o"));
        ASSERT_TRUE(editor.type(project.string()));
        ASSERT_TRUE(editor.key("Return"));
        ASSERT_TRUE(editor.waitForTitle("Emberlume - " + project.filename().string()))
            << editor.title() << "\n" << editor.log();
    }

    emberlume::test::ScratchFolder folder{"editor-graphs"};
};

TEST_F(EditorGraphsTest, AMaterialBuiltInTheMaterialEditorColoursTheParticles) {
    const std::filesystem::path project = folder / "portal.emfx";
    assets::writeFileAtomically(project, portalProject().dump(1));
    EditorProgram editor(folder.path());
    ASSERT_NO_FATAL_FAILURE(startWith(editor, project));
    ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) { return countIn(screen, sceneImage, bluish) > 2000; }))
        << "no particles of their own colours in the scene window";
    step(editor, "material", "1-opened");
    EXPECT_EQ(countIn(editor.capture(), sceneImage, green), 0);

    // The particle type chosen in the object browser, its visual page, a new material in the
    // material combo, and the material opened in the material editor.
    ASSERT_TRUE(editor.clickAndAwait(particleTypeRow, 780, 90, 1270, 440));
    ASSERT_TRUE(editor.clickAndAwait(visualTab, 830, 90, 1270, 440));
    step(editor, "material", "2-visual-page");
    ASSERT_TRUE(editor.clickAndAwait(materialCombo, 1030, 120, 1180, 235));
    step(editor, "material", "3-material-combo");
    ASSERT_TRUE(editor.click(newMaterialEntry.x, newMaterialEntry.y));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - portal.emfx *")) << editor.title();
    // The window opens over the object browser, whose rows there never change by themselves
    // (the scene beside it moves all the time).
    ASSERT_TRUE(editor.clickAndAwait(editMaterialButton, 62, 100, 190, 125));
    step(editor, "material", "4-editor-opened");
    ASSERT_TRUE(drag(editor, editorResizeGrip, editorResizedTo));
    // The new material's preview: its default sprite texture over the preview's sky, far from
    // black (which the preview shows once nothing reaches the output's colour).
    ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) {
        return countIn(screen, materialPreview, [](std::uint32_t rgb) { return (rgb & 0xFF) > 0x80; }) > 1000;
    })) << "the material editor shows no graph";
    step(editor, "material", "5-editor-resized");

    // The output's colour input is linked to the default blend: dragging from it takes the
    // link off, and the preview shows black.
    ASSERT_TRUE(drag(editor, outputColourPin, emptyCanvas));
    ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) { return allIn(screen, materialPreview, 0x000000); }))
        << "the link stayed";
    step(editor, "material", "6-link-taken-off");

    // A link dragged from the free pin into empty canvas opens the add menu; its search finds
    // the constant colour, whose node comes linked to the pin.
    ASSERT_TRUE(drag(editor, outputColourPin, emptyCanvas));
    ASSERT_TRUE(editor.clickAndAwait(addMenuSearch, 300, 450, 640, 720));
    ASSERT_TRUE(editor.type("Colour"));
    ASSERT_TRUE(editor.clickAndAwait(constantsCategory, 300, 450, 640, 720));
    step(editor, "material", "7-add-menu");
    ASSERT_TRUE(editor.click(colourEntry.x, colourEntry.y));
    ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) { return allIn(screen, materialPreview, 0xFFFFFF); }))
        << "no white colour node linked to the output";
    step(editor, "material", "8-colour-node");

    // Its colour set to pure green through the picker's hexadecimal field.
    ASSERT_TRUE(editor.clickAndAwait(colourButton, 300, 330, 720, 720));
    ASSERT_TRUE(editor.click(pickerHexField.x, pickerHexField.y));
    ASSERT_TRUE(editor.key("ctrl+a"));
    ASSERT_TRUE(editor.type("00FF00FF"));
    ASSERT_TRUE(editor.key("Return"));
    ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) { return allIn(screen, materialPreview, 0x00FF00); }))
        << "the preview did not turn green";
    step(editor, "material", "9-green");
    ASSERT_TRUE(editor.clickAndAwait(canvasAbovePicker, 300, 330, 720, 720));

    // Applied, the editor closed: the scene's particles are green squares now, none of their
    // old colours left.
    ASSERT_TRUE(editor.click(editorApply.x, editorApply.y));
    ASSERT_TRUE(editor.clickAndAwait(editorClose, 60, 70, 1000, 700));
    ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) {
        return countIn(screen, sceneImage, green) > 2000 && countIn(screen, sceneImage, bluish) == 0;
    })) << "the particles did not change colour";
    step(editor, "material", "10-green-particles");

    // Saved, and read back with the project's reader: the type uses the custom material, whose
    // output takes its colour from a constant colour node holding pure green.
    ASSERT_TRUE(editor.key("ctrl+s"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - portal.emfx")) << editor.title() << "\n" << editor.log();
    test::loadEffectCatalogues();
    std::vector<std::string> warnings;
    const emberlume::EffectAsset saved = assets::loadEffectAsset(project, warnings);
    const emberlume::MaterialInstance& instance = saved.effect().particleTypes().at(emberlume::id_t(0)).materialInstance();
    EXPECT_FALSE(instance.builtInMaterial());
    const auto material = saved.effect().resources().materials().find(instance.materialId());
    ASSERT_NE(material, saved.effect().resources().materials().end()) << instance.materialId();
    const emberlume::ShaderGraph& graph = material->second.shaderGraph();
    const emberlume::ShaderNode::Link& colourLink = graph.node(emberlume::id_t(0)).inputs().at(0);
    ASSERT_TRUE(colourLink.id.valid());
    const emberlume::ShaderNode& colourNode = graph.node(colourLink.nodeId);
    EXPECT_EQ(colourNode.type(), "shader_node_color");
    EXPECT_EQ(colourNode.parameters().at(0).valueColor(), glm::dvec4(0.0, 1.0, 0.0, 1.0));

    editor.requestClose();
    EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
    std::vector<std::string> lines = test::logLines(editor.log());
    EXPECT_EQ(test::indexOf(lines, "[error]"), lines.size()) << editor.log();
}


// A project whose one effect input, a number named "Glow", is to drive the motes' opacity.
nlohmann::json portalProjectWithInput() {
    nlohmann::json project = portalProject();
    project.at("effect")["inputs"] = {{0, {{"name", "Glow"}, {"value", {{"type", "float"}, {"value", 1.0}}}}}};
    return project;
}

TEST_F(EditorGraphsTest, AnEffectInputDrivesTheParticlesThroughTheComputeGraph) {
    const std::filesystem::path project = folder / "glow.emfx";
    assets::writeFileAtomically(project, portalProjectWithInput().dump(1));
    EditorProgram editor(folder.path());
    ASSERT_NO_FATAL_FAILURE(startWith(editor, project));
    ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) { return countIn(screen, sceneImage, bluish) > 2000; }))
        << "no particles in the scene window";
    step(editor, "input", "1-opened");

    // The motes' opacity chosen on their visual page: the compute graph window shows the
    // property's graph with the effect input beside it.
    ASSERT_TRUE(editor.clickAndAwait(particleTypeRow, 780, 90, 1270, 440));
    ASSERT_TRUE(editor.clickAndAwait(visualTab, 830, 90, 1270, 440));
    ASSERT_TRUE(editor.clickAndAwait(computeGraphTab, bottomRightDock.left, bottomRightDock.top, bottomRightDock.right,
                                     bottomRightDock.bottom));
    ASSERT_TRUE(editor.clickAndAwait(opacityName, bottomRightDock.left, bottomRightDock.top, bottomRightDock.right,
                                     bottomRightDock.bottom));
    step(editor, "input", "2-compute-graph");

    // The input's value linked to the output, whose operation sets the opacity.
    const Screen unlinked = editor.capture();
    ASSERT_TRUE(drag(editor, inputValuePin, outputValuePin));
    ASSERT_TRUE(editor.waitForChange(unlinked, betweenPins.left, betweenPins.top, betweenPins.right, betweenPins.bottom))
        << "no link drawn";
    ASSERT_TRUE(editor.waitForTitle("Emberlume - glow.emfx *")) << editor.title();
    step(editor, "input", "3-linked");
    ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) { return countIn(screen, sceneImage, bluish) > 2000; }))
        << "the particles went before the input changed";

    // The input set to 0 in the effect inputs window (Ctrl+click types into the number):
    // the particles fade out of the scene.
    ASSERT_TRUE(editor.clickAndAwait(effectInputsTab, bottomRightDock.left, bottomRightDock.top, bottomRightDock.right,
                                     bottomRightDock.bottom));
    step(editor, "input", "4-inputs-window");
    editor.pointAt(inputValueField.x, inputValueField.y);
    ASSERT_EQ(emberlume::test::runProcess({"xdotool", "keydown", "ctrl"}).exitCode, 0);
    const bool clicked = editor.click(inputValueField.x, inputValueField.y);
    ASSERT_EQ(emberlume::test::runProcess({"xdotool", "keyup", "ctrl"}).exitCode, 0);
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(editor.key("ctrl+a"));
    ASSERT_TRUE(editor.type("0"));
    ASSERT_TRUE(editor.key("Return"));
    ASSERT_TRUE(editor.waitForScreen([](const Screen& screen) { return countIn(screen, sceneImage, bluish) == 0; }))
        << "the particles did not follow the input";
    step(editor, "input", "5-input-zero");

    // Saved, and read back with the project's reader: the input's new value, and the
    // opacity's graph whose output reads the input and sets the property.
    ASSERT_TRUE(editor.key("ctrl+s"));
    ASSERT_TRUE(editor.waitForTitle("Emberlume - glow.emfx")) << editor.title() << "\n" << editor.log();
    test::loadEffectCatalogues();
    std::vector<std::string> warnings;
    const emberlume::EffectAsset saved = assets::loadEffectAsset(project, warnings);
    EXPECT_EQ(saved.effect().inputs().at(emberlume::id_t(0)).value().valueFloat(), 0.0);
    const emberlume::AnimatedProperty<double>& opacity = saved.effect().particleTypes().at(emberlume::id_t(0)).opacity();
    EXPECT_EQ(opacity.computeOutputOperation(), emberlume::ComputeOutputOperation::set);
    int outputs = 0;
    for (const auto& [id, node] : opacity.computeGraph().nodes()) {
        if (node->type() != "compute_node_output") {
            continue;
        }
        ++outputs;
        ASSERT_FALSE(node->inputLinks().empty());
        const emberlume::ComputeNode::Link& link = node->inputLinks().front();
        EXPECT_TRUE(link.id.valid());
        EXPECT_FALSE(link.node.valid()) << "the output reads a node, not the effect input";
        EXPECT_EQ(link.slot, 0u) << "the output reads another input";
    }
    EXPECT_EQ(outputs, 1);

    editor.requestClose();
    EXPECT_EQ(editor.waitForExit(), 0) << editor.output();
    std::vector<std::string> lines = test::logLines(editor.log());
    EXPECT_EQ(test::indexOf(lines, "[error]"), lines.size()) << editor.log();
}

}
}
