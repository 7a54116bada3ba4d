#pragma once

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GlTestContext.h"
#include "tests/support/ImGuiCapture.h"
#include "tests/support/PngFile.h"
#include "tests/support/HeadlessImGui.h"

namespace lumeditor::test {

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

// Frames of an ImGui context drawn by the OpenGL 3 back end into a texture of the display's
// size on a real context, and read back: what the user would see of a window.
class HeadlessGlFrame {
public:
    HeadlessGlFrame(emberlume::test::GlTestContext& gl, HeadlessImGui& gui, int width, int height)
        : gl(gl), gui(gui), width(width), height(height) {
        ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        ImGui_ImplOpenGL3_Init("#version 330");
        target = gl.createColorTarget(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }
    ~HeadlessGlFrame() { ImGui_ImplOpenGL3_Shutdown(); }
    HeadlessGlFrame(const HeadlessGlFrame&) = delete;
    HeadlessGlFrame& operator=(const HeadlessGlFrame&) = delete;

    // Runs one frame of the body and draws it; the pixels stay readable until the next frame.
    void frame(const std::function<void()>& body) {
        ImGui_ImplOpenGL3_NewFrame();
        gui.frame(body);
        emberlume::test::drawImGuiDrawData(gl, target, width, height);
        pixels = gl.readTexture(target.texture, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }

    // The colour at a screen position (top-left origin, like ImGui's coordinates).
    std::array<int, 4> at(int x, int y) const {
        const std::size_t index = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {pixels[index], pixels[index + 1], pixels[index + 2], pixels[index + 3]};
    }

    void writePng(const std::string& path) const { emberlume::test::writeRgbaPng(path, width, height, pixels); }

private:
    emberlume::test::GlTestContext& gl;
    HeadlessImGui& gui;
    int width;
    int height;
    emberlume::test::ColorTarget target;
    std::vector<std::uint8_t> pixels;
};

}
