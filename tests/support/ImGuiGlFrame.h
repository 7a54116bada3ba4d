#pragma once

// The context first: GLEW must come before any other OpenGL header.
#include "tests/support/GlTestContext.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/ui/Context.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/support/PngFile.h"

namespace lumeditor::test {

// Red, green, blue and alpha of one pixel, 0 to 255.
using Rgba = std::array<int, 4>;

// Whether red, green and blue lie within the tolerance of the expected colour; the failure
// names both colours.
inline ::testing::AssertionResult colorNear(const Rgba& actual, const Rgba& expected, int tolerance = 3) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") instead of ("
                                                 << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Whether red, green and blue of the pixel lie within the tolerance of the colour's bytes.
inline bool near(const Rgba& pixel, ImVec4 color, int tolerance) {
    auto channel = [](float value) { return static_cast<int>(std::lround(value * 255.0f)); };
    return std::abs(pixel[0] - channel(color.x)) <= tolerance && std::abs(pixel[1] - channel(color.y)) <= tolerance &&
           std::abs(pixel[2] - channel(color.z)) <= tolerance;
}

// "r,g,b" of the pixel, for failure messages.
inline std::string describe(const Rgba& pixel) {
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
}

// A frame read back from OpenGL: RGBA bytes, top row first, as ImGui counts its coordinates.
class FramePixels {
public:
    FramePixels() = default;
    // From the rows as OpenGL reads them, bottom row first.
    FramePixels(int width, int height, const std::vector<std::uint8_t>& bottomFirst)
        : columns(width), rows(height), rgba(bottomFirst.size()) {
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        for (int row = 0; row < height; ++row) {
            std::copy_n(bottomFirst.data() + static_cast<std::size_t>(row) * stride, stride,
                        rgba.data() + static_cast<std::size_t>(height - 1 - row) * stride);
        }
    }

    int width() const { return columns; }
    int height() const { return rows; }
    const std::vector<std::uint8_t>& bytes() const { return rgba; }

    // The pixel whose top-left corner is (x, y).
    Rgba at(int x, int y) const {
        const std::size_t index = (static_cast<std::size_t>(y) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(x)) * 4;
        return {rgba[index], rgba[index + 1], rgba[index + 2], rgba[index + 3]};
    }

    // Whether a pixel of the rectangle (top left inclusive, bottom right exclusive) lies within
    // `tolerance` of the colour in red, green and blue.
    bool contains(int left, int top, int right, int bottom, ImU32 color, int tolerance = 12) const {
        const int red = static_cast<int>(color & 0xFF);
        const int green = static_cast<int>(color >> 8 & 0xFF);
        const int blue = static_cast<int>(color >> 16 & 0xFF);
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const Rgba pixel = at(x, y);
                if (std::abs(pixel[0] - red) <= tolerance && std::abs(pixel[1] - green) <= tolerance &&
                    std::abs(pixel[2] - blue) <= tolerance) {
                    return true;
                }
            }
        }
        return false;
    }

    // Written for looking at; the folder is made when missing. Returns the path.
    std::filesystem::path writePng(const std::filesystem::path& path) const {
        if (path.has_parent_path()) {
            std::filesystem::create_directories(path.parent_path());
        }
        emberlume::test::writeTopFirstRgbaPng(path.string(), columns, rows, rgba);
        return path;
    }

private:
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> rgba;
};

// Dear ImGui drawn by the OpenGL 3 back end into a texture on a real OpenGL 3.3 context and
// read back: what the user would see of a window, for pixel checks and screenshots. Which
// ImGui context it draws is chosen when it is made.
class ImGuiGlFrame {
public:
    // The ImGui contexts a frame can make for itself.
    enum class Gui {
        // The editor's font and dark style, with GLFW's key codes, and synthetic input only (no
        // window-system back end, which would overwrite the input with the real pointer).
        editorFont,
        // ImGui's own font and style (HeadlessImGui), as the widget harnesses draw.
        plain,
        // The editor's own interface context with its GLFW and OpenGL back ends, on the
        // frame's window.
        editorWindow,
    };

    // Draws the caller's current ImGui context on the caller's OpenGL context.
    ImGuiGlFrame(emberlume::test::GlTestContext& callerGl, int width, int height)
        : width(width), height(height), gl(callerGl) {
        initialiseRenderer();
    }

