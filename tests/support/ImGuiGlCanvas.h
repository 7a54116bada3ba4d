#pragma once

// GLEW before any other OpenGL header.
#include "tests/support/GlTestContext.h"
#include "tests/support/ImGuiCapture.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/ui/Context.h"
#include "tests/support/PngFile.h"

namespace lumeditor::test {

// The editor's ImGui context with its GLFW and OpenGL 3 back ends on a real OpenGL 3.3
// context: each frame is drawn into a texture and read back, for screenshots of windows.
class ImGuiGlCanvas {
public:
    ImGuiGlCanvas(int width, int height)
        : width(width), height(height), gl(width, height), context(*gl.window, *gl.device),
          target(gl.createColorTarget(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) {}

    // Uploads the atlas again after fonts were added.
    void rebuildFonts() {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }

    // One frame of the body, drawn and read back (bottom row first).
    const std::vector<std::uint8_t>& draw(const std::function<void()>& body) {
        context.beginFrame();
        ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        body();
        ImGui::Render();
        emberlume::test::drawImGuiDrawData(gl, target, width, height);
        gl.device->useFrameBuffer(0);
        pixels = gl.readTexture(target.texture, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        return pixels;
    }

    // RGB of the last frame at a point counted from the top left, as ImGui counts.
    std::array<int, 3> rgb(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    // Whether a pixel of the rectangle (top left inclusive, bottom right exclusive) lies within
    // `tolerance` of the colour in every channel.
    bool contains(int left, int top, int right, int bottom, ImU32 color, int tolerance = 12) const {
        const int red = static_cast<int>(color & 0xFF);
        const int green = static_cast<int>(color >> 8 & 0xFF);
        const int blue = static_cast<int>(color >> 16 & 0xFF);
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const auto pixel = rgb(x, y);
                if (std::abs(pixel[0] - red) <= tolerance && std::abs(pixel[1] - green) <= tolerance &&
                    std::abs(pixel[2] - blue) <= tolerance) {
                    return true;
                }
            }
        }
        return false;
    }

    void writePng(const std::string& path) const { emberlume::test::writeRgbaPng(path, width, height, pixels); }

    emberlume::test::GlTestContext& glContext() { return gl; }

    const int width;
    const int height;

private:
    emberlume::test::GlTestContext gl;
    ui::Context context;
    emberlume::test::ColorTarget target;
    std::vector<std::uint8_t> pixels;
};

}
