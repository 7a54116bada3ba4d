#pragma once

#include <GL/glew.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/GlTestContext.h"
#include "tests/support/ImGuiCapture.h"
#include "tests/support/PngFile.h"

namespace lumeditor::ui::test {

// Renders the current ImGui frame with the OpenGL 3 back end into a texture of its own on a
// real context and reads it back, top row first. The ImGui context is the caller's (driven by
// synthetic input); only drawing goes through OpenGL.
class GlFrameCapture {
public:
    GlFrameCapture(emberlume::test::GlTestContext& gl, int width, int height)
        : gl(gl), width(width), height(height),
          target(gl.createColorTarget(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) {
        ImGui_ImplOpenGL3_Init("#version 330 core");
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    }
    ~GlFrameCapture() { ImGui_ImplOpenGL3_Shutdown(); }
    GlFrameCapture(const GlFrameCapture&) = delete;
    GlFrameCapture& operator=(const GlFrameCapture&) = delete;

    // Draws the last rendered ImGui frame over opaque black and returns its RGBA pixels, bottom
    // row first as OpenGL reads them; `at` takes top-down coordinates.
    std::vector<std::uint8_t> capture() {
        emberlume::test::drawImGuiDrawData(gl, target, width, height);
        return gl.readTexture(target.texture, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    }

    // Where the screenshots of the interface's tests go, under the build's test folder.
    static std::filesystem::path folder() {
        std::filesystem::path path = std::filesystem::path(EMBERLUME_EDITOR_BINARY_DIR).parent_path() / "tests" / "ui-frames";
        std::filesystem::create_directories(path);
        return path;
    }

    void save(const std::vector<std::uint8_t>& pixels, const std::string& name) const {
        emberlume::test::writeRgbaPng((folder() / (name + ".png")).string(), width, height, pixels);
    }

    struct Pixel {
        std::uint8_t r;
        std::uint8_t g;
        std::uint8_t b;
        std::uint8_t a;
    };
    Pixel at(const std::vector<std::uint8_t>& pixels, int x, int y) const {
        const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                                                 static_cast<std::size_t>(x)) * 4;
        return Pixel{p[0], p[1], p[2], p[3]};
    }

    emberlume::test::GlTestContext& gl;
    int width;
    int height;
    emberlume::test::ColorTarget target;
};

// Whether red, green and blue of the pixel lie within the tolerance of the colour's bytes.
inline bool near(GlFrameCapture::Pixel pixel, ImVec4 color, int tolerance) {
    auto channel = [](float value) { return static_cast<int>(std::lround(value * 255.0f)); };
    return std::abs(pixel.r - channel(color.x)) <= tolerance && std::abs(pixel.g - channel(color.y)) <= tolerance &&
           std::abs(pixel.b - channel(color.z)) <= tolerance;
}

// "r,g,b" of the pixel, for failure messages.
inline std::string describe(GlFrameCapture::Pixel pixel) {
    return std::to_string(pixel.r) + "," + std::to_string(pixel.g) + "," + std::to_string(pixel.b);
}

}
