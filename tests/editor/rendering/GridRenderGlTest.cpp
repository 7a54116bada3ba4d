/*
 * Draws the ground grid once into an offscreen texture, reads the pixels back and compares the
 * alpha near a few world points with expected ranges. One camera supplies both the matrices in the
 * uniform block and the projection that finds the sample pixels, so drawing and checking share the
 * same view. The frame is also written as a PNG to the temporary directory, for looking at.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "editor/graphics/Shader.h"
#include "editor/rendering/Camera.h"
#include "editor/rendering/MeshFactory.h"
#include "editor/rendering/PipelineUniformBlocks.h"
#include "editor/rendering/ShaderSources.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/PngFile.h"

using emberlume::test::GlTestContext;
using namespace lumeditor::graphics;
using namespace lumeditor::rendering;

namespace {

constexpr int frameWidth = 192;
constexpr int frameHeight = 128;

// Window pixel of a world point seen by the camera.
glm::ivec2 project(const Camera& camera, const glm::dvec3& point) {
    // Expects a point in front of the camera, where clip.w is positive.
    glm::dvec4 clip = camera.projectionMatrix() * camera.viewMatrix() * glm::dvec4(point, 1.0);
    glm::dvec2 ndc = glm::dvec2(clip) / clip.w;
    // Maps -1..1 to pixels: (0, 0) becomes (96, 64). y is not flipped, so y = -1 is row 0 of the
    // pixel data.
    return {static_cast<int>((ndc.x * 0.5 + 0.5) * frameWidth), static_cast<int>((ndc.y * 0.5 + 0.5) * frameHeight)};
}

// Largest alpha in the 5 x 5 pixels around a pixel.
int peakAlpha(const std::vector<std::uint8_t>& pixels, glm::ivec2 at) {
    int peak = 0;
    // The window absorbs rounding between the projected point and a thin line; its limits are cut
    // at the frame edges, so x = 0 looks at columns 0 to 2. For a row expecting 0 it is the
    // stricter test, since all pixels in it must be empty.
    for (int y = std::max(at.y - 2, 0); y <= std::min(at.y + 2, frameHeight - 1); ++y) {
        for (int x = std::max(at.x - 2, 0); x <= std::min(at.x + 2, frameWidth - 1); ++x) {
            peak = std::max<int>(peak, pixels[(static_cast<std::size_t>(y) * frameWidth + x) * 4 + 3]);
        }
    }
    return peak;
}

}

TEST(GridRendering, LinesFadeAcrossTheirWidthAndWithDistance) {
    GlTestContext gl(frameWidth, frameHeight);
    auto& device = *gl.device;
    std::uint32_t target =
        device.create2dTexture(TextureDataFormat::rgba8, frameWidth, frameHeight, DataType::uint8, PixelFormat::rgba,
                               false, nullptr);
    FrameBufferAttachment color(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, target);
    std::uint32_t frameBuffer = device.createFrameBuffer(&color, 1);
    // Pixels no line touches must read as alpha 0, which two of the rows below depend on.
    device.clearFrameBufferColor(frameBuffer, 0, 0, 0, 0);

    emberlume::CameraSettings settings;
    settings.position = glm::dvec3(0.3, 1.0, 3.0);
    settings.pitch = -20.0;
    // The cast keeps the aspect ratio at 1.5; integer division of 192 by 128 would give 1.
    Camera camera(settings, double(frameWidth) / frameHeight, true);

    GlobalUniformBlock global;
    global.projectionMatrix = glm::mat4(camera.projectionMatrix());
    global.viewMatrix = glm::mat4(camera.viewMatrix());
    global.viewport = glm::vec4(0, 0, frameWidth, frameHeight);
    global.cameraPosition = glm::vec4(glm::vec3(camera.position()), 0.0f);
    global.cameraRange = glm::vec4(float(camera.nearPlane()), float(camera.farPlane()), 0, 0);
    std::uint32_t globalBuffer = device.createBuffer(BufferType::uniform, uniformBufferSize(sizeof(global)), nullptr);
    device.uploadBufferData(globalBuffer, 0, sizeof(global), &global);
    device.bindBuffer(globalBuffer, 0, 0, uniformBufferSize(sizeof(global)));

    Shader shader(device, ShaderSources::generateShaderCode(ShaderSources::lineVertexShaderSource, "", ""),
                  ShaderSources::generateShaderCode(ShaderSources::lineFragmentShaderSource, "", ""), "", "",
                  {"ub_Global"}, {});
    // The range -50 to 50 in steps of 1 puts lines on whole coordinates. The sample at z = -22 is
    // well inside that range, so it is empty because of the fade and not because the grid has
    // ended.
    auto grid = createGridMesh(device, 0.08f, -50.0f, 50.0f, 1.0f);
    DrawCommand command(grid->geometry());
    command.frameBuffer = frameBuffer;
    command.shader = shader.deviceHandle();
    // Without blending the shader's own alpha lands in the texture and crossing lines do not add
    // up. The frame buffer has just a colour attachment, so there is no depth to test against.
    command.renderState.blend = 0;
    command.renderState.depthTest = 0;
    command.renderState.cull = 0;
    device.setViewport(0, 0, frameWidth, frameHeight);
    device.draw(command);

    auto pixels = gl.readTexture(target, frameWidth, frameHeight);
    // Written before the checks, so that the picture exists also when one of them fails.
    auto path = (std::filesystem::temp_directory_path() / "emberlume-grid.png").string();
    emberlume::test::writeRgbaPng(path, frameWidth, frameHeight, pixels);
    std::cout << "frame written to " << path << "\n";

    struct Row {
        std::string name;
        glm::dvec3 point;
        int minimumAlpha, maximumAlpha;
    };
    // Premultiplied white at most half opaque: alpha 0.5 is 128 of 255.
    const std::vector<Row> rows{
        {"line crossing near the camera", {0.0, 0.0, 1.0}, 100, 128},
        {"line near the camera", {1.0, 0.0, 1.5}, 90, 128},
        {"between lines", {0.5, 0.0, 1.5}, 0, 0},
        {"lines 25 units away have faded out", {0.0, 0.0, -22.0}, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        glm::ivec2 at = project(camera, row.point);
        // Far off the frame peakAlpha would visit no pixel and return 0, which the rows expecting
        // 0 would take for success.
        ASSERT_TRUE(at.x >= 0 && at.x < frameWidth && at.y >= 0 && at.y < frameHeight) << at.x << ", " << at.y;
        int alpha = peakAlpha(pixels, at);
        EXPECT_GE(alpha, row.minimumAlpha);
        EXPECT_LE(alpha, row.maximumAlpha);
    }
    // ASSERT stops at the first mismatch instead of reporting up to 24576 pixels.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // White premultiplied: every channel equals alpha.
        ASSERT_EQ(pixels[i], pixels[i + 3]) << "pixel " << i / 4;
    }
}
