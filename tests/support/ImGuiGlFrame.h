#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The context first: GLEW must come before any other OpenGL header.
#include "tests/support/GlTestContext.h"
#include "tests/support/ImGuiCapture.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include "editor/ui/Context.h"
#include "tests/support/PngFile.h"

namespace lumeditor::test {

// Dear ImGui drawn with the OpenGL 3 back end into an offscreen target on a real context, with
// the editor's fonts and synthetic input (no window-system back end, which would overwrite the
// input with the real pointer). Frames are read back for pixel checks and written as PNG.
class ImGuiGlFrame {
public:
    ImGuiGlFrame(int width, int height) : gl(64, 64), width(width), height(height) {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        io.DeltaTime = 1.0f / 60.0f;
        // The editor's keys are GLFW's, as the window back end maps them.
        io.KeyMap[ImGuiKey_Enter] = GLFW_KEY_ENTER;
        io.KeyMap[ImGuiKey_Escape] = GLFW_KEY_ESCAPE;
        io.KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE;
        io.KeyMap[ImGuiKey_Tab] = GLFW_KEY_TAB;
        ImGui::StyleColorsDark();
        ui::loadDefaultFont(16.0f);
        ImGui_ImplOpenGL3_Init("#version 330");
        target = gl.createColorTarget(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        frame([] {});
    }
    ~ImGuiGlFrame() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext(context);
    }
    ImGuiGlFrame(const ImGuiGlFrame&) = delete;
    ImGuiGlFrame& operator=(const ImGuiGlFrame&) = delete;

    void frame(const std::function<void()>& body) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        body();
        ImGui::Render();
        emberlume::test::drawImGuiDrawData(gl, target, width, height);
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

    // The last frame, top row first.
    std::vector<std::uint8_t> pixels() {
        std::vector<std::uint8_t> bottomFirst =
            gl.readTexture(target.texture, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        std::vector<std::uint8_t> topFirst(bottomFirst.size());
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        for (int row = 0; row < height; ++row) {
            std::copy_n(bottomFirst.data() + static_cast<std::size_t>(row) * stride, stride,
                topFirst.data() + static_cast<std::size_t>(height - 1 - row) * stride);
        }
        lastPixels = topFirst;
        return topFirst;
    }

    std::array<std::uint8_t, 4> pixel(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {lastPixels[at], lastPixels[at + 1], lastPixels[at + 2], lastPixels[at + 3]};
    }

    // Writes the last frame under the build's test folder and returns its path.
    std::filesystem::path savePng(const std::string& folder, const std::string& name) {
        std::vector<std::uint8_t> topFirst = pixels();
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = std::filesystem::path(folder) / (name + ".png");
        // writeRgbaPng takes the bottom row first, as OpenGL reads them.
        std::vector<std::uint8_t> bottomFirst(topFirst.size());
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        for (int row = 0; row < height; ++row) {
            std::copy_n(topFirst.data() + static_cast<std::size_t>(row) * stride, stride,
                bottomFirst.data() + static_cast<std::size_t>(height - 1 - row) * stride);
        }
        emberlume::test::writeRgbaPng(path.string(), width, height, bottomFirst);
        return path;
    }

    emberlume::test::GlTestContext gl;

private:
    ImGuiContext* context = nullptr;
    int width;
    int height;
    emberlume::test::ColorTarget target;
    std::vector<std::uint8_t> lastPixels;
};

}
