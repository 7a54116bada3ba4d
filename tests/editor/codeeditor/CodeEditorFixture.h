#pragma once

#include "editor/platform/Glfw.h"
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/codeeditor/CodeEditor.h"
#include "editor/codeeditor/Utf8.h"
#include "tests/support/HeadlessImGui.h"

namespace lumeditor::codeeditor::test {

// One key press with its modifiers, or (when `key` is 0) text typed character by character.
struct Step {
    int key = 0;
    bool ctrl = false;
    bool shift = false;
    std::string typed;
};

inline Step key(int code, bool ctrl = false, bool shift = false) { return {code, ctrl, shift, {}}; }
inline Step typing(std::string text) { return {0, false, false, std::move(text)}; }

// The editor alone in a window without decoration at the top left, and a second window
// ("other") to the right whose button takes the focus away.
class CodeEditorFixture : public ::testing::Test {
protected:
    static constexpr float editorWidth = 600.0f;
    static constexpr float editorHeight = 300.0f;

    lumeditor::test::HeadlessImGui imgui;
    CodeEditor editor;
    std::function<void()> extraDrawing;

    // The keys as the GLFW back end maps them, so that ImGui's own handling of Tab and the
    // arrows is as in the editor.
    CodeEditorFixture() {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
        io.KeyMap[ImGuiKey_LeftArrow] = GLFW_KEY_LEFT;
        io.KeyMap[ImGuiKey_RightArrow] = GLFW_KEY_RIGHT;
        io.KeyMap[ImGuiKey_UpArrow] = GLFW_KEY_UP;
        io.KeyMap[ImGuiKey_DownArrow] = GLFW_KEY_DOWN;
        io.KeyMap[ImGuiKey_PageUp] = GLFW_KEY_PAGE_UP;
        io.KeyMap[ImGuiKey_PageDown] = GLFW_KEY_PAGE_DOWN;
        io.KeyMap[ImGuiKey_Home] = GLFW_KEY_HOME;
        io.KeyMap[ImGuiKey_End] = GLFW_KEY_END;
        io.KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
        io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
        io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
        io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
        io.KeyMap[ImGuiKey_Space] = GLFW_KEY_SPACE;
        io.KeyMap[ImGuiKey_A] = GLFW_KEY_A;
        io.KeyMap[ImGuiKey_C] = GLFW_KEY_C;
        io.KeyMap[ImGuiKey_V] = GLFW_KEY_V;
        io.KeyMap[ImGuiKey_X] = GLFW_KEY_X;
        io.KeyMap[ImGuiKey_Y] = GLFW_KEY_Y;
        io.KeyMap[ImGuiKey_Z] = GLFW_KEY_Z;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        // A text field beside the editor: Tab in the editor must not move the focus to it.
        extraDrawing = [this] { ImGui::InputText("##beside", besideText, sizeof(besideText)); };
    }
    char besideText[32] = "";

    void draw() {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(editorWidth, editorHeight));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        ImGui::Begin("code", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        editor.render("editor");
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(700.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(200.0f, 200.0f));
        ImGui::Begin("other", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::Button("elsewhere");
        if (extraDrawing) {
            extraDrawing();
        }
        ImGui::End();
    }
    void frame() {
        imgui.frame([this] { draw(); });
    }

    float charWidth() const { return ImGui::GetFont()->GetCharAdvance('0'); }
    float lineHeight() const { return std::floor(ImGui::GetFontSize() * 1.2f); }
    // The screen point inside the given character cell (the left part, so it lands before it).
    ImVec2 at(std::size_t line, std::size_t column) const {
        const float textLeft = (std::max<std::size_t>(std::to_string(editor.lines().lineCount()).size(), 2) + 3) * charWidth();
        return ImVec2(textLeft + static_cast<float>(column) * charWidth() + 1.0f,
                      static_cast<float>(line) * lineHeight() + lineHeight() * 0.5f);
    }

    void click(ImVec2 point, bool shift = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyShift = shift;
        imgui.click(point, [this] { draw(); });
        io.KeyShift = false;
        // Far from the last click, so the next click is never a double click by accident.
        io.MousePos = ImVec2(1000.0f, 600.0f);
        for (int i = 0; i < 30; ++i) {
            frame();
        }
    }
    void focusEditor() { click(ImVec2(editorWidth - 20.0f, editorHeight - 20.0f)); }
    void focusElsewhere() { click(ImVec2(740.0f, 40.0f)); }

    void run(const Step& step) {
        ImGuiIO& io = ImGui::GetIO();
        if (step.key == 0) {
            for (std::size_t at = 0; at < step.typed.size(); at += utf8::sequenceLength(step.typed, at)) {
                io.AddInputCharacter(utf8::decode(step.typed, at));
                frame();
            }
            return;
        }
        io.KeyCtrl = step.ctrl;
        io.KeyShift = step.shift;
        io.KeysDown[step.key] = true;
        frame();
        io.KeysDown[step.key] = false;
        frame();
        io.KeyCtrl = false;
        io.KeyShift = false;
    }
    void run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            run(step);
        }
    }
};

}
