#include "editor/ui/Context.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include "editor/graphics/GraphicsDevice.h"
#include "editor/platform/FileUtilities.h"
#include "editor/platform/Glfw.h"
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

// Font files are a few megabytes, a CJK collection a few tens of megabytes.
constexpr std::uint64_t maxFontFileSize = std::uint64_t{1} << 26;
// Far beyond any interface scale; the atlas of a larger font would not fit a texture.
constexpr float maxFontSize = 256.0f;

// The one context's input queue, the back end's callbacks behind it and the window's own
// pointer callback, for the window's callbacks, which carry no user pointer of ours.
InputEventQueue* activeInput = nullptr;
OpeningWindows* activeOpening = nullptr;
platform::Window* inputPlatformWindow = nullptr;
GLFWwindow* inputWindow = nullptr;
GLFWkeyfun backendKeyCallback = nullptr;
GLFWmousebuttonfun backendButtonCallback = nullptr;
GLFWscrollfun backendScrollCallback = nullptr;
GLFWcharfun backendCharCallback = nullptr;
GLFWcursorenterfun backendEnterCallback = nullptr;
GLFWcursorposfun windowCursorCallback = nullptr;
// When the window system was last polled (a frame begins right after): an event handed over
// later was given after it.
double lastPollTime = 0.0;

bool queued(GLFWwindow* window) { return activeInput != nullptr && window == inputWindow; }

void queueKey(GLFWwindow* window, int key, int scanCode, int action, int mods) {
    if (queued(window)) {
        activeInput->key(key, scanCode, action, mods);
    } else if (backendKeyCallback != nullptr) {
        backendKeyCallback(window, key, scanCode, action, mods);
    }
}

void queueButton(GLFWwindow* window, int button, int action, int mods) {
    if (queued(window)) {
        activeInput->button(button, action, mods,
                            InputEventQueue::ButtonTime{inputPlatformWindow->buttonEventTime(button, action),
                                                        lastPollTime, glfwGetTime()});
    } else if (backendButtonCallback != nullptr) {
        backendButtonCallback(window, button, action, mods);
    }
}

void queueScroll(GLFWwindow* window, double x, double y) {
    if (queued(window)) {
        activeInput->wheel(x, y);
    } else if (backendScrollCallback != nullptr) {
        backendScrollCallback(window, x, y);
    }
}

void queueText(GLFWwindow* window, unsigned int codePoint) {
    if (queued(window)) {
        activeInput->text(codePoint);
    } else if (backendCharCallback != nullptr) {
        backendCharCallback(window, codePoint);
    }
}

// The window hears every move at once; ImGui sees the pointer where the queue has got to.
void queueCursor(GLFWwindow* window, double x, double y) {
    if (windowCursorCallback != nullptr) {
        windowCursorCallback(window, x, y);
    }
    if (queued(window)) {
        activeInput->cursor(x, y);
    }
}

// The back end hears at once whether the pointer is over the window: it reads the pointer
// itself only then or while the window has the focus. ImGui hears of the pointer leaving in
// order with the rest.
void queueEnter(GLFWwindow* window, int entered) {
    if (backendEnterCallback != nullptr) {
        backendEnterCallback(window, entered);
    }
    if (queued(window) && entered == GLFW_FALSE) {
        activeInput->leave();
    }
}

InputEventQueue::Forward backendForward() {
    return InputEventQueue::Forward{
        [](int key, int scanCode, int action, int mods) {
            if (backendKeyCallback != nullptr) {
                backendKeyCallback(inputWindow, key, scanCode, action, mods);
            }
        },
        [](int button, int action, int mods) {
            if (backendButtonCallback != nullptr) {
                backendButtonCallback(inputWindow, button, action, mods);
            }
        },
        [](double x, double y) {
            if (backendScrollCallback != nullptr) {
                backendScrollCallback(inputWindow, x, y);
            }
        },
        [](unsigned int codePoint) {
            if (backendCharCallback != nullptr) {
                backendCharCallback(inputWindow, codePoint);
            }
        }};
}

// The time ImGui is to measure between two presses. They make a double click only when they
// surely lay within the double-click time: presses whose spacing is not known that closely
// (handed over together after a long stall) are two single clicks.
double clickInterval(const InputEventQueue::PressSpacing& spacing, float doubleClickTime) {
    return spacing.longest < static_cast<double>(doubleClickTime) ? spacing.longest
                                                                   : std::numeric_limits<double>::infinity();
}

