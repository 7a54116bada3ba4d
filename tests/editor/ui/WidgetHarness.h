#pragma once

#include "editor/platform/Glfw.h"
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/GlfwKeyMap.h"
#include "tests/support/HeadlessImGui.h"

namespace lumeditor::ui::test {

// Drives widgets and dialogs the way a user does, frame by frame: the pointer, clicks, double
// clicks, typed text and keys, with the keyboard mapped as the GLFW back end maps it. The body
// runs inside a plain window covering the top left of the display; anti-aliasing is off so
// that the geometry of a shape is exactly its points.
class WidgetHarness {
public:
    using Body = std::function<void()>;

    WidgetHarness() {
        lumeditor::test::mapGlfwKeys();
        ImGui::GetStyle().AntiAliasedFill = false;
        ImGui::GetStyle().AntiAliasedLines = false;
        ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    }

    // One frame of the body inside the test window (or bare, for dialogs that open their own).
    void frame(const Body& body) {
        gui.frame([&] {
            if (!windowed) {
                body();
                return;
            }
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(700.0f, 500.0f));
            ImGui::Begin("widgets", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            body();
            ImGui::End();
        });
    }

    void frames(int count, const Body& body) {
        for (int i = 0; i < count; ++i) {
            frame(body);
        }
    }

    void moveTo(ImVec2 position, const Body& body) {
        ImGui::GetIO().MousePos = position;
        frame(body);
    }

    void press(const Body& body) {
        ImGui::GetIO().MouseDown[0] = true;
        frame(body);
    }

    void release(const Body& body) {
        ImGui::GetIO().MouseDown[0] = false;
        frame(body);
    }

    void click(ImVec2 position, const Body& body) {
        moveTo(position, body);
        press(body);
        release(body);
    }

    void doubleClick(ImVec2 position, const Body& body) {
        click(position, body);
        press(body);
        release(body);
    }

    // Typed characters arrive together in one frame, as a paste does.
    void type(const std::string& text, const Body& body) {
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        frame(body);
    }

    void key(int glfwKey, const Body& body, bool ctrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeysDown[glfwKey] = true;
        frame(body);
        io.KeysDown[glfwKey] = false;
        io.KeyCtrl = false;
        frame(body);
    }

    // The centre of the last item the body drew.
    static ImVec2 itemCentre() {
        ImVec2 min = ImGui::GetItemRectMin();
        ImVec2 max = ImGui::GetItemRectMax();
        return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    }

    // The open popup at the top of the stack (a combo's list), or null.
    static ImGuiWindow* topPopup() {
        ImGuiContext& g = *GImGui;
        return g.OpenPopupStack.Size > 0 ? g.OpenPopupStack.back().Window : nullptr;
    }

    // The centre of row `index` of a popup list of plain selectables.
    static ImVec2 popupRow(int index) {
        ImGuiWindow* popup = topPopup();
        float line = ImGui::GetTextLineHeightWithSpacing();
        return ImVec2(popup->Pos.x + popup->Size.x * 0.5f,
                      popup->DC.CursorStartPos.y + line * static_cast<float>(index) + ImGui::GetFontSize() * 0.5f);
    }

    // Opens the combo at that place and clicks the row; false when no list opened.
    bool pickFromCombo(ImVec2 combo, int row, const Body& body) {
        const int popupsBefore = GImGui->OpenPopupStack.Size;
        click(combo, body);
        // A popup is measured in its first frame and placed in the next.
        frame(body);
        if (GImGui->OpenPopupStack.Size != popupsBefore + 1) {
            return false;
        }
        // Lists longer than the popup scroll: bring the row into view first.
        ImGuiWindow* list = topPopup();
        ImGui::SetScrollY(list, ImGui::GetTextLineHeightWithSpacing() * static_cast<float>(row));
        frame(body);
        click(popupRow(row), body);
        return true;
    }

    // The popup window whose name begins with the text (dialog titles carry "##" ids).
    static ImGuiWindow* popupNamed(const std::string& prefix) {
        for (const ImGuiPopupData& popup : GImGui->OpenPopupStack) {
            if (popup.Window != nullptr && std::string(popup.Window->Name).rfind(prefix, 0) == 0) {
                return popup.Window;
            }
        }
        return nullptr;
    }

    // The centre of button `index` of the row of result buttons at the bottom of a dialog.
    static ImVec2 actionButton(ImGuiWindow* dialog, const std::vector<std::string>& labels, std::size_t index) {
        const ImGuiStyle& style = ImGui::GetStyle();
        float x = dialog->Pos.x + style.WindowPadding.x;
        for (std::size_t i = 0; i < index; ++i) {
            x += ImGui::CalcTextSize(labels[i].c_str()).x + 2.0f * style.FramePadding.x + style.ItemSpacing.x;
        }
        x += (ImGui::CalcTextSize(labels[index].c_str()).x + 2.0f * style.FramePadding.x) * 0.5f;
        float y = dialog->Pos.y + dialog->Size.y - style.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f;
        return ImVec2(x, y);
    }

    // The table drawn in the last frame inside that window (the first when there are several).
    static ImGuiTable* activeTable(ImGuiWindow* window) {
        ImGuiContext& g = *GImGui;
        for (int i = 0; i < g.Tables.GetMapSize(); ++i) {
            ImGuiTable* table = g.Tables.TryGetMapData(i);
            if (table != nullptr && table->OuterWindow == window && table->LastFrameActive >= g.FrameCount - 1) {
                return table;
            }
        }
        return nullptr;
    }

    // A point inside the control of a table row whose rows are one frame high, `offset` pixels
    // into the column.
    static ImVec2 tableCell(ImGuiTable* table, int row, int column, float offset = 10.0f) {
        const float rowHeight = ImGui::GetFrameHeight() + 2.0f * table->CellPaddingY;
        return ImVec2(table->Columns[column].WorkMinX + offset,
                      table->OuterRect.Min.y + rowHeight * static_cast<float>(row) + rowHeight * 0.5f);
    }

    // The centre of tab `index` of the tab bar drawn in that window.
    static ImVec2 tab(ImGuiWindow* window, int index) {
        ImGuiContext& g = *GImGui;
        for (int i = 0; i < g.TabBars.GetMapSize(); ++i) {
            ImGuiTabBar* bar = g.TabBars.TryGetMapData(i);
            if (bar != nullptr && bar->Tabs.Size > index && bar->BarRect.Min.y >= window->Pos.y &&
                bar->BarRect.Max.y <= window->Pos.y + window->Size.y) {
                const ImGuiTabItem& item = bar->Tabs[index];
                return ImVec2(bar->BarRect.Min.x + item.Offset + item.Width * 0.5f,
                              (bar->BarRect.Min.y + bar->BarRect.Max.y) * 0.5f);
            }
        }
        return ImVec2(-1.0f, -1.0f);
    }

    bool windowed = true;
    lumeditor::test::HeadlessImGui gui;
};

}
