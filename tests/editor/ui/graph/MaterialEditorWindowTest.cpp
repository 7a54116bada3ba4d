#include <gtest/gtest.h>

// GLEW first: it refuses to follow the system OpenGL header.
#include "tests/support/GlTestContext.h"

#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserSettings.h"


#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "editor/assets/MaterialExport.h"
#include "editor/assets/MaterialImport.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/ResourceEvents.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Icons.h"
#include "editor/ui/graph/GraphWindowParts.h"
#include "editor/ui/graph/MaterialEditorWindow.h"
#include "tests/support/ShaderLanguageFixture.h"

#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserSettings.h"
#include "tests/support/ImGuiGlFrame.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/NodeEditorTestStyle.h"
#include "tests/support/PngFile.h"
#include "tests/support/SyntheticPointer.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::ui::test {
namespace {

using emberlume::id_t;
using emberlume::ShaderGraph;
using Value = emberlume::VariantParameter::Value;

// Output node 0 fed by a colour node 1 holding the colour.
emberlume::MaterialResource colourMaterial(const glm::dvec4& colour) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    const id_t node = graph.addNode("shader_node_color");
    graph.nodeParameter(node, 0, Value::ColorValue(colour));
    graph.linkNodes(node, id_t(0), 0, 0);
    graph.nodePosition(id_t(0), glm::dvec2(300, 0));
    graph.nodePosition(node, glm::dvec2(0, 0));
    return emberlume::MaterialResource("Glow", emberlume::BlendMode::off, emberlume::LightingMode::unlit, graph);
}

// The material editor on a real context with the material preview renderer, a clock the test
// moves, and what the window sends written down.
class MaterialEditorWindowTest : public ::testing::Test {
public:
    MaterialEditorWindowTest() {
        events::EventQueueRegistry::resetAll();
        emberlume::test::loadCompiledLanguage();
        events::EventChannel::subscribe<ErrorEvent>(this);
        events::EventChannel::subscribe<MaterialResourceUpdateEvent>(this);
        window.open();
    }
    ~MaterialEditorWindowTest() override {
        events::EventChannel::unsubscribe<ErrorEvent>(this);
        events::EventChannel::unsubscribe<MaterialResourceUpdateEvent>(this);
        events::EventQueueRegistry::resetAll();
    }

    void onEvent(const ErrorEvent& event) { errors.push_back(event.title); }
    void onEvent(const MaterialResourceUpdateEvent& event) { applied.push_back(event); }

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        window.display();
    }
    std::function<void()> body() {
        return [this] { draw(); };
    }
    void frame() { screen.frame(body()); }
    void deliver() { events::EventChannel::dispatch<MaterialResourceUpdateEvent>(); }
    std::string graphJson() const { return nlohmann::ordered_json(window.material().material().shaderGraph()).dump(); }
    const ShaderGraph& graph() const { return window.material().material().shaderGraph(); }

    // The centre of a tool bar item, counted from Apply (0) with the preset combo's arrow (2)
    // right after New. Every icon is one glyph wide, so any icon measures like the real one.
    ImVec2 toolBarItem(int index) const {
        static const char* const keys[] = {"label_apply", "label_new", nullptr, "label_delete", "label_load", "label_save",
                                           "label_add", "label_remove", "label_undo", "label_redo"};
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGuiWindow* host = ImGui::FindWindowByName(window.name().c_str());
        float x = host->DC.CursorStartPos.x;
        for (int i = 0;; ++i) {
            const float width = keys[i] != nullptr
                                    ? ImGui::CalcTextSize(graphwindow::toolLabel(icons::file, keys[i]).c_str()).x + 2.0f * style.FramePadding.x
                                    : ImGui::GetFrameHeight();
            if (i == index) {
                return ImVec2(x + 0.5f * width, host->DC.CursorStartPos.y + 0.5f * ImGui::GetFrameHeight());
            }
            // The combo's arrow follows New without spacing.
            x += width + (i == 1 ? 0.0f : style.ItemSpacing.x);
        }
    }
    // The first point from `from` towards `to`, in steps of `step` pixels, where the pointer
    // hovers an item that takes input.
    std::optional<ImVec2> firstHoverable(lumeditor::test::SyntheticPointer& input, ImVec2 from, ImVec2 to, float step) {
        const float length = std::hypot(to.x - from.x, to.y - from.y);
        for (float t = 0.0f; t <= length; t += step) {
            const ImVec2 point(from.x + (to.x - from.x) * t / length, from.y + (to.y - from.y) * t / length);
            input.moveTo(point);
            if (ImGui::IsAnyItemHovered()) {
                return point;
            }
        }
        return std::nullopt;
    }
    // Frames until the throttle lets the pending build run.
    void buildNow() {
        clock.advance(2.5);
        frame();
        frame();
    }

    emberlume::test::GlTestContext gl{900, 600};
    lumeditor::test::HeadlessImGui gui;
    lumeditor::test::ImGuiGlFrame screen{gl, 900, 600};
    rendering::GraphicsResourceCollection resources;
    emberlume::test::ManualClock clock;
    settings::UserInterfaceSettings interfaceSettings;
    FilePreviewCache previews{*gl.device, interfaceSettings};
    MaterialEditorWindow window{previews, *gl.device, resources, clock};
    std::vector<std::string> errors;
    std::vector<MaterialResourceUpdateEvent> applied;
};