// The back end polls the buttons and the pointer once per frame; the queue knows what this
// frame is to see instead.
void applyQueuedMouse(const InputEventQueue& input) {
    ImGuiIO& io = ImGui::GetIO();
    for (int button = 0; button < IM_ARRAYSIZE(io.MouseDown); ++button) {
        io.MouseDown[button] = input.buttonDown(button);
        // ImGui measures a double click between the frames that see the presses; a press the
        // queue held back to a later frame is measured as it was given.
        std::optional<InputEventQueue::PressSpacing> spacing = input.pressSpacing(button);
        // A negative click time marks a click that already completed a double click.
        if (spacing && io.MouseClickedTime[button] >= 0.0) {
            io.MouseClickedTime[button] =
                ImGui::GetTime() + static_cast<double>(io.DeltaTime) - clickInterval(*spacing, io.MouseDoubleClickTime);
        }
    }
    // Once the pointer has left the window the back end's own reading stands, taken afresh
    // every frame: outside the window, or none when the window has no focus either.
    if (std::optional<std::pair<double, double>> position = input.cursorPosition()) {
        io.MousePos = ImVec2(static_cast<float>(position->first), static_cast<float>(position->second));
    }
}

// ImGui repeats a key held for longer than its repeat delay, measured in the frames' time. A key
// whose release waits behind events given before it (a modifier let go first, as many a person
// and xdotool let go of a chord, takes a frame of its own) is still seen held in the frame after
// its press, and where that frame is slower than the delay it would repeat there, with the
// modifiers of that frame: Shift+Home would select to the start and at once go there again
// without Shift, dropping the selection. Such a key is held in the frame but never pressed again.
void newFrameWithoutRepeatsOfKeysLetGo(const InputEventQueue& input) {
    ImGuiIO& io = ImGui::GetIO();
    std::vector<int> letGo;
    // After a focus loss the frame begins with every key let go.
    if (!io.AppFocusLost) {
        for (int key = 0; key < IM_ARRAYSIZE(io.KeysDown); ++key) {
            // Held in the last frame already: a key going down now is pressed in this one.
            const bool held = io.KeysDown[key] && io.KeysDownDuration[key] >= 0.0f;
            if (held && input.letGo(key)) {
                letGo.push_back(key);
                // Up while ImGui begins the frame, which counts the time keys are held and moves
                // the keyboard focus on Tab: it counts no time for it and sees no repeat.
                io.KeysDown[key] = false;
            }
        }
    }
    ImGui::NewFrame();
    for (int key : letGo) {
        io.KeysDown[key] = true;
        // Held for a moment: not just pressed, which a duration of 0 means, and for less than any
        // repeat delay.
        io.KeysDownDuration[key] = std::numeric_limits<float>::min();
    }
}

// Whether the frame's Tab (or request for the keyboard focus) hands the keyboard to a field in
// the next frame, as ImGui will pick it when that frame begins. A field is opened in that frame
// and drops the characters given to it there, so what is typed after Tab waits for it.
bool tabbingOpensAField() {
    const ImGuiContext& context = *GImGui;
    if (!context.NavMoveSubmitted || (context.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) == 0) {
        return false;
    }
    const ImGuiNavItemData* result = context.NavMoveResultLocal.ID != 0   ? &context.NavMoveResultLocal
                                     : context.NavMoveResultOther.ID != 0 ? &context.NavMoveResultOther
                                                                          : nullptr;
    if ((context.NavTabbingCounter == 1 || context.NavTabbingDir == 0) && context.NavTabbingResultFirst.ID != 0) {
        result = &context.NavTabbingResultFirst;
    }
    return result != nullptr && (result->InFlags & ImGuiItemFlags_Inputable) != 0;
}

// Whether a text field has the keyboard: ImGui keeps the state of the one being edited, and
// the code editor asks for text input in every frame in which it has the keyboard.
bool textFieldActive() {
    const ImGuiContext& context = *GImGui;
    return (context.ActiveId != 0 && context.ActiveId == context.InputTextState.ID) ||
           context.WantTextInputNextFrame == 1;
}

// ImGui gives the keyboard to the window of an item clicked, or of empty space clicked, but not to
// the window of a disabled item clicked: the keys after it would act in the window that had the
// keyboard before. Such a click gives its window the keyboard as one on empty space does.
void focusWindowOfDisabledItemClicked() {
    ImGuiContext& context = *GImGui;
    ImGuiWindow* window = context.HoveredWindow;
    if (!context.IO.MouseClicked[0] || context.HoveredId == 0 || !context.HoveredIdDisabled ||
        context.ActiveId != 0 || window == nullptr || context.NavWindow == window ||
        (context.NavWindow != nullptr && context.NavWindow->Appearing)) {
        return;
    }
    ImGui::FocusWindow(window);
}

}

