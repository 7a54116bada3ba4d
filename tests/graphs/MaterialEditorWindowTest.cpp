/*
 * Drives the material editor window on a real OpenGL context and checks what it shows, sends,
 * saves and undoes. A test hands the window a small colour graph with set(), edits it by direct
 * calls or a synthetic pointer, and runs frames where the window has to react. Time comes from a
 * manual clock, so a preview build waits until the test has moved that clock past the throttle.
 * Errors and applied materials come back through the event channel into two vectors of the
 * fixture. Event queues and the node editor style are global, so tests put them back after use.
 */
#include <gtest/gtest.h>

// GLEW first: it refuses to follow the system OpenGL header.
#include "support/GlTestContext.h"

#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserSettings.h"


#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/ResourceEvents.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/ui/graph/MaterialEditorWindow.h"
#include "shadergraph/ShaderLanguageFixture.h"
#include "support/GlTestContext.h"

#include "editor/filebrowser/FilePreviewCache.h"
#include "editor/settings/UserSettings.h"
#include "support/HeadlessGlFrame.h"
#include "support/ManualClock.h"
#include "support/NodeEditorTestStyle.h"
#include "support/PngFile.h"
#include "support/SyntheticPointer.h"
#include "support/TemporaryDirectory.h"

namespace lumeditor::ui::test {
namespace {

using emberlume::id_t;
using emberlume::ShaderGraph;
using Value = emberlume::VariantParameter::Value;

// Output node 0 fed by a colour node 1 holding the colour.
emberlume::MaterialResource colourMaterial(const glm::dvec4& colour) {
    // The output node is added first because links and tests address it as id 0. The colour node
    // then gets id 1, and the next node a test adds becomes id 2. linkNodes takes the source
    // before the target: colour output 0 goes into input 0 of the output node.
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
    // The queues are static, so they are emptied before subscribing; otherwise events left by an
    // earlier test could reach this one. The shader language is loaded before the window opens and
    // before a test names node types.
    MaterialEditorWindowTest() {
        events::EventQueueRegistry::resetAll();
        emberlume::test::loadCompiledLanguage();
        events::EventChannel::subscribe<ErrorEvent>(this);
        events::EventChannel::subscribe<MaterialResourceUpdateEvent>(this);
        window.open();
    }
    // The channel was given this fixture's address, so both subscriptions end here. Members are
    // destroyed after this body, so the vectors that onEvent fills still exist while the
    // subscriptions last.
    ~MaterialEditorWindowTest() override {
        events::EventChannel::unsubscribe<ErrorEvent>(this);
        events::EventChannel::unsubscribe<MaterialResourceUpdateEvent>(this);
        events::EventQueueRegistry::resetAll();
    }

    // Tests read errors straight after the failing call, with no dispatch in between, whereas
    // applied is read only after deliver().
    void onEvent(const ErrorEvent& event) { errors.push_back(event.title); }
    void onEvent(const MaterialResourceUpdateEvent& event) { applied.push_back(event); }

    // Pins the window to the top left corner at full display size, so computed pointer positions
    // and pixels do not depend on a default placement. ImGui applies both values to the next
    // window begun, so they must be set before display().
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
    // Serialises the whole graph, so one string comparison tells whether a load or an undo brought
    // it back.
    std::string graphJson() const { return nlohmann::ordered_json(window.material().material().shaderGraph()).dump(); }

    // Declaration order matters from here to the window: members are built top to bottom and
    // destroyed in reverse. The screen needs gl and gui, the previews need the device and the
    // interface settings, and the window needs the previews, resources and clock.
    emberlume::test::GlTestContext gl{900, 600};
    lumeditor::test::HeadlessImGui gui;
    lumeditor::test::HeadlessGlFrame screen{gl, gui, 900, 600};
    rendering::GraphicsResourceCollection resources;
    emberlume::test::ManualClock clock;
    settings::UserInterfaceSettings interfaceSettings;
    FilePreviewCache previews{*gl.device, interfaceSettings};
    MaterialEditorWindow window{previews, *gl.device, resources, clock};
    std::vector<std::string> errors;
    std::vector<MaterialResourceUpdateEvent> applied;
};

// Counted from the start, the steps draw at 2.1, 4.6, 4.9, 5.2, 6.2, 6.7 and 9.7 seconds. Builds
// happen at 2.1 and 4.6. The edits at 4.9 and 5.2 wait, because 6.2 is just 1.6 seconds after the
// last build, and share one build at 6.7. At 9.7 nothing has changed, so elapsed time alone does
// not rebuild.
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
        // Also decides whether a texture is expected: a stale preview must report noIndex,
        // although an earlier build did have a texture.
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
        // The number node is linked to nothing, yet adding it makes the preview stale. It goes in
        // after the clock has moved and before the frame, so this frame is the first that can
        // react to it.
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
    // FindWindowByName returns null for a window that was never drawn, so the frame() above has to
    // come first.
    ImGuiWindow* host = ImGui::FindWindowByName(window.name().c_str());
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    // Aims a few pixels inside the start of the window's content, which is where the Apply button
    // is drawn.
    input.click(ImVec2(host->DC.CursorStartPos.x + 10, host->DC.CursorStartPos.y + 8));
    deliver();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied.front().resourceId, "glow");
    // Ids 0 and 1 belong to the colour graph, so id 2 is the number node added above. Finding it
    // proves that the event carries the edited graph and not the one given to set().
    EXPECT_TRUE(applied.front().material.material().shaderGraph().containsNode(id_t(2)));
    EXPECT_FALSE(window.modified());
}

