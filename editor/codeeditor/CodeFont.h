#pragma once

#include <filesystem>

struct ImFont;

namespace lumeditor::codeeditor {

// Where Debian's fonts-inconsolata installs the code font.
inline constexpr char defaultCodeFontPath[] = "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf";

// Adds the code font at `size` pixels (ImGui's default glyph ranges) to the current atlas and
// returns it. Returns null, leaving the atlas as it was, when the size is not a positive
// number or the file can not be read or holds no font the atlas can read: ImGui would abort
// on it. The caller rebuilds the renderer's font texture afterwards.
ImFont* addCodeFont(float size, const std::filesystem::path& path = defaultCodeFontPath);

}