Context::Context(platform::Window& window, graphics::GraphicsDevice& device)
    : window(window), device(device), input(backendForward()) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDragThreshold = 4.0f;
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplGlfw_InitForOpenGL(window.glfwWindow(), true);
    inputPlatformWindow = &window;
    inputWindow = window.glfwWindow();
    backendKeyCallback = glfwSetKeyCallback(inputWindow, queueKey);
    backendButtonCallback = glfwSetMouseButtonCallback(inputWindow, queueButton);
    backendScrollCallback = glfwSetScrollCallback(inputWindow, queueScroll);
    backendCharCallback = glfwSetCharCallback(inputWindow, queueText);
    backendEnterCallback = glfwSetCursorEnterCallback(inputWindow, queueEnter);
    windowCursorCallback = glfwSetCursorPosCallback(inputWindow, queueCursor);
    activeInput = &input;
    activeOpening = &opening;
    ImGui_ImplOpenGL3_Init("#version 330");
    // Text fields and the code editor go through the window's clipboard, which never waits
    // without end for another program's text.
    io.SetClipboardTextFn = [](void*, const char* text) { platform::Window::clipboardString(text); };
    io.GetClipboardTextFn = [](void*) -> const char* {
        static std::string text;
        text = platform::Window::clipboardString();
        return text.c_str();
    };
}