// Fitted to its contents on first use, the window was only as tall as its tool bar.
TEST_F(MaterialEditorWindowTest, WithoutASavedSizeTheWindowOpensWithRoomForTheGraph) {
    for (int index = 0; index < 3; ++index) {
        screen.frame([this] { window.display(); });
    }
    ImGuiWindow* host = ImGui::FindWindowByName(window.name().c_str());
    ASSERT_NE(host, nullptr);
    const float belowToolBar = host->Pos.y + host->Size.y - (host->DC.CursorStartPos.y + ImGui::GetFrameHeightWithSpacing());
    EXPECT_GE(belowToolBar, 15.0f * ImGui::GetFrameHeightWithSpacing());
    // Larger than the screen where it opens, it is cut to the screen's edges.
    EXPECT_LE(host->Pos.x + host->Size.x, ImGui::GetIO().DisplaySize.x);
    EXPECT_LE(host->Pos.y + host->Size.y, ImGui::GetIO().DisplaySize.y);
}

TEST_F(MaterialEditorWindowTest, ThePreviewIsBuiltAtMostOncePerThrottlePeriod) {
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    frame();
    EXPECT_EQ(window.buildCount(), 0u) << "the window was created less than two seconds ago";
    EXPECT_EQ(window.previewTexture(), MaterialEditorWindow::noIndex);

    struct Step {
        const char* name;
        double advance;
        bool edit;
        std::uint64_t builds;
        bool valid;
    };
    const Step steps[] = {
        {"the throttle has passed", 2.1, false, 1, true},
        {"an edit long after the build", 2.5, true, 2, true},
        {"a second edit soon after", 0.3, true, 2, false},
        {"a third edit", 0.3, true, 2, false},
        {"still within two seconds", 1.0, false, 2, false},
        {"two seconds after the last build", 0.5, false, 3, true},
        {"nothing changed since", 3.0, false, 3, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        clock.advance(step.advance);
        if (step.edit) {
            window.addNode("shader_node_number", false);
        }
        frame();
        EXPECT_EQ(window.buildCount(), step.builds);
        EXPECT_EQ(window.previewValid(), step.valid);
        EXPECT_EQ(window.previewTexture() != MaterialEditorWindow::noIndex, step.valid);
    }
    EXPECT_TRUE(window.errorText().empty()) << window.errorText();
}

TEST_F(MaterialEditorWindowTest, ApplySendsTheWholeMaterialOnceAfterAnEdit) {
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    frame();
    EXPECT_FALSE(window.modified()) << "Apply right after set is disabled";
    window.addNode("shader_node_number", false);
    EXPECT_TRUE(window.modified());
    ImGuiWindow* host = ImGui::FindWindowByName(window.name().c_str());
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    input.click(ImVec2(host->DC.CursorStartPos.x + 10, host->DC.CursorStartPos.y + 8));
    deliver();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied.front().resourceId, "glow");
    EXPECT_TRUE(applied.front().material.material().shaderGraph().containsNode(id_t(2)));
    EXPECT_FALSE(window.modified());
}

TEST_F(MaterialEditorWindowTest, ADragOfAParameterIsOneUndoStep) {
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    const id_t number = window.addNode("shader_node_number", false);
    ASSERT_TRUE(number.valid());
    frame();
    frame();
    const std::size_t before = window.history().undoCommands().size();
    // The number's drag is the first widget below its title bar.
    const ImVec2 corner = window.nodeEditor().nodeScreenPosition(number.value());
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    ImVec2 field;
    bool found = false;
    for (float y = corner.y + 20; y < corner.y + 80 && !found; y += 1.0f) {
        input.moveTo(ImVec2(corner.x + 30, y));
        found = ImGui::IsAnyItemHovered();
        field = ImVec2(corner.x + 30, y + 3);
    }
    ASSERT_TRUE(found);
    input.moveTo(field);
    input.press();
    // Two seconds of dragging, a frame every tenth of a second.
    for (int i = 1; i <= 20; ++i) {
        clock.advance(0.1);
        input.moveTo(ImVec2(field.x + 3.0f * static_cast<float>(i), field.y));
    }
    input.release();
    const auto& history = window.history().undoCommands();
    ASSERT_EQ(history.size(), before + 1);
    EXPECT_EQ(history.front().name, "[" + std::to_string(number.value()) + "][0]");
    EXPECT_GT(window.material().material().shaderGraph().node(number).parameters().at(0).valueFloat(), 0.0);
    window.undo();
    EXPECT_DOUBLE_EQ(window.material().material().shaderGraph().node(number).parameters().at(0).valueFloat(), 0.0);
}

