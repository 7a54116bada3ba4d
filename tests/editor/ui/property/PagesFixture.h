#pragma once

#include "tests/editor/ui/property/PropertyWindowFixture.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

#include "editor/ui/Icons.h"

namespace lumeditor::ui::test {

// Clicks the tab button with the icon in the window's tab column.
inline bool showTab(PropertyWindowFixture& fixture, const char* icon) {
    ImGuiWindow* window = PropertyWindowFixture::imguiWindow();
    const ImGuiID button = ImHashStr(icon, 0, window->ID);
    for (float y = window->Pos.y + 2.0f; y < window->Pos.y + 300.0f; y += 3.0f) {
        fixture.driver.moveTo(ImVec2(window->Pos.x + 20.0f, y));
        if (GImGui->HoveredId == button) {
            fixture.driver.click(ImVec2(window->Pos.x + 20.0f, y));
            fixture.driver.frame();
            return true;
        }
    }
    return false;
}

// The number of rows the page's table drew in the last frame; none when it was not drawn.
inline std::optional<int> tableRows(const std::string& tableName) {
    ImGuiTable* table = ImGui::TableFindByID(PropertyWindowFixture::tableId(tableName));
    if (table == nullptr || table->LastFrameActive != ImGui::GetFrameCount()) {
        return std::nullopt;
    }
    return table->CurrentRow + 1;
}

// Where an item without a hover id of its own (a gradient bar, a list box) sits in the property
// column: the column's left edge plus a fraction of its item width, at the height of the row
// whose selectable name is given.
inline std::optional<ImVec2> inPropertyColumn(PropertyWindowFixture& fixture, const std::string& tableName,
                                              const std::string& nameKey, float fraction) {
    const std::optional<ImVec2> name = fixture.find(PropertyWindowFixture::propertyName(tableName, nameKey));
    ImGuiTable* table = ImGui::TableFindByID(PropertyWindowFixture::tableId(tableName));
    if (!name || table == nullptr) {
        return std::nullopt;
    }
    const ImGuiTableColumn& column = table->Columns[1];
    return ImVec2(column.WorkMinX + fraction * column.ItemWidth, name->y + 4.0f);
}

}
