#pragma once

// GLEW first: it refuses to follow the system OpenGL header that GLFW would include.
#include <GL/glew.h>
#include "editor/platform/Glfw.h"
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/graphics/GraphicsDeviceGL3.h"
#include "editor/platform/Window.h"

namespace emberlume::test {

// A vertex stage that passes a vec2 position at location 0 through as clip-space coordinates.
inline constexpr const char* clipSpaceVertexSource = R"(#version 330 core
layout(location = 0) in vec2 a_Position;
void main() { gl_Position = vec4(a_Position, 0.0, 1.0); }
)";

// An RGBA8 texture and the framebuffer that draws into it.
struct ColorTarget {
    std::uint32_t texture = lumeditor::graphics::invalidHandle;
    std::uint32_t frameBuffer = lumeditor::graphics::invalidHandle;
};

// A hidden window with a current OpenGL 3.3 core context and a fresh device on it: what every
// test that draws needs. Each context is new, so no state leaks from one test into the next.
// Tests run under an X server that ./test.sh starts (Mesa's software rasteriser).
class GlTestContext {
public:
    explicit GlTestContext(std::int32_t width = 64, std::int32_t height = 64)
        : window((prepareEnvironment(), std::make_unique<lumeditor::platform::Window>(
                                            "Emberlume test", width, height, false, false))) {
        glfwHideWindow(window->glfwWindow());
        device = std::make_unique<lumeditor::graphics::GraphicsDeviceGL3>();
        keepLoadedLibraries();
    }

    ~GlTestContext() {
        // The device releases its objects while the context is still current.
        device.reset();
        window.reset();
    }

    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    ColorTarget createColorTarget(std::uint32_t width, std::uint32_t height) {
        using namespace lumeditor::graphics;
        ColorTarget target;
        target.texture =
            device->create2dTexture(TextureDataFormat::rgba8, width, height, DataType::uint8, PixelFormat::rgba, false, nullptr);
        FrameBufferAttachment color(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, target.texture);
        target.frameBuffer = device->createFrameBuffer(&color, 1);
        return target;
    }

    // Level 0 of a texture as RGBA bytes, bottom row first (OpenGL's order).
    std::vector<std::uint8_t> readTexture(std::uint32_t texture, std::uint32_t width, std::uint32_t height) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        device->downloadTextureData(texture, lumeditor::graphics::DataType::uint8,
            lumeditor::graphics::PixelFormat::rgba, pixels.data());
        return pixels;
    }

    // Mesa's shader cache on disk would make results depend on earlier runs: a shader that
    // comes from the cache has no compiler messages. Software rendering keeps pixels the same
    // on every machine. ./test.sh sets both too; these cover tests started by hand.
    static void prepareEnvironment() {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    }

    // The OpenGL driver and its code generator are unloaded when the window system shuts
    // down, and what they keep for the process would then be reported by LeakSanitizer from
    // an unknown module, out of reach of the suppressions by library. Pinning every library
    // loaded so far keeps them named.
    static void keepLoadedLibraries() {
        static bool pinned = false;
        if (pinned) {
            return;
        }
        pinned = true;
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void*) {
                if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                }
                return 0;
            },
            nullptr);
    }

    std::unique_ptr<lumeditor::platform::Window> window;
    std::unique_ptr<lumeditor::graphics::GraphicsDeviceGL3> device;
};

}
