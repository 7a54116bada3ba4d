#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ImFont;

namespace lumeditor::platform {
class Window;
}

namespace lumeditor::graphics {
class GraphicsDevice;
}

namespace lumeditor::ui {

// The process-wide Dear ImGui context with its GLFW and OpenGL 3 back ends, the frame bracket
// of every user-interface pass, and the saved window layout. One exists from start-up to
// shut-down; ImGui itself never reads or writes a settings file.
//
// The GLFW back end installs its callbacks over the window's own and forwards every event to
// them, so window events keep reaching the event bus.
class Context {
public:
    // A layout file is a few kilobytes; anything far larger is not one.
    static constexpr std::uint64_t maxLayoutFileSize = std::uint64_t{1} << 24;

    Context(platform::Window& window, graphics::GraphicsDevice& device);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    void beginFrame();
    // Renders the frame into the default framebuffer after clearing it to opaque black.
    void endFrame();

    // Remembers the path (also when loading fails) and loads the file into ImGui only when it
    // names every required window id ("###" and the id). A missing, unreadable or incomplete
    // file loads nothing and is only logged.
    void loadLayout(const std::filesystem::path& path, const std::vector<std::string>& requiredWindowIds);
    // Writes ImGui's settings to the remembered path; failures are only logged.
    void saveLayout();
    const std::filesystem::path& layoutPath() const { return layoutFile; }

private:
    platform::Window& window;
    graphics::GraphicsDevice& device;
    std::filesystem::path layoutFile;
};

// Where the text font of the user interface is installed (Debian's fonts-open-sans).
inline constexpr char defaultTextFontPath[] = "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf";

// Replaces the fonts of ImGui's atlas with the text font (Latin and Cyrillic) at `size` pixels
// and the editor's icons merged into it, and returns the text font. Font data that can not be
// read leaves the atlas as it was and returns null, so the working font stays. The caller
// rebuilds the renderer's font texture afterwards.
ImFont* loadDefaultFont(float size, const std::filesystem::path& textFontPath = defaultTextFontPath);

// Whether the bytes hold a TrueType or OpenType font that the atlas can read: ImGui aborts on
// font data it can not parse.
bool isReadableFont(const std::vector<std::uint8_t>& data);

}