    // An OpenGL context and an ImGui context of its own.
    ImGuiGlFrame(int width, int height, Gui gui = Gui::editorFont)
        : width(width), height(height), ownGl(std::make_unique<emberlume::test::GlTestContext>(width, height)), gl(*ownGl) {
        switch (gui) {
            case Gui::editorFont:
                ownContext = ImGui::CreateContext();
                setUpEditorFont();
                initialiseRenderer();
                frame([] {});
                break;
            case Gui::plain:
                plainGui = std::make_unique<HeadlessImGui>();
                initialiseRenderer();
                break;
            case Gui::editorWindow:
                editorContext = std::make_unique<ui::Context>(*gl.window, *gl.device);
                target = gl.createColorTarget(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
                break;
        }
    }

    ~ImGuiGlFrame() {
        if (editorContext) {
            editorContext.reset();
            return;
        }
        ImGui_ImplOpenGL3_Shutdown();
        plainGui.reset();
        if (ownContext != nullptr) {
            ImGui::DestroyContext(ownContext);
        }
    }
    ImGuiGlFrame(const ImGuiGlFrame&) = delete;
    ImGuiGlFrame& operator=(const ImGuiGlFrame&) = delete;

    // One frame of the body, drawn; its pixels are read back when first asked for.
    void frame(const std::function<void()>& body) {
        if (editorContext) {
            editorContext->beginFrame();
            ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        } else {
            ImGui_ImplOpenGL3_NewFrame();
            ImGui::NewFrame();
        }
        body();
        ImGui::Render();
        drawRenderedFrame();
    }

    // Draws the frame the ImGui context rendered last (for a caller that runs its own frames)
    // and reads it back.
    const FramePixels& capture() {
        drawRenderedFrame();
        return pixels();
    }

    // Press in one frame, release in the next (input in this ImGui version is state).
    void click(ImVec2 position, const std::function<void()>& body, int button = 0) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = position;
        frame(body);
        io.MouseDown[button] = true;
        frame(body);
        io.MouseDown[button] = false;
        frame(body);
    }

    void doubleClick(ImVec2 position, const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = position;
        pause(body);
        for (int press = 0; press < 2; ++press) {
            io.MouseDown[0] = true;
            frame(body);
            io.MouseDown[0] = false;
            frame(body);
        }
    }

    // One frame after a pause long enough that the next click starts a new series of clicks.
    void pause(const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f;
        frame(body);
        io.DeltaTime = 1.0f / 60.0f;
    }

    void pressKey(int key, const std::function<void()>& body) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = true;
        frame(body);
        io.KeysDown[key] = false;
        frame(body);
    }

    // Uploads the font atlas again after fonts were added.
    void rebuildFonts() {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }

    // The last frame drawn.
    const FramePixels& pixels() const {
        if (!pixelsRead) {
            lastPixels = FramePixels(width, height,
                                     gl.readTexture(target.texture, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
            pixelsRead = true;
        }
        return lastPixels;
    }

    Rgba at(int x, int y) const { return pixels().at(x, y); }
    bool contains(int left, int top, int right, int bottom, ImU32 color, int tolerance = 12) const {
        return pixels().contains(left, top, right, bottom, color, tolerance);
    }
    std::filesystem::path writePng(const std::filesystem::path& path) const { return pixels().writePng(path); }

    const int width;
    const int height;

private:
    std::unique_ptr<emberlume::test::GlTestContext> ownGl;

public:
    emberlume::test::GlTestContext& gl;

private:
    void setUpEditorFont() {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        // The editor's keys are GLFW's, as the window back end maps them.
        io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
        io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
        io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
        io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
        ImGui::StyleColorsDark();
        ui::loadDefaultFont(16.0f);
    }

    void initialiseRenderer() {
        ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        ImGui_ImplOpenGL3_Init("#version 330 core");
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        target = gl.createColorTarget(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }

    // Draws the frame ImGui rendered last into the colour target, cleared to opaque black.
    void drawRenderedFrame() {
        gl.device->useFrameBuffer(target.frameBuffer);
        gl.device->setViewport(0, 0, width, height);
        gl.device->clearFrameBufferColor(target.frameBuffer, 0.0f, 0.0f, 0.0f, 1.0f);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        gl.device->useFrameBuffer(0);
        pixelsRead = false;
    }

    ImGuiContext* ownContext = nullptr;
    std::unique_ptr<HeadlessImGui> plainGui;
    std::unique_ptr<ui::Context> editorContext;
    emberlume::test::ColorTarget target;
    // Read back from the target when first asked for after a frame.
    mutable FramePixels lastPixels;
    mutable bool pixelsRead = false;
};

}
