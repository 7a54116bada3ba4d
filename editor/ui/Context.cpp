#include "editor/ui/Context.h"

#include <cmath>
#include <cstddef>
#include <exception>

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include "editor/graphics/GraphicsDevice.h"
#include "editor/platform/FileUtilities.h"
#include "editor/platform/Window.h"
#include "editor/ui/Icons.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace emberlume::resources {
extern const char font_MaterialDesignIcons_ttf[];
extern const std::size_t font_MaterialDesignIcons_ttfSize;
}

namespace lumeditor::ui {

namespace {

// Font files are a few megabytes at most.
constexpr std::uint64_t maxFontFileSize = std::uint64_t{1} << 26;

}

Context::Context(platform::Window& window, graphics::GraphicsDevice& device) : window(window), device(device) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDragThreshold = 4.0f;
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplGlfw_InitForOpenGL(window.glfwWindow(), true);
    ImGui_ImplOpenGL3_Init("#version 330");
}

Context::~Context() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

void Context::beginFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
}

void Context::endFrame() {
    ImGui::Render();
    device.setViewport(0, 0, window.framebufferWidth(), window.framebufferHeight());
    device.clearFrameBufferColor(0, 0.0f, 0.0f, 0.0f, 1.0f);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void Context::loadLayout(const std::filesystem::path& path, const std::vector<std::string>& requiredWindowIds) {
    layoutFile = path;
    spdlog::debug("Loading layout from \"{}\"", path.generic_string());
    std::string text;
    try {
        text = platform::readTextFile(path, maxLayoutFileSize);
    } catch (const std::runtime_error&) {
        spdlog::warn("Could not load layout file from \"{}\"", path.generic_string());
        return;
    }
    for (const std::string& id : requiredWindowIds) {
        if (text.find(id) == std::string::npos) {
            spdlog::warn("Layout file \"{}\" is not valid", path.generic_string());
            return;
        }
    }
    ImGui::LoadIniSettingsFromMemory(text.c_str(), text.size());
}

void Context::saveLayout() {
    if (layoutFile.empty()) {
        spdlog::warn("Could not save layout, no filepath set");
        return;
    }
    spdlog::debug("Saving layout to \"{}\"", layoutFile.generic_string());
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    try {
        platform::writeTextFile(layoutFile, std::string_view(text, size));
    } catch (const std::runtime_error&) {
        spdlog::error("Could not write layout to \"{}\"", layoutFile.generic_string());
    }
}

bool isReadableFont(const std::vector<std::uint8_t>& data) {
    if (data.size() < 12 || data.size() > maxFontFileSize) {
        return false;
    }
    auto read16 = [&](std::size_t at) { return static_cast<std::uint32_t>(data[at] << 8 | data[at + 1]); };
    auto read32 = [&](std::size_t at) { return read16(at) << 16 | read16(at + 2); };
    // The font reader trusts the offsets it finds, so every table must lie inside the data
    // before it is handed over. A collection names its first font's directory first.
    std::size_t directory = 0;
    if (read32(0) == 0x74746366) {
        if (data.size() < 16) {
            return false;
        }
        directory = read32(12);
        if (directory > data.size() - 12) {
            return false;
        }
    }
    std::size_t tableCount = read16(directory + 4);
    if (tableCount == 0 || tableCount * 16 > data.size() - directory - 12) {
        return false;
    }
    for (std::size_t table = 0; table < tableCount; ++table) {
        std::size_t record = directory + 12 + table * 16;
        std::uint64_t offset = read32(record + 8);
        std::uint64_t length = read32(record + 12);
        if (offset + length > data.size()) {
            return false;
        }
    }
    int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || static_cast<std::size_t>(offset) != directory) {
        return false;
    }
    stbtt_fontinfo info{};
    return stbtt_InitFont(&info, data.data(), offset) != 0;
}

ImFont* loadDefaultFont(float size, const std::filesystem::path& textFontPath) {
    // The atlas keeps pointers into the font data and the glyph ranges, so both live as long
    // as the process; the text font is read once and only replaced by a readable one.
    static std::vector<std::uint8_t> textFont;
    static std::filesystem::path textFontLoadedFrom;
    static ImVector<ImWchar> textRanges;
    static const std::vector<std::uint8_t> iconFont(
        reinterpret_cast<const std::uint8_t*>(emberlume::resources::font_MaterialDesignIcons_ttf),
        reinterpret_cast<const std::uint8_t*>(emberlume::resources::font_MaterialDesignIcons_ttf) +
            emberlume::resources::font_MaterialDesignIcons_ttfSize);
    static const ImWchar iconRanges[] = {static_cast<ImWchar>(icons::firstCodePoint),
                                         static_cast<ImWchar>(icons::lastCodePoint), 0};

    if (!std::isfinite(size) || size <= 0.0f) {
        return nullptr;
    }
    if (textFont.empty() || textFontLoadedFrom != textFontPath) {
        std::vector<std::uint8_t> data;
        try {
            data = platform::readBinaryFile(textFontPath, maxFontFileSize);
        } catch (const std::runtime_error&) {
            return nullptr;
        }
        if (!isReadableFont(data)) {
            return nullptr;
        }
        // The atlas still points into the old data until it is cleared below.
        ImGui::GetIO().Fonts->Clear();
        textFont = std::move(data);
        textFontLoadedFrom = textFontPath;
    }

    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    atlas->Clear();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(atlas->GetGlyphRangesDefault());
    builder.AddRanges(atlas->GetGlyphRangesCyrillic());
    textRanges.clear();
    builder.BuildRanges(&textRanges);

    ImFontConfig textConfig;
    textConfig.FontDataOwnedByAtlas = false;
    textConfig.OversampleH = 2;
    ImFont* font = atlas->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(textFont.data()),
                                               static_cast<int>(textFont.size()), size, &textConfig, textRanges.Data);

    if (isReadableFont(iconFont)) {
        ImFontConfig iconConfig;
        iconConfig.FontDataOwnedByAtlas = false;
        iconConfig.MergeMode = true;
        iconConfig.OversampleH = 1;
        iconConfig.OversampleV = 1;
        iconConfig.PixelSnapH = true;
        iconConfig.GlyphMinAdvanceX = std::round(size * 1.25f);
        atlas->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(iconFont.data()), static_cast<int>(iconFont.size()),
                                    size, &iconConfig, iconRanges);
    }
    return font;
}

}
