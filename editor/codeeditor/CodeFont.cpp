#include "editor/codeeditor/CodeFont.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <imgui.h>

#include "editor/platform/FileUtilities.h"
#include "editor/ui/Context.h"

namespace lumeditor::codeeditor {
namespace {

// Inconsolata is about 100 KB; a font file is never near this.
constexpr std::uint64_t maxCodeFontFileSize = std::uint64_t{32} << 20;

}

ImFont* addCodeFont(float size, const std::filesystem::path& path) {
    // The atlas keeps pointing into the data, which therefore lives as long as the process and
    // is only replaced once the atlas has been cleared of the font that used it.
    static std::vector<std::uint8_t> fontData;
    static std::filesystem::path loadedFrom;
    if (!std::isfinite(size) || size <= 0.0f) {
        return nullptr;
    }
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (fontData.empty() || loadedFrom != path) {
        std::vector<std::uint8_t> data;
        try {
            data = platform::readBinaryFile(path, maxCodeFontFileSize);
        } catch (const std::runtime_error&) {
            return nullptr;
        }
        if (!ui::isReadableFont(data)) {
            return nullptr;
        }
        // Fonts of the atlas may still point into the earlier file's data, so it is kept.
        if (!fontData.empty()) {
            static std::vector<std::vector<std::uint8_t>> retired;
            retired.push_back(std::move(fontData));
        }
        fontData = std::move(data);
        loadedFrom = path;
    }
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.OversampleH = 2;
    return atlas->AddFontFromMemoryTTF(fontData.data(), static_cast<int>(fontData.size()), size, &config,
                                       atlas->GetGlyphRangesDefault());
}

}