// A colour parameter opens the editor's colour popup with the shared palette; the colour
// picked there is one undo step of the window's own history.
TEST_F(MaterialEditorWindowTest, AColourParameterIsPickedWithThePaletteAndUndone) {
    const glm::dvec4 green(0.0, 1.0, 0.0, 1.0);
    auto palette = std::make_shared<assets::Palette>();
    *palette += green;
    window.palette(palette);
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    const id_t color = window.addNode("shader_node_color", false);
    ASSERT_TRUE(color.valid());
    frame();
    frame();
    const glm::dvec4 before = graph().node(color).parameters().at(0).valueColor();
    const std::size_t steps = window.history().undoCommands().size();
    const ImVec2 corner = window.nodeEditor().nodeScreenPosition(color.value());
    const ImVec2 size = window.nodeEditor().nodeSize(color.value());
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    std::optional<ImVec2> swatch;
    for (float x = corner.x + 4.0f; x < corner.x + size.x && !swatch; x += 8.0f) {
        swatch = firstHoverable(input, ImVec2(x, corner.y + 2.0f), ImVec2(x, corner.y + size.y), 4.0f);
    }
    ASSERT_TRUE(swatch.has_value());
    input.click(*swatch);
    frame();
    ASSERT_TRUE(window.colorPicker().isOpen());
    EXPECT_EQ(window.colorPicker().color(), before);
    std::optional<ImVec2> paletteColour;
    for (ImGuiWindow* shown : GImGui->Windows) {
        if (shown->Active && std::string(shown->Name).find("palette_color_picker_palette") != std::string::npos) {
            const float button = 1.5f * ImGui::GetFontSize();
            paletteColour = ImVec2(shown->DC.CursorStartPos.x + button / 2.0f, shown->DC.CursorStartPos.y + button / 2.0f);
        }
    }
    ASSERT_TRUE(paletteColour.has_value()) << "the popup offers the shared palette";
    input.click(*paletteColour);
    frame();

    EXPECT_EQ(graph().node(color).parameters().at(0).valueColor(), green);
    ASSERT_EQ(window.history().undoCommands().size(), steps + 1);
    EXPECT_EQ(window.history().undoCommands().front().name, "[" + std::to_string(color.value()) + "][0]");
    window.undo();
    EXPECT_EQ(graph().node(color).parameters().at(0).valueColor(), before);
}

TEST_F(MaterialEditorWindowTest, MaterialFilesAreSavedAndLoadedAndAFailedLoadKeepsTheMaterial) {
    emberlume::test::ScratchFolder folder;
    const std::filesystem::path file = folder.path() / "glow.emmt";
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    window.saveMaterialFile(file);
    ASSERT_TRUE(errors.empty());
    const std::string saved = graphJson();

    window.addNode("shader_node_number", false);
    ASSERT_NE(graphJson(), saved);
    window.loadMaterialFile(file);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(graphJson(), saved);
    EXPECT_EQ(window.material().material().name(), "Glow");

    // A file of the older layout loads, and says so in the log.
    {
        std::ofstream(folder.path() / "old.emmt") << R"({"version": 8, "material": {"name": "Old"}})";
        emberlume::test::LogCapture log;
        window.loadMaterialFile(folder.path() / "old.emmt");
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(window.material().material().name(), "Old");
        EXPECT_TRUE(log.contains("[warning] Failed to deserialize material asset (Unsupported material asset version 8), "
                                 "parsing as material asset of Emberlume 1.7"));
    }

    struct Case {
        const char* name;
        std::filesystem::path path;
    };
    {
        std::ofstream broken(folder.path() / "broken.emmt");
        broken << "{ \"version\": ";
    }
    const Case cases[] = {
        {"a missing file", folder.path() / "missing.emmt"},
        {"a file cut short", folder.path() / "broken.emmt"},
        {"a folder", folder.path()},
        {"an empty path", std::filesystem::path()},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        errors.clear();
        const std::string before = graphJson();
        const std::size_t steps = window.history().undoCommands().size();
        window.loadMaterialFile(row.path);
        EXPECT_EQ(errors, (std::vector<std::string>{"Failed to load material"}));
        EXPECT_EQ(graphJson(), before);
        ASSERT_EQ(window.history().undoCommands().size(), steps + 1);
        window.undo();
        EXPECT_EQ(graphJson(), before) << "the step left by the failed load restores the same state";
    }
    errors.clear();
    window.saveMaterialFile(std::filesystem::path());
    EXPECT_EQ(errors, (std::vector<std::string>{"Failed to save material"}));
}

TEST_F(MaterialEditorWindowTest, ImportedImagesAreNamedByFileAndHashAndReplaceTheirOwnId) {
    emberlume::test::ScratchFolder folder;
    const std::filesystem::path png = folder.path() / "smoke.png";
    emberlume::test::writeRgbaPng(png.string(), 2, 2, std::vector<std::uint8_t>(16, 200));
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    const id_t texture = window.addNode("shader_node_texture_image", false);
    ASSERT_TRUE(texture.valid());

    const std::string srgbId = MaterialEditorWindow::imageResourceId(png, true);
    const std::string linearId = MaterialEditorWindow::imageResourceId(png, false);
    EXPECT_TRUE(srgbId.starts_with("smoke.png"));
    const std::string digits = srgbId.substr(std::string("smoke.png").size());
    EXPECT_FALSE(digits.empty());
    EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
    EXPECT_NE(srgbId, linearId);

    window.importImage(texture, 0, png, true);
    window.importImage(texture, 0, png, true);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(window.material().images().size(), 1u);
    EXPECT_TRUE(window.material().images().contains(srgbId));
    EXPECT_EQ(window.material().material().shaderGraph().node(texture).parameters().at(0).valueResourceId(), srgbId);

    const auto imagesBefore = window.material().images().size();
    window.importImage(texture, 0, folder.path() / "missing.png", false);
    EXPECT_EQ(errors, (std::vector<std::string>{"Failed to load image"}));
    EXPECT_EQ(window.material().images().size(), imagesBefore);
    EXPECT_EQ(window.material().material().shaderGraph().node(texture).parameters().at(0).valueResourceId(), srgbId);
}