TEST_F(MaterialEditorWindowTest, ADragOfAParameterIsOneUndoStep) {
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    const id_t number = window.addNode("shader_node_number", false);
    ASSERT_TRUE(number.valid());
    frame();
    frame();
    // Counted after the node was added, so a step left by that is already included and the drag
    // alone must account for the one extra step.
    const std::size_t before = window.history().undoCommands().size();
    // The number's drag is the first widget below its title bar.
    const ImVec2 corner = window.nodeEditor().nodeScreenPosition(number.value());
    lumeditor::test::SyntheticPointer input([&] { frame(); });
    ImVec2 field;
    bool found = false;
    // Walks down one pixel at a time, from 20 to 80 pixels below the node's corner, until ImGui
    // reports a hovered item. This finds the widget without relying on its exact height or
    // padding.
    for (float y = corner.y + 20; y < corner.y + 80 && !found; y += 1.0f) {
        input.moveTo(ImVec2(corner.x + 30, y));
        found = ImGui::IsAnyItemHovered();
        // The loop stops at the first hit, so field ends three pixels below the widget's upper
        // edge, safely away from its border.
        field = ImVec2(corner.x + 30, y + 3);
    }
    ASSERT_TRUE(found);
    input.moveTo(field);
    input.press();
    // Two seconds of dragging, a frame every tenth of a second.
    for (int i = 1; i <= 20; ++i) {
        // Twenty moves of 3 pixels carry the pointer 60 pixels to the right while the button stays
        // down. The clock moves too, so the test also shows that a long drag is not split into
        // several steps by time.
        clock.advance(0.1);
        input.moveTo(ImVec2(field.x + 3.0f * static_cast<float>(i), field.y));
    }
    input.release();
    const auto& history = window.history().undoCommands();
    ASSERT_EQ(history.size(), before + 1);
    // The step is named by node id and parameter index, here "[2][0]", and is read from the front
    // of the list.
    EXPECT_EQ(history.front().name, "[" + std::to_string(number.value()) + "][0]");
    // Only the direction is checked, since the value depends on the widget's drag speed. The
    // single undo below must go all the way back to 0.0, not to some value in mid-drag.
    EXPECT_GT(window.material().material().shaderGraph().node(number).parameters().at(0).valueFloat(), 0.0);
    window.undo();
    EXPECT_DOUBLE_EQ(window.material().material().shaderGraph().node(number).parameters().at(0).valueFloat(), 0.0);
}

TEST_F(MaterialEditorWindowTest, MaterialFilesAreSavedAndLoadedAndAFailedLoadKeepsTheMaterial) {
    emberlume::test::TemporaryDirectory folder;
    const std::filesystem::path file = folder.path() / "glow.emmt";
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    window.saveMaterialFile(file);
    ASSERT_TRUE(errors.empty());
    const std::string saved = graphJson();

    // Makes the current graph differ from the file; without this the load could do nothing and the
    // comparison would still pass.
    window.addNode("shader_node_number", false);
    ASSERT_NE(graphJson(), saved);
    window.loadMaterialFile(file);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(graphJson(), saved);
    EXPECT_EQ(window.material().material().name(), "Glow");

    struct Case {
        const char* name;
        std::filesystem::path path;
    };
    {
        // The inner scope closes the stream, so the unfinished JSON is on disk before a case loads
        // it.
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
        // A failed load still records a step. Undoing it takes the history back and shows that the
        // step holds the unchanged graph, so the next case starts from the same material.
        ASSERT_EQ(window.history().undoCommands().size(), steps + 1);
        window.undo();
        EXPECT_EQ(graphJson(), before) << "the step left by the failed load restores the same state";
    }
    errors.clear();
    window.saveMaterialFile(std::filesystem::path());
    EXPECT_EQ(errors, (std::vector<std::string>{"Failed to save material"}));
}

