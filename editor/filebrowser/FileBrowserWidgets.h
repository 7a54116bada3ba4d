#pragma once

#include <filesystem>
#include <string>

#include <imgui.h>

// The file browser's own widgets: a tile of the icon grid, a row of a file list, a row of the
// folder tree and the breadcrumb path bar. Immediate-mode functions of the main thread; the
// textures come from the caller, which also acts on the results.
namespace ImGui {

// A tile of `size` with the texture on top and the name wrapped below it. Tiles flow left to
// right while the window has room. True when the tile was clicked or double-clicked (tell the
// two apart with IsMouseDoubleClicked).
bool FileIcon(const char* name, ImTextureID texture, ImVec2 size, bool selected);

// A full-width row with a small texture and the name; true when clicked.
bool FileNode(const char* name, ImTextureID texture);

// A full-width row of the folder tree. A press in the arrow column or a double click opens or
// closes the folder; a press elsewhere sets `activated`. True while the folder is open, and
// then the tree level is pushed: the caller pops it after the children.
bool FolderNode(const char* name, ImTextureID texture, bool& activated);

// The path as breadcrumbs; a click beside them edits it as text. True when a crumb was
// pressed (the path changed) or an edited text was confirmed with Enter, which changes the
// path only when the text names something that exists. `editText` holds the text between
// frames.
bool PathBox(const char* label, std::filesystem::path& path, std::string& editText, ImVec2 size = ImVec2(0, 0));

}