// A graph can grow to what the material reader takes back and no further: the refused node
// shows an error and leaves neither a node nor an undo step.
TEST_F(MaterialEditorWindowTest, AFullGraphRefusesANodeWithoutAnUndoStep) {
    auto material = colourMaterial(glm::dvec4(1, 0, 0, 1));
    while (material.shaderGraph().nodes().size() < ShaderGraph::maxStoredNodeCount - 1) {
        material.shaderGraph().addNode("shader_node_number");
    }
    window.set("glow", material, {});
    ASSERT_TRUE(window.addNode("shader_node_number", false).valid()) << "the last node that fits";
    ASSERT_TRUE(errors.empty());
    const std::size_t steps = window.history().undoCommands().size();
    const std::string full = graphJson();

    EXPECT_FALSE(window.addNode("shader_node_number", false).valid());
    EXPECT_EQ(errors, (std::vector<std::string>{"Failed to add node"}));
    EXPECT_EQ(window.history().undoCommands().size(), steps);
    EXPECT_EQ(graphJson(), full);

    ShaderGraph read;
    from_json(nlohmann::ordered_json::parse(full), read);
    EXPECT_EQ(read.nodes().size(), ShaderGraph::maxStoredNodeCount);
}

TEST_F(MaterialEditorWindowTest, SetCopiesOnlyTheImagesTheGraphNames) {
    auto material = colourMaterial(glm::dvec4(1, 0, 0, 1));
    const id_t texture = material.shaderGraph().addNode("shader_node_texture_image");
    material.shaderGraph().nodeParameter(texture, 0, Value::ImageResourceValue("smoke"));
    std::unordered_map<std::string, emberlume::ImageResource> images;
    images.emplace("smoke", emberlume::ImageResource());
    images.emplace("unused", emberlume::ImageResource());
    window.set("glow", material, images);
    EXPECT_EQ(window.material().images().size(), 1u);
    EXPECT_TRUE(window.material().images().contains("smoke"));
    EXPECT_TRUE(window.history().undoCommands().empty());
}

// On the screen: the preview of a red material inside the output node, and a node of a cycle
// outlined in red after the build failed on it, beside the minimap.
TEST_F(MaterialEditorWindowTest, ThePreviewShowsTheMaterialAndAFailingNodeIsOutlined) {
    nodeeditor::currentNodeEditorStyle() = lumeditor::test::nodeEditorTestStyle();
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    clock.advance(2.5);
    frame();
    frame();
    ASSERT_TRUE(window.previewValid()) << window.errorText();
    std::filesystem::create_directories("graphs-frames");
    screen.writePng("graphs-frames/material-preview.png");
    // The preview image is the first item under node 0's title bar (as high as its toggles, 1.5
    // font sizes), 10 font sizes square.
    const float fs = ImGui::GetFontSize();
    const ImVec2 corner = window.nodeEditor().nodeScreenPosition(0);
    const float imageTop = corner.y + 8 + 1.5f * fs + 8 + 8;
    const int x = static_cast<int>(corner.x + 8 + 5 * fs);
    const int y = static_cast<int>(imageTop + 5 * fs);
    EXPECT_TRUE(lumeditor::test::colorNear(screen.at(x, y), {255, 0, 0, 255}, 2)) << "the middle of the preview";

    // Nodes 2 and 3 feed each other and node 2 feeds the output: the build fails on the cycle.
    auto cyclic = colourMaterial(glm::dvec4(1, 0, 0, 1));
    ShaderGraph& graph = cyclic.shaderGraph();
    const id_t a = graph.addNode("shader_node_add");
    const id_t b = graph.addNode("shader_node_add");
    graph.nodePosition(a, glm::dvec2(150, 200));
    graph.nodePosition(b, glm::dvec2(0, 250));
    graph.linkNodes(a, id_t(0), 0, 0);
    graph.linkNodes(b, a, 0, 0);
    graph.linkNodes(a, b, 0, 0);
    window.set("glow", cyclic, {});
    clock.advance(2.5);
    frame();
    frame();
    screen.writePng("graphs-frames/material-cycle.png");
    ASSERT_TRUE(window.errorNode() == a || window.errorNode() == b) << window.errorText();
    EXPECT_FALSE(window.previewValid());
    EXPECT_NE(window.errorText().find("cycle"), std::string::npos) << window.errorText();
    const auto failing = window.errorNode().value();
    const ImVec2 failingCorner = window.nodeEditor().nodeScreenPosition(failing);
    const ImVec2 size = window.nodeEditor().nodeSize(failing);
    EXPECT_TRUE(lumeditor::test::colorNear(
        screen.at(static_cast<int>(failingCorner.x), static_cast<int>(failingCorner.y + size.y) - 5), {255, 0, 0, 255}))
        << "edge of the failing node";
    const auto other = failing == a.value() ? b.value() : a.value();
    const ImVec2 otherCorner = window.nodeEditor().nodeScreenPosition(other);
    EXPECT_TRUE(lumeditor::test::colorNear(screen.at(static_cast<int>(otherCorner.x),
                                               static_cast<int>(otherCorner.y + window.nodeEditor().nodeSize(other).y) - 5),
                                           {128, 128, 128, 255}))
        << "edge of the other node of the cycle";

    // The minimap in the canvas's bottom-right corner, over a fifth of the canvas each way: its
    // background at the top margin, the canvas beside it.
    const ImVec2 origin = window.nodeEditor().canvasOrigin();
    const ImVec2 extent = window.nodeEditor().canvasExtent();
    const float mapMaxX = origin.x + extent.x - 4;
    const float mapMaxY = origin.y + extent.y - 4;
    const float mapMinX = mapMaxX - 0.2f * extent.x;
    const float mapMinY = mapMaxY - 0.2f * extent.y;
    EXPECT_TRUE(lumeditor::test::colorNear(
        screen.at(static_cast<int>(0.5f * (mapMinX + mapMaxX)), static_cast<int>(mapMinY) + 3), {40, 40, 90, 255}))
        << "minimap background";
    EXPECT_TRUE(lumeditor::test::colorNear(screen.at(static_cast<int>(mapMinX) - 3, static_cast<int>(mapMinY) + 3), {30, 30, 30, 255}))
        << "canvas beside the minimap";
    nodeeditor::currentNodeEditorStyle() = nodeeditor::NodeEditorStyle();
}

