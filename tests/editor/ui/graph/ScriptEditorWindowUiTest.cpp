// GLEW before any other OpenGL header.
#include "tests/support/ImGuiGlFrame.h"

#include "editor/platform/Glfw.h"
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "editor/codeeditor/CodeFont.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Context.h"
#include "editor/ui/Icons.h"
#include "editor/ui/graph/ScriptEditorWindow.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/editor/ui/graph/ToolBarProbe.h"

namespace lumeditor::ui {
namespace {

using events::EventChannel;
using property::EffectObjectId;
using property::EffectObjectType;
using property::EffectPropertyId;

class ScriptEditorWindowUiTest : public ::testing::Test {
protected:
    ScriptEditorWindowUiTest() {
        events::EventQueueRegistry::resetAll();
        EventChannel::subscribe<KeyframesUpdatedEvent>(this);
        window.open();
        window.set(EffectObjectId(emberlume::id_t(0u), EffectObjectType::particleType), EffectPropertyId{45}, 1);
    }
    ~ScriptEditorWindowUiTest() override {
        EventChannel::unsubscribe<KeyframesUpdatedEvent>(this);
        events::EventQueueRegistry::resetAll();
    }

public:
    void onEvent(const KeyframesUpdatedEvent& event) { sent.push_back(event); }

protected:
    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(900.0f, 400.0f));
        window.display();
    }
    std::function<void()> drawing() {
        return [this] { draw(); };
    }
    // Centre of a tool-bar item of the window.
    ImVec2 toolBarItem(const std::string& label) {
        const float rowY = ImGui::GetFrameHeight() + ImGui::GetStyle().WindowPadding.y + ImGui::GetFrameHeight() * 0.5f;
        const auto found = test::findItemInRow(imgui, drawing(), window.name(), label, rowY);
        EXPECT_TRUE(found.has_value()) << label;
        return found.value_or(ImVec2(-100.0f, -100.0f));
    }
    void click(ImVec2 point) { imgui.click(point, drawing()); }

    lumeditor::test::HeadlessImGui imgui;
    ScriptEditorWindow window;
    std::vector<KeyframesUpdatedEvent> sent;
};

TEST_F(ScriptEditorWindowUiTest, TheToolBarDrivesTheScript) {
    const std::string apply = localization::LSPrefix(icons::cogs, "label_apply", " ");
    click(toolBarItem(apply));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<emberlume::Curve<double>>(sent.front().curve).points().size(), 20u);

    click(toolBarItem(std::string(icons::folderOpen) + "##load"));
    EXPECT_EQ(window.takeFileRequest(), ScriptEditorWindow::FileRequest::load);
    EXPECT_EQ(window.takeFileRequest(), ScriptEditorWindow::FileRequest::none);
    click(toolBarItem(std::string(icons::contentSave) + "##save"));
    EXPECT_EQ(window.takeFileRequest(), ScriptEditorWindow::FileRequest::save);

    // Undo and redo of the editor from the tool bar, and the buttons' enabled states.
    window.editor().cursor({0, 8});
    window.editor().insert(" * 3");
    const ImVec2 undo = toolBarItem(std::string(icons::undo) + "##undo");
    const ImVec2 redo = toolBarItem(std::string(icons::redo) + "##redo");
    click(undo);
    EXPECT_EQ(window.editor().text(), "return t");
    click(undo);
    click(undo);
    EXPECT_EQ(window.editor().text(), "");
    EXPECT_FALSE(window.editor().canUndo());
    click(redo);
    click(redo);
    EXPECT_EQ(window.editor().text(), "return t * 3");

    // Cut, paste and delete act on the selection; without one they are disabled.
    const ImVec2 cut = toolBarItem(std::string(icons::contentCut) + "##cut");
    const ImVec2 paste = toolBarItem(std::string(icons::contentPaste) + "##paste");
    const ImVec2 remove = toolBarItem(std::string(icons::deleteIcon) + "##delete");
    click(cut);
    EXPECT_EQ(window.editor().text(), "return t * 3");
    window.editor().cursor({0, 8});
    window.editor().cursor({0, 12}, true);
    click(cut);
    EXPECT_EQ(window.editor().text(), "return t");
    click(paste);
    click(paste);
    EXPECT_EQ(window.editor().text(), "return t * 3 * 3");
    window.editor().cursor({0, 0});
    window.editor().cursor({0, 7}, true);
    click(remove);
    EXPECT_EQ(window.editor().text(), "t * 3 * 3");
}

