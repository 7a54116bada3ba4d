#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/ui/InputEventQueue.h"
#include "editor/ui/OpeningWindows.h"
#include "editor/ui/TabNavigation.h"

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
// them, so window events keep reaching the event bus. Keys, mouse buttons, the wheel, typed text
// and the pointer pass an InputEventQueue first, so that every tap, click and drag shorter than a
// frame still reaches ImGui, in the order given.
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
    InputEventQueue input;
    TabNavigation tabs;
    OpeningWindows opening;
};

// Tells the input that a text field is about to take the keyboard (a dialog with one is
// opening): what is typed meanwhile waits for it instead of going to whatever has the keyboard
// now. Does nothing without an interface context.
void awaitTextField();

// Tells the input that a window or dialog has been asked to open: what is given from now on waits
// until it has been drawn, and acts in it. Does nothing without an interface context.
void awaitWindow();

// Where the text font of the user interface is installed (Debian's fonts-open-sans).
inline constexpr char defaultTextFontPath[] = "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf";
// The CJK glyphs come from Noto Sans CJK (Debian's fonts-noto-cjk). Its Regular weight stands in
// for Medium, which only the far larger fonts-noto-cjk-extra carries.
inline constexpr char defaultCjkFontPath[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// The faces of that collection the text font takes its glyphs from.
inline constexpr int cjkFaceJapanese = 0;
inline constexpr int cjkFaceKorean = 1;
inline constexpr int cjkFaceSimplifiedChinese = 2;

// Replaces the fonts of ImGui's atlas with the text font (Latin and Cyrillic) at `size` pixels,
// with the Chinese, Japanese and Korean glyphs and the editor's icons merged into it, and
// returns the text font. Font data that can not be read (either file) leaves the atlas as it
// was and returns null, so the working font stays. The caller rebuilds the renderer's font
// texture afterwards (rebuildFontTexture).
ImFont* loadDefaultFont(float size, const std::filesystem::path& textFontPath = defaultTextFontPath,
                        const std::filesystem::path& cjkFontPath = defaultCjkFontPath);

// Uploads the atlas as the OpenGL back end's font texture in place of the old one, which this
// ImGui version would otherwise keep alive, and frees the atlas's copy of the pixels.
bool rebuildFontTexture();

// Whether the bytes hold a TrueType or OpenType font (or a collection with a face of that
// index) that the atlas can read: ImGui aborts on font data it can not parse.
bool isReadableFont(const std::vector<std::uint8_t>& data, int faceIndex = 0);

}