// The preset files of a folder are offered fewest nodes first; a file that fails to load and a
// file of another kind are not. Choosing a preset through the combo replaces the material, its
// name included, as one undo step.
TEST_F(MaterialEditorWindowTest, PresetsAreOfferedFewestNodesFirstAndAChosenOneIsOneUndoStep) {
    emberlume::test::ScratchFolder folder;
    emberlume::MaterialAsset small;
    small.material() = colourMaterial(glm::dvec4(0, 0, 1, 1));
    small.material().name("Small");
    emberlume::MaterialAsset big;
    big.material() = colourMaterial(glm::dvec4(0, 1, 0, 1));
    big.material().name("Big");
    for (int k = 0; k < 2; ++k) {
        const id_t extra = big.material().shaderGraph().addNode("shader_node_number");
        big.material().shaderGraph().nodePosition(extra, glm::dvec2(0, 150 + 100 * k));
    }
    assets::writeMaterial(folder.path() / "Big.emmt", big);
    assets::writeMaterial(folder.path() / "Small.emmt", small);
    {
        std::ofstream(folder.path() / "Broken.emmt") << "{ \"version\": ";
        std::ofstream(folder.path() / "notes.txt") << "not a material";
    }
    window.loadPresets(folder.path());
    EXPECT_EQ(window.presets(), (std::vector<std::string>{"Small", "Big"}));

    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    const std::string before = graphJson();
    frame();
    frame();
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    input.click(toolBarItem(2));
    frame();
    ASSERT_FALSE(GImGui->OpenPopupStack.empty()) << "the preset combo did not open";
    ImGuiWindow* list = GImGui->OpenPopupStack.back().Window;
    ASSERT_NE(list, nullptr);
    const float row = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
    input.click(ImVec2(list->DC.CursorStartPos.x + 10, list->DC.CursorStartPos.y + 1.5f * row - 0.5f * ImGui::GetStyle().ItemSpacing.y));
    frame();

    EXPECT_EQ(window.material().material().name(), "Big");
    EXPECT_EQ(graphJson(), nlohmann::ordered_json(big.material().shaderGraph()).dump());
    EXPECT_TRUE(window.modified());
    ASSERT_EQ(window.history().undoCommands().size(), 1u);

    input.click(toolBarItem(8));
    EXPECT_EQ(window.material().material().name(), "Glow");
    EXPECT_EQ(graphJson(), before);
}

