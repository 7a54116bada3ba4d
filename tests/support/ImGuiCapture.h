#pragma once

#include <backends/imgui_impl_opengl3.h>

#include <cstdint>
#include <vector>

#include <imgui.h>

#include "tests/support/GlTestContext.h"

namespace emberlume::test {

// Draws the ImGui frame that was last rendered with the interface's OpenGL back end into the
// colour target, cleared to opaque black, and leaves the target bound.
inline void drawImGuiDrawData(GlTestContext& gl, const ColorTarget& target, int width, int height) {
    gl.device->useFrameBuffer(target.frameBuffer);
    gl.device->setViewport(0, 0, width, height);
    gl.device->clearFrameBufferColor(target.frameBuffer, 0.0f, 0.0f, 0.0f, 1.0f);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// Ends the ImGui frame and draws it with the interface's OpenGL back end into the colour target
// (cleared to opaque black) instead of the window, then reads the target back: RGBA bytes,
// bottom row first.
inline std::vector<std::uint8_t> renderImGuiFrame(GlTestContext& gl, const ColorTarget& target, int width,
                                                  int height) {
    ImGui::Render();
    drawImGuiDrawData(gl, target, width, height);
    std::vector<std::uint8_t> pixels =
        gl.readTexture(target.texture, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    gl.device->useFrameBuffer(0);
    return pixels;
}

}