TEST_F(ScriptEditorWindowUiTest, TheKeyframeCountDragStaysInItsRange) {
    const ImVec2 drag = toolBarItem(localization::LocalizedString("label_keyframes").value());
    ImGuiIO& io = ImGui::GetIO();
    struct Row {
        std::string name;
        float distance;
        std::uint32_t expected;
    };
    // 0.1 per pixel: 200 pixels are 20 more, beyond the range is clamped.
    const std::vector<Row> rows = {
        {"right", 200.0f, 40}, {"far right", 3000.0f, 100}, {"far left", -3000.0f, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window.keyframeCount(20);
        io.MousePos = drag;
        imgui.frame(drawing());
        io.MouseDown[0] = true;
        imgui.frame(drawing());
        for (int step = 1; step <= 20; ++step) {
            io.MousePos = ImVec2(drag.x + row.distance * static_cast<float>(step) / 20.0f, drag.y);
            imgui.frame(drawing());
        }
        io.MouseDown[0] = false;
        imgui.frame(drawing());
        EXPECT_NEAR(static_cast<double>(window.keyframeCount()), static_cast<double>(row.expected), 1.0);
        EXPECT_GE(window.keyframeCount(), ScriptEditorWindow::minNumKeyframes);
        EXPECT_LE(window.keyframeCount(), ScriptEditorWindow::maxNumKeyframes);
    }
}

// Fitted to its contents on first use, the window showed a line or two of code.
TEST_F(ScriptEditorWindowUiTest, WithoutASavedSizeTheWindowOpensWithRoomForAScript) {
    for (int index = 0; index < 3; ++index) {
        imgui.frame([this] { window.display(); });
    }
    ImGuiWindow* shown = ImGui::FindWindowByName(window.name().c_str());
    ASSERT_NE(shown, nullptr);
    ImGuiWindow* code = nullptr;
    for (ImGuiWindow* candidate : GImGui->Windows) {
        if (candidate->ParentWindow == shown && (candidate->Flags & ImGuiWindowFlags_ChildWindow) != 0) {
            code = candidate;
        }
    }
    ASSERT_NE(code, nullptr) << "no code editor in the window";
    EXPECT_GE(code->Size.y, 15.0f * ImGui::GetTextLineHeightWithSpacing());
}

// Typing in the window's editor, then Apply with the button; an endless loop leaves a marker.
TEST_F(ScriptEditorWindowUiTest, AnEndlessLoopIsStoppedWithAMarker) {
    click(ImVec2(450.0f, 300.0f));
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    io.KeysDown[GLFW_KEY_A] = true;
    imgui.frame(drawing());
    io.KeysDown[GLFW_KEY_A] = false;
    io.KeyCtrl = false;
    imgui.frame(drawing());
    for (char c : std::string("while true do end")) {
        io.AddInputCharacter(static_cast<unsigned>(c));
        imgui.frame(drawing());
    }
    EXPECT_EQ(window.editor().text(), "while true do end");
    click(toolBarItem(localization::LSPrefix(icons::cogs, "label_apply", " ")));
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(window.editor().errorMarkers().size(), 1u);
    EXPECT_EQ(window.editor().errorMarkers().begin()->first, 1u);
    EXPECT_NE(window.editor().errorMarkers().begin()->second.find("instruction limit"), std::string::npos);
}

TEST(ScriptEditorWindowGlTest, TheWindowWithAnErrorMarker) {
    lumeditor::test::ImGuiGlFrame screen(720, 300, lumeditor::test::ImGuiGlFrame::Gui::editorWindow);
    loadDefaultFont(16.0f);
    ScriptEditorWindow window;
    window.reloadFont(18.0f);
    screen.rebuildFonts();
    window.open();
    window.set(EffectObjectId(emberlume::id_t(0u), EffectObjectType::particleType), EffectPropertyId{45}, 2);
    window.editor().text("-- a spiral\nlocal a = t * 6.28\nreturn math.cos(a) * t,\n       math.sin(a) * +");
    window.applyScript();
    ASSERT_EQ(window.editor().errorMarkers().size(), 1u);
    ASSERT_EQ(window.editor().errorMarkers().begin()->first, 4u);
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(720.0f, 300.0f));
        window.display();
    };
    screen.frame(body);
    screen.frame(body);
    std::filesystem::create_directories("graphs-frames");
    screen.writePng("graphs-frames/script-editor.png");

    // The editor's child window and the marked fourth line within it.
    const auto editorChild = [] {
        ImGuiWindow* found = nullptr;
        for (ImGuiWindow* candidate : GImGui->Windows) {
            if (std::string(candidate->Name).find("script_editor_") != std::string::npos && candidate->ParentWindow != nullptr) {
                found = candidate;
            }
        }
        return found;
    };
    ImGuiWindow* child = editorChild();
    ASSERT_NE(child, nullptr);
    const int lineHeight = static_cast<int>(std::floor(18.0f * 1.2f));
    const int top = static_cast<int>(child->InnerRect.Min.y);
    const int left = static_cast<int>(child->InnerRect.Min.x);
    const codeeditor::CodeEditorPalette palette = codeeditor::darkPalette();
    // Gutter, the opaque marker in the gutter of line 4, keyword and comment colours.
    EXPECT_TRUE(screen.contains(left + 2, top + lineHeight + 2, left + 5, top + lineHeight + 5, palette.gutterBackground, 2));
    EXPECT_TRUE(screen.contains(left + 2, top + 3 * lineHeight + 2, left + 5, top + 3 * lineHeight + 5, palette.errorMarker | IM_COL32_A_MASK, 2));
    EXPECT_TRUE(screen.contains(left + 40, top, left + 200, top + lineHeight, palette.token(codeeditor::TokenKind::comment)));
    EXPECT_TRUE(screen.contains(left + 40, top + lineHeight, left + 200, top + 2 * lineHeight, palette.token(codeeditor::TokenKind::keyword)));
    EXPECT_FALSE(screen.contains(left + 40, top, left + 200, top + lineHeight, palette.token(codeeditor::TokenKind::keyword)));
    const auto marked = screen.at(left + 500, top + 3 * lineHeight + lineHeight / 2);
    EXPECT_GT(marked[0], marked[1] + 40);

    // An error that names no line stands between the tool bar and the script.
    window.editor().text("error('out of ideas', 0)");
    window.applyScript();
    ASSERT_EQ(window.editor().errorMarkers().begin()->first, 0u);
    screen.frame(body);
    screen.frame(body);
    screen.writePng("graphs-frames/script-editor-unplaced-error.png");
    ImGuiWindow* moved = editorChild();
    ASSERT_NE(moved, nullptr);
    EXPECT_GT(moved->Pos.y, static_cast<float>(top));
    EXPECT_TRUE(screen.contains(0, top - 4, 400, static_cast<int>(moved->Pos.y), IM_COL32(240, 90, 90, 255), 8));
    EXPECT_FALSE(screen.contains(0, static_cast<int>(moved->Pos.y) + 2, 720, 300, IM_COL32(240, 90, 90, 255), 8));
}

}
}