Context::~Context() {
    // The back end restores the window's own callbacks when it shuts down.
    glfwSetKeyCallback(inputWindow, backendKeyCallback);
    glfwSetMouseButtonCallback(inputWindow, backendButtonCallback);
    glfwSetScrollCallback(inputWindow, backendScrollCallback);
    glfwSetCharCallback(inputWindow, backendCharCallback);
    glfwSetCursorEnterCallback(inputWindow, backendEnterCallback);
    glfwSetCursorPosCallback(inputWindow, windowCursorCallback);
    activeInput = nullptr;
    activeOpening = nullptr;
    inputPlatformWindow = nullptr;
    backendKeyCallback = nullptr;
    backendButtonCallback = nullptr;
    backendScrollCallback = nullptr;
    backendCharCallback = nullptr;
    backendEnterCallback = nullptr;
    windowCursorCallback = nullptr;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

void Context::beginFrame() {
    lastPollTime = glfwGetTime();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    applyQueuedMouse(input);
    newFrameWithoutRepeatsOfKeysLetGo(input);
    tabs.beginFrame();
    ImGui::SetMouseCursor(ImGuiMouseCursor_Arrow);
}

void Context::endFrame() {
    // A Tab that goes on in the next frame opens a field then, or none.
    if (tabs.endFrame() || tabbingOpensAField()) {
        input.awaitTextField();
    }
    focusWindowOfDisabledItemClicked();
    const OpeningWindows::Frame windows = opening.endFrame();
    if (windows.opening && !windows.shown) {
        input.awaitWindow();
    }
    ImGui::Render();
    device.setViewport(0, 0, window.framebufferWidth(), window.framebufferHeight());
    device.clearFrameBufferColor(0, 0.0f, 0.0f, 0.0f, 1.0f);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    input.frameEnded(textFieldActive(), windows.shown);
}

void awaitTextField() {
    if (activeInput != nullptr) {
        activeInput->awaitTextField();
    }
}

void awaitWindow() {
    if (activeOpening != nullptr) {
        activeOpening->requested();
    }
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

bool isReadableFont(const std::vector<std::uint8_t>& data, int faceIndex) {
    if (data.size() < 12 || data.size() > maxFontFileSize || faceIndex < 0) {
        return false;
    }
    auto read16 = [&](std::size_t at) { return static_cast<std::uint32_t>(data[at] << 8 | data[at + 1]); };
    auto read32 = [&](std::size_t at) { return read16(at) << 16 | read16(at + 2); };
    // The font reader trusts the offsets it finds, so every table of the face must lie inside
    // the data before it is handed over. A collection lists the directories of its faces.
    std::size_t directory = 0;
    if (read32(0) == 0x74746366) {
        std::uint64_t faceCount = read32(8);
        auto face = static_cast<std::uint64_t>(faceIndex);
        if (face >= faceCount || 16 + 4 * face > data.size()) {
            return false;
        }
        directory = read32(12 + 4 * static_cast<std::size_t>(face));
        if (directory > data.size() - 12) {
            return false;
        }
    } else if (faceIndex != 0) {
        return false;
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
    int offset = stbtt_GetFontOffsetForIndex(data.data(), faceIndex);
    if (offset < 0 || static_cast<std::size_t>(offset) != directory) {
        return false;
    }
    stbtt_fontinfo info{};
    return stbtt_InitFont(&info, data.data(), offset) != 0;
}

namespace {

// A font file read once and kept for the process: the atlas points into its bytes.
struct FontFile {
    std::filesystem::path path;
    std::vector<std::uint8_t> data;
};

// The file's bytes when every face asked for is readable; nothing otherwise.
std::optional<std::vector<std::uint8_t>> readFont(const std::filesystem::path& path, std::initializer_list<int> faces) {
    std::vector<std::uint8_t> data;
    try {
        data = platform::readBinaryFile(path, maxFontFileSize);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    for (int face : faces) {
        if (!isReadableFont(data, face)) {
            return std::nullopt;
        }
    }
    return data;
}

void addMergedFont(ImFontAtlas& atlas, const std::vector<std::uint8_t>& data, int face, float size,
                   const ImWchar* ranges) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.MergeMode = true;
    config.OversampleH = 2;
    config.FontNo = face;
    atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data.data()), static_cast<int>(data.size()), size, &config,
                               ranges);
}

}

ImFont* loadDefaultFont(float size, const std::filesystem::path& textFontPath,
                        const std::filesystem::path& cjkFontPath) {
    // The atlas keeps pointers into the font data and the glyph ranges, so both live as long
    // as the process; each file is read once and only replaced by a readable one.
    static FontFile textFont;
    static FontFile cjkFont;
    static ImVector<ImWchar> textRanges;
    static const std::vector<std::uint8_t> iconFont(
        reinterpret_cast<const std::uint8_t*>(emberlume::resources::font_MaterialDesignIcons_ttf),
        reinterpret_cast<const std::uint8_t*>(emberlume::resources::font_MaterialDesignIcons_ttf) +
            emberlume::resources::font_MaterialDesignIcons_ttfSize);
    // The icon subset lies in the private-use area of the Basic Multilingual Plane.
    static const ImWchar iconRanges[] = {static_cast<ImWchar>(icons::firstCodePoint),
                                         static_cast<ImWchar>(icons::lastCodePoint), 0};

    if (!std::isfinite(size) || size <= 0.0f || size > maxFontSize) {
        return nullptr;
    }
    std::optional<std::vector<std::uint8_t>> newText;
    std::optional<std::vector<std::uint8_t>> newCjk;
    if (textFont.data.empty() || textFont.path != textFontPath) {
        newText = readFont(textFontPath, {0});
        if (!newText) {
            return nullptr;
        }
    }
    if (cjkFont.data.empty() || cjkFont.path != cjkFontPath) {
        newCjk = readFont(cjkFontPath, {cjkFaceJapanese, cjkFaceKorean, cjkFaceSimplifiedChinese});
        if (!newCjk) {
            return nullptr;
        }
    }

    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Cleared before any font data is replaced: the atlas still points into the old bytes.
    atlas->Clear();
    if (newText) {
        textFont = {textFontPath, std::move(*newText)};
    }
    if (newCjk) {
        cjkFont = {cjkFontPath, std::move(*newCjk)};
    }
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(atlas->GetGlyphRangesDefault());
    builder.AddRanges(atlas->GetGlyphRangesCyrillic());
    textRanges.clear();
    builder.BuildRanges(&textRanges);

    ImFontConfig textConfig;
    textConfig.FontDataOwnedByAtlas = false;
    textConfig.OversampleH = 2;
    ImFont* font = atlas->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(textFont.data.data()),
                                               static_cast<int>(textFont.data.size()), size, &textConfig,
                                               textRanges.Data);

    addMergedFont(*atlas, cjkFont.data, cjkFaceSimplifiedChinese, size, atlas->GetGlyphRangesChineseFull());
    addMergedFont(*atlas, cjkFont.data, cjkFaceJapanese, size, atlas->GetGlyphRangesJapanese());
    addMergedFont(*atlas, cjkFont.data, cjkFaceKorean, size, atlas->GetGlyphRangesKorean());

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

bool rebuildFontTexture() {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    bool created = ImGui_ImplOpenGL3_CreateFontsTexture();
    // Tens of megabytes with the CJK glyphs: the texture holds them now.
    ImGui::GetIO().Fonts->ClearTexData();
    return created;
}

}