// The two toggles on the output node's title bar show the preview on the sprite, a square of
// about two thirds of the preview, or on the sphere, a disc a little wider than the square.
TEST_F(MaterialEditorWindowTest, TheTitleBarTogglesShowThePreviewOnASpriteOrASphere) {
    nodeeditor::currentNodeEditorStyle() = lumeditor::test::nodeEditorTestStyle();
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    buildNow();
    ASSERT_TRUE(window.previewValid()) << window.errorText();
    using MeshMode = rendering::MaterialRenderer::MeshMode;
    ASSERT_EQ(window.previewRenderer().meshMode(), MeshMode::sprite);

    const float fs = ImGui::GetFontSize();
    const ImVec2 corner = window.nodeEditor().nodeScreenPosition(0);
    const ImVec2 size = window.nodeEditor().nodeSize(0);
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    // The sprite's toggle comes first along the title bar (hovered though disabled), the
    // sphere's right after it, each 1.5 font sizes square.
    const auto toggles = firstHoverable(input, ImVec2(corner.x + 8, corner.y + 8 + 0.75f * fs),
                                       ImVec2(corner.x + size.x, corner.y + 8 + 0.75f * fs), 3.0f);
    ASSERT_TRUE(toggles);
    // The preview under the title bar of 1.5 font sizes, 10 font sizes square: a point on its
    // diagonal, 0.58 of the way from the middle to the corner, lies near the sprite's corner,
    // beyond the sphere's outline.
    const float top = corner.y + 8 + 1.5f * fs + 16;
    const ImVec2 centre(corner.x + 8 + 5 * fs, top + 5 * fs);
    const auto at = [&](float fx, float fy) {
        return screen.at(static_cast<int>(centre.x + fx * 5 * fs), static_cast<int>(centre.y + fy * 5 * fs));
    };
    struct Case {
        const char* name;
        ImVec2 toggle;
        MeshMode mode;
        bool diagonalRed;
    };
    const Case cases[] = {
        {"the sphere", ImVec2(toggles->x + 2.25f * fs, toggles->y), MeshMode::sphere, false},
        {"the sprite again", ImVec2(toggles->x + 0.75f * fs, toggles->y), MeshMode::sprite, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        input.click(row.toggle);
        input.moveTo(ImVec2(5, 5));
        EXPECT_EQ(window.previewRenderer().meshMode(), row.mode);
        std::filesystem::create_directories("graphs-frames");
        screen.writePng(std::string("graphs-frames/material-") + (row.mode == MeshMode::sphere ? "sphere" : "sprite") + ".png");
        EXPECT_TRUE(lumeditor::test::colorNear(at(0, 0), {255, 0, 0, 255}, 2)) << "the middle of the preview";
        EXPECT_EQ(static_cast<bool>(lumeditor::test::colorNear(at(0.58f, 0.58f), {255, 0, 0, 255}, 40)), row.diagonalRed)
            << "on the diagonal";
    }
    EXPECT_EQ(window.buildCount(), 1u) << "the mesh is the renderer's; the material needs no new build";
    EXPECT_FALSE(window.modified());
    nodeeditor::currentNodeEditorStyle() = nodeeditor::NodeEditorStyle();
}

// Save and Load go through the material file dialog: the chosen file is written or read, its
// folder is where the dialog opens next, and a confirmation without a usable path empties
// that folder and fails with the message of its direction while the material stays.
TEST_F(MaterialEditorWindowTest, SaveAndLoadGoThroughTheFileDialogWhichOpensInTheLastFolder) {
    emberlume::test::ScratchFolder folder;
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    frame();
    frame();
    const std::string saved = graphJson();
    FileDialog& dialog = window.materialFileDialog();
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    constexpr int load = 4;
    constexpr int save = 5;

    input.click(toolBarItem(save));
    ASSERT_TRUE(dialog.isOpen());
    EXPECT_EQ(dialog.type(), FilePanel::Type::fileSave);
    dialog.panel().switchDirectory(folder.path(), true);
    dialog.panel().fileNameInput("saved.emmt");
    dialog.closeWithResult(1);
    frame();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(std::filesystem::is_regular_file(folder.path() / "saved.emmt"));
    assets::MaterialImportWarnings warnings;
    EXPECT_EQ(assets::loadMaterial(folder.path() / "saved.emmt", warnings).material().name(), "Glow");
    EXPECT_EQ(window.materialFileFolder(), folder.path());

    window.addNode("shader_node_number", false);
    frame();
    const std::size_t steps = window.history().undoCommands().size();
    input.click(toolBarItem(load));
    ASSERT_TRUE(dialog.isOpen());
    EXPECT_EQ(dialog.type(), FilePanel::Type::fileOpen);
    EXPECT_EQ(dialog.panel().currentDirectory(), folder.path()) << "the dialog opens where the last file was";
    dialog.panel().selectFile(folder.path() / "saved.emmt", false);
    dialog.closeWithResult(1);
    frame();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(graphJson(), saved);
    EXPECT_EQ(window.history().undoCommands().size(), steps + 1);
    EXPECT_FALSE(dialog.isOpen());

    struct Case {
        const char* name;
        int button;
        const char* error;
    };
    const Case cases[] = {
        {"load", load, "Failed to load material"},
        {"save", save, "Failed to save material"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        errors.clear();
        const std::string before = graphJson();
        input.click(toolBarItem(row.button));
        ASSERT_TRUE(dialog.isOpen());
        dialog.panel().fileNameInput("");
        dialog.closeWithResult(1);
        frame();
        EXPECT_EQ(errors, (std::vector<std::string>{row.error}));
        EXPECT_EQ(graphJson(), before);
        EXPECT_TRUE(window.materialFileFolder().empty());
    }
}

// An image parameter shows its image once a preview was built with it. Its button opens the
// import dialog, whose choice is stored under the file's name and hash and fed to the preview.
TEST_F(MaterialEditorWindowTest, AnImageParameterImportsThroughTheDialogAndShowsTheImage) {
    nodeeditor::currentNodeEditorStyle() = lumeditor::test::nodeEditorTestStyle();
    emberlume::test::ScratchFolder folder;
    const std::filesystem::path png = folder.path() / "leaf.png";
    std::vector<std::uint8_t> green;
    for (int p = 0; p < 16; ++p) {
        green.insert(green.end(), {0, 255, 0, 255});
    }
    emberlume::test::writeRgbaPng(png.string(), 4, 4, green);

    ShaderGraph sampled;
    sampled.addNode("shader_node_output");
    const id_t texture = sampled.addNode("shader_node_texture_image");
    const id_t coordinates = sampled.addNode("shader_node_vertex_texturecoord");
    sampled.linkNodes(coordinates, texture, 0, 0);
    sampled.linkNodes(texture, id_t(0), 0, 0);
    sampled.nodePosition(coordinates, glm::dvec2(0, 300));
    sampled.nodePosition(id_t(0), glm::dvec2(300, 0));
    sampled.nodePosition(texture, glm::dvec2(0, 0));
    window.set("sampled",
               emberlume::MaterialResource("Sampled", emberlume::BlendMode::off, emberlume::LightingMode::unlit, sampled), {});
    buildNow();

    const float fs = ImGui::GetFontSize();
    const ImVec2 corner = window.nodeEditor().nodeScreenPosition(texture.value());
    const ImVec2 size = window.nodeEditor().nodeSize(texture.value());
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    // Under the title bar: the parameter's name, the image (no item of its own) and the button.
    const auto button = firstHoverable(input, ImVec2(corner.x + 14, corner.y + 8 + fs + 16),
                                       ImVec2(corner.x + 14, corner.y + size.y), 2.0f);
    ASSERT_TRUE(button);
    const ImVec2 thumbnail(corner.x + 8 + 2 * fs, button->y - ImGui::GetStyle().ItemSpacing.y - 2 * fs - 1);
    const auto thumbnailPixel = [&] { return screen.at(static_cast<int>(thumbnail.x), static_cast<int>(thumbnail.y)); };
    EXPECT_FALSE(lumeditor::test::colorNear(thumbnailPixel(), {0, 255, 0, 255}, 40)) << "no image yet";

    input.click(ImVec2(button->x, button->y + 3));
    ImageImportDialog& dialog = window.imageDialog();
    ASSERT_TRUE(dialog.isOpen());
    dialog.panel().switchDirectory(folder.path(), true);
    dialog.panel().selectFile(png, false);
    dialog.closeWithResult(1);
    input.moveTo(ImVec2(5, 5));
    ASSERT_TRUE(errors.empty()) << errors.front();
    const std::string id = MaterialEditorWindow::imageResourceId(png, true);
    EXPECT_EQ(graph().node(texture).parameters().at(0).valueResourceId(), id);
    EXPECT_TRUE(window.material().images().contains(id));
    ASSERT_EQ(window.history().undoCommands().size(), 1u);
    EXPECT_EQ(window.history().undoCommands().front().name, "[" + std::to_string(texture.value()) + "][0]");

    buildNow();
    ASSERT_TRUE(window.previewValid()) << window.errorText();
    std::filesystem::create_directories("graphs-frames");
    screen.writePng("graphs-frames/material-image.png");
    EXPECT_TRUE(lumeditor::test::colorNear(thumbnailPixel(), {0, 255, 0, 255}, 2)) << "the thumbnail";
    const ImVec2 output = window.nodeEditor().nodeScreenPosition(0);
    EXPECT_TRUE(lumeditor::test::colorNear(
        screen.at(static_cast<int>(output.x + 8 + 5 * fs), static_cast<int>(output.y + 8 + 1.5f * fs + 16 + 5 * fs)),
        {0, 255, 0, 255}, 2))
        << "the middle of the preview";
    nodeeditor::currentNodeEditorStyle() = nodeeditor::NodeEditorStyle();
}

// Each curve parameter keeps a keyframe selection of its own: keyframes added with right-clicks
// to one curve (the last one added is selected) never name a keyframe of the shorter curve
// drawn after it, and the undo that takes them away leaves a selection that is dropped before
// the curve is drawn again. A right-click on a curve is the curve's, not the node menu's.
TEST_F(MaterialEditorWindowTest, CurveParametersKeepTheirOwnSelectionThroughEditsAndUndo) {
    ShaderGraph curves;
    curves.addNode("shader_node_output");
    const id_t first = curves.addNode("shader_node_curve");
    const id_t second = curves.addNode("shader_node_curve");
    curves.nodePosition(id_t(0), glm::dvec2(500, 0));
    curves.nodePosition(first, glm::dvec2(0, 0));
    curves.nodePosition(second, glm::dvec2(0, 270));
    window.set("curves", emberlume::MaterialResource("Curves", emberlume::BlendMode::off, emberlume::LightingMode::unlit, curves),
               {});
    frame();
    frame();
    const auto points = [&](id_t node) { return graph().node(node).parameters().at(0).valueCurve().points().size(); };
    ASSERT_EQ(points(first), 2u);
    ASSERT_EQ(points(second), 2u);

    // The curve's frame, 15 by 10 font sizes, is the first item under the title bar.
    const float fs = ImGui::GetFontSize();
    const ImVec2 corner = window.nodeEditor().nodeScreenPosition(first.value());
    const ImVec2 plot(corner.x + 8, corner.y + 8 + fs + 16);
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    // Low in the plot, away from the line from (0, 0) to (1, 1); the second keyframe lies right
    // of the first, so it is selected at index 2, which the second curve does not have.
    EXPECT_NO_THROW(input.click(ImVec2(plot.x + 6.0f * fs, plot.y + 9.0f * fs), ImGuiMouseButton_Right));
    EXPECT_NO_THROW(input.click(ImVec2(plot.x + 12.0f * fs, plot.y + 9.0f * fs), ImGuiMouseButton_Right));
    EXPECT_NO_THROW(frame());
    EXPECT_EQ(points(first), 4u);
    EXPECT_EQ(points(second), 2u);
    EXPECT_TRUE(GImGui->OpenPopupStack.empty()) << "a right-click on the curve opened a menu";
    const auto& history = window.history().undoCommands();
    ASSERT_EQ(history.size(), 1u) << "two additions within the merge window are one step";
    EXPECT_EQ(history.front().name, "[" + std::to_string(first.value()) + "][0]");

    EXPECT_NO_THROW(input.click(toolBarItem(8)));
    EXPECT_EQ(points(first), 2u);
    EXPECT_NO_THROW(frame());
    EXPECT_NO_THROW(input.click(toolBarItem(9)));
    EXPECT_EQ(points(first), 4u);
}

// Links are made by dragging between pins; one that would close a cycle is refused with its
// reason under the canvas, leaving the material and its history as they were.
TEST_F(MaterialEditorWindowTest, ALinkThatWouldCloseACycleIsRefused) {
    struct Case {
        const char* name;
        std::int64_t fromNode;
        std::uint32_t fromSlot;
        bool fromOutput;
        std::int64_t toNode;
        std::uint32_t toSlot;
        bool made;
    };
    // The colour node 1 feeds node 2, which feeds node 3, which feeds the output node 0.
    const Case cases[] = {
        {"from the output of the last node back into the first", 3, 0, true, 2, 1, false},
        {"the same, dragged from the input side", 2, 1, false, 3, 0, false},
        {"forward into a free input", 1, 0, true, 3, 1, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto material = colourMaterial(glm::dvec4(1, 0, 0, 1));
        ShaderGraph& chain = material.shaderGraph();
        const id_t second = chain.addNode("shader_node_add");
        const id_t third = chain.addNode("shader_node_add");
        chain.linkNodes(id_t(1), second, 0, 0);
        chain.linkNodes(second, third, 0, 0);
        chain.linkNodes(third, id_t(0), 0, 0);
        chain.nodePosition(second, glm::dvec2(0, 150));
        chain.nodePosition(third, glm::dvec2(150, 300));
        window.set("chain", material, {});
        frame();
        frame();
        const std::string before = graphJson();
        const auto pin = [&](std::int64_t node, std::uint32_t slot, bool output) {
            const auto id = output ? graphwindow::outputPinId(node, slot) : graphwindow::inputPinId(node, slot);
            const auto position = window.nodeEditor().pinScreenPosition(id);
            EXPECT_TRUE(position) << "pin " << id;
            return position.value_or(ImVec2());
        };
        lumeditor::test::SyntheticPointer input([&] { frame(); });
        input.drag(pin(row.fromNode, row.fromSlot, row.fromOutput), pin(row.toNode, row.toSlot, !row.fromOutput));
        input.moveTo(ImVec2(5, 5));
        EXPECT_EQ(graphJson() != before, row.made);
        EXPECT_EQ(window.history().undoCommands().size(), row.made ? 1u : 0u);
        EXPECT_EQ(window.modified(), row.made);
        EXPECT_EQ(window.refusal().find("would make a cycle") != std::string::npos, !row.made) << window.refusal();
    }
}

// The output node's blend and lighting combos: each choice is one undo step under its own
// name, and it rebuilds the preview.
TEST_F(MaterialEditorWindowTest, BlendAndLightingChoicesAreOneUndoStepEach) {
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    frame();
    frame();
    const float fs = ImGui::GetFontSize();
    const ImVec2 corner = window.nodeEditor().nodeScreenPosition(0);
    // Under the title bar (1.5 font sizes) and the preview (10 font sizes square), with the
    // node's frame padding of 4 above and below the text.
    const float blendTop = corner.y + 8 + 1.5f * fs + 16 + 10 * fs + ImGui::GetStyle().ItemSpacing.y;
    const float comboHeight = fs + 8;
    struct Case {
        const char* name;
        float y;
        int entry;
        const char* step;
    };
    const Case cases[] = {
        {"additive blending", blendTop + 0.5f * comboHeight, 2, "blend_mode"},
        {"lit", blendTop + comboHeight + ImGui::GetStyle().ItemSpacing.y + 0.5f * comboHeight, 1, "lighting_mode"},
    };
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::size_t steps = window.history().undoCommands().size();
        input.click(ImVec2(corner.x + 8 + 5 * fs, row.y));
        frame();
        ASSERT_FALSE(GImGui->OpenPopupStack.empty()) << "the combo did not open";
        ImGuiWindow* list = GImGui->OpenPopupStack.back().Window;
        const float rowHeight = ImGui::GetFontSize() + ImGui::GetStyle().ItemSpacing.y;
        input.click(ImVec2(list->DC.CursorStartPos.x + 3 * fs, list->DC.CursorStartPos.y + (static_cast<float>(row.entry) + 0.5f) * rowHeight));
        input.moveTo(ImVec2(5, 5));
        ASSERT_EQ(window.history().undoCommands().size(), steps + 1);
        EXPECT_EQ(window.history().undoCommands().front().name, row.step);
        EXPECT_TRUE(window.rebuildPending());
    }
    EXPECT_EQ(window.material().material().blendMode(), emberlume::BlendMode::additive);
    EXPECT_EQ(window.material().material().lightingMode(), emberlume::LightingMode::lit);
    window.undo();
    EXPECT_EQ(window.material().material().lightingMode(), emberlume::LightingMode::unlit);
    EXPECT_EQ(window.material().material().blendMode(), emberlume::BlendMode::additive);
}

}
}