TEST_F(MaterialEditorWindowTest, ImportedImagesAreNamedByFileAndHashAndReplaceTheirOwnId) {
    emberlume::test::TemporaryDirectory folder;
    const std::filesystem::path png = folder.path() / "smoke.png";
    // Two by two pixels of four channels make 16 bytes, all 200.
    emberlume::test::writeRgbaPng(png.string(), 2, 2, std::vector<std::uint8_t>(16, 200));
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    const id_t texture = window.addNode("shader_node_texture_image", false);
    ASSERT_TRUE(texture.valid());

    const std::string srgbId = MaterialEditorWindow::imageResourceId(png, true);
    const std::string linearId = MaterialEditorWindow::imageResourceId(png, false);
    EXPECT_TRUE(srgbId.starts_with("smoke.png"));
    const std::string digits = srgbId.substr(std::string("smoke.png").size());
    // all_of is true for an empty range, so the digits must be shown to exist before they are
    // checked.
    EXPECT_FALSE(digits.empty());
    // The cast is needed because std::isdigit is undefined for negative char values.
    EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
    EXPECT_NE(srgbId, linearId);

    // Both calls use the same file and colour space and so the same id: the second replaces the
    // first, and one image remains.
    window.importImage(texture, 0, png, true);
    window.importImage(texture, 0, png, true);
    // The message is evaluated only when the assertion fails, that is when errors has an entry, so
    // front() never runs on an empty vector.
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(window.material().images().size(), 1u);
    EXPECT_TRUE(window.material().images().contains(srgbId));
    EXPECT_EQ(window.material().material().shaderGraph().node(texture).parameters().at(0).valueResourceId(), srgbId);

    const auto imagesBefore = window.material().images().size();
    // A failed import must leave both sides alone: no image is added, and the node still names the
    // image imported before.
    window.importImage(texture, 0, folder.path() / "missing.png", false);
    EXPECT_EQ(errors, (std::vector<std::string>{"Failed to load image"}));
    EXPECT_EQ(window.material().images().size(), imagesBefore);
    EXPECT_EQ(window.material().material().shaderGraph().node(texture).parameters().at(0).valueResourceId(), srgbId);
}

TEST_F(MaterialEditorWindowTest, SetCopiesOnlyTheImagesTheGraphNames) {
    auto material = colourMaterial(glm::dvec4(1, 0, 0, 1));
    const id_t texture = material.shaderGraph().addNode("shader_node_texture_image");
    material.shaderGraph().nodeParameter(texture, 0, Value::ImageResourceValue("smoke"));
    std::unordered_map<std::string, emberlume::ImageResource> images;
    // Both images are empty because the test looks just at their keys: "smoke" is named by the
    // texture node, "unused" by no node.
    images.emplace("smoke", emberlume::ImageResource());
    images.emplace("unused", emberlume::ImageResource());
    window.set("glow", material, images);
    EXPECT_EQ(window.material().images().size(), 1u);
    EXPECT_TRUE(window.material().images().contains("smoke"));
    EXPECT_TRUE(window.history().undoCommands().empty());
}

// On the screen: the preview of a red material inside the output node, and a node of a cycle
// outlined in red after the build failed on it.
TEST_F(MaterialEditorWindowTest, ThePreviewShowsTheMaterialAndAFailingNodeIsOutlined) {
    nodeeditor::currentNodeEditorStyle() = lumeditor::test::nodeEditorTestStyle();
    window.set("glow", colourMaterial(glm::dvec4(1, 0, 0, 1)), {});
    // Passes the throttle, so the next frame may build the preview; the picture is read after a
    // second frame.
    clock.advance(2.5);
    frame();
    frame();
    ASSERT_TRUE(window.previewValid()) << window.errorText();
    std::filesystem::create_directories("graphs-frames");
    screen.writePng("graphs-frames/material-preview.png");
    // The preview image is the first item under node 0's title bar, 10 font sizes square.
    const float fs = ImGui::GetFontSize();
    const ImVec2 corner = window.nodeEditor().nodeScreenPosition(0);
    // With a font size of 13 the image would start at corner.y + 37, and its middle would lie at
    // corner.x + 73, corner.y + 102.
    const float imageTop = corner.y + 8 + fs + 8 + 8;
    const int x = static_cast<int>(corner.x + 8 + 5 * fs);
    const int y = static_cast<int>(imageTop + 5 * fs);
    EXPECT_TRUE(lumeditor::test::colorNear(screen.at(x, y), {255, 0, 0, 255}, 2)) << "the middle of the preview";

    // Nodes 2 and 3 feed each other and node 2 feeds the output: the build fails on the cycle.
    auto cyclic = colourMaterial(glm::dvec4(1, 0, 0, 1));
    // A reference into the resource, so the nodes and links added below land in the material that
    // is passed to set().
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
    // Either node of the cycle may be the one reported, so the outline is looked up for whichever
    // it was.
    ASSERT_TRUE(window.errorNode() == a || window.errorNode() == b) << window.errorText();
    EXPECT_FALSE(window.previewValid());
    EXPECT_NE(window.errorText().find("cycle"), std::string::npos) << window.errorText();
    const auto failing = window.errorNode().value();
    const ImVec2 failingCorner = window.nodeEditor().nodeScreenPosition(failing);
    const ImVec2 size = window.nodeEditor().nodeSize(failing);
    // Samples the node's left edge, five pixels above its bottom.
    EXPECT_TRUE(lumeditor::test::colorNear(
        screen.at(static_cast<int>(failingCorner.x), static_cast<int>(failingCorner.y + size.y) - 5), {255, 0, 0, 255}))
        << "edge of the failing node";
    // The style is global, so the default is put back for tests that run later in the same
    // process.
    nodeeditor::currentNodeEditorStyle() = nodeeditor::NodeEditorStyle();
}

}
}
