#pragma once

#include <backends/imgui_impl_opengl3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GlTestContext.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/support/ImGuiCapture.h"
#include "tests/support/PngFile.h"
#include "tests/support/MouseHarness.h"

namespace lumeditor::ui::test {

// Draws ImGui frames with the OpenGL 3 back end into a texture of a real context and reads
// them back, so a widget's drawing can be checked at the pixels that follow from its layout.
// The frame is the same borderless window at the origin as MouseHarness draws.
class GlWidgetFrame {
public:
    // Declared first: the context below is made at this size.
    const int width;
    const int height;

    explicit GlWidgetFrame(int width = 640, int height = 480) : width(width), height(height) {
        ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        ImGui_ImplOpenGL3_Init("#version 330");
        target = gl.createColorTarget(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }
    ~GlWidgetFrame() { ImGui_ImplOpenGL3_Shutdown(); }
    GlWidgetFrame(const GlWidgetFrame&) = delete;
    GlWidgetFrame& operator=(const GlWidgetFrame&) = delete;

    // Draws the body in the widget window twice (the first frame lays the window out),
    // renders the second frame over black and keeps its pixels.
    void render(const std::function<void()>& body) {
        renderWindows([this, &body] {
            beginWidgetWindow(static_cast<float>(width), static_cast<float>(height));
            body();
            endWidgetWindow();
        });
    }

    // The same for a body that draws windows of its own.
    void renderWindows(const std::function<void()>& body) {
        for (int pass = 0; pass < 2; ++pass) {
            ImGui_ImplOpenGL3_NewFrame();
            imgui.frame(body);
        }
        emberlume::test::drawImGuiDrawData(gl, target, width, height);
        pixels = gl.readTexture(target.texture, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }

    // RGBA of the pixel whose top-left corner is (x, y), counted from the top of the frame.
    std::array<int, 4> pixel(int x, int y) const {
        std::size_t offset = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]};
    }

    // Written into the test folder of the build, for looking at.
    void writePng(const std::string& name) const {
        std::filesystem::create_directories("graphs-frames");
        emberlume::test::writeRgbaPng("graphs-frames/" + name + ".png", width, height, pixels);
    }

    lumeditor::test::HeadlessImGui imgui;
    emberlume::test::GlTestContext gl{width, height};
    emberlume::test::ColorTarget target;
    std::vector<std::uint8_t> pixels;
};

}
