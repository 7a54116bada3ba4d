#pragma once

struct ImGuiStyle;

namespace lumeditor::nodeeditor {
struct NodeEditorStyle;
}

namespace lumeditor::dock {
struct DockStyle;
}

// The editor's colour themes. Each overwrites the whole ImGui style with ImGui's defaults and
// then the editor's sizes and the theme's colours, so nothing of an earlier theme survives, and
// fills the node editors' style and the dock layer's colours the same way. A null style stands
// for the current one.
namespace ImGui {

void ThemeDark(ImGuiStyle* style = nullptr, lumeditor::nodeeditor::NodeEditorStyle* nodeStyle = nullptr,
               lumeditor::dock::DockStyle* dockStyle = nullptr);
void ThemeDarcula(ImGuiStyle* style = nullptr, lumeditor::nodeeditor::NodeEditorStyle* nodeStyle = nullptr,
                  lumeditor::dock::DockStyle* dockStyle = nullptr);
void ThemeLight(ImGuiStyle* style = nullptr, lumeditor::nodeeditor::NodeEditorStyle* nodeStyle = nullptr,
                lumeditor::dock::DockStyle* dockStyle = nullptr);

}
