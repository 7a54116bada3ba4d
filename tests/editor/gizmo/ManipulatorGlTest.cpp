/*
 * Draws the manipulator's handles through OpenGL, reads the frame back and compares single pixels
 * with exact handle colours. The fixture's draw puts a manipulator with an identity matrix at the
 * world origin, which both cameras look at, so it lands in the middle of the window; at then picks
 * pixels out of the bytes that draw returns. Probe points are measured from the window centre in
 * multiples of handlePixels(), which is read once the manipulator has been drawn. Each draw also
 * leaves a PNG in gizmo-frames.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "editor/gizmo/Manipulator.h"
#include "editor/ui/Context.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/PngFile.h"

namespace lumeditor::gizmo {
namespace {

constexpr int width = 640;
constexpr int height = 480;

class ManipulatorGlTest : public ::testing::Test {
protected:
    // Draws one manipulator in the middle of the window and reads the frame back (bottom row
    // first, as OpenGL gives it).
    std::vector<std::uint8_t> draw(const glm::mat4& view, unsigned operations, const std::string& name) {
        const glm::mat4 projection = glm::perspective(glm::radians(60.0f), float(width) / height, 0.1f, 100.0f);
        glm::mat4 matrix(1.0f);
        for (int frame = 0; frame < 2; ++frame) {
            context.beginFrame();
            manipulator.beginFrame(ImGui::GetBackgroundDrawList(), Viewport{{0.0, 0.0}, {width, height}});
            manipulator.manipulate(1, view, projection, operations, Mode::world, matrix);
            context.endFrame();
        }
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::filesystem::create_directories("gizmo-frames");
        emberlume::test::writeRgbaPng("gizmo-frames/" + name + ".png", width, height, pixels);
        return pixels;
    }

    // The colour at a pixel given from the top left.
    static glm::ivec3 at(const std::vector<std::uint8_t>& pixels, glm::dvec2 pixel) {
        // The requested y counts down from the top while the rows start at the bottom, so it is
        // flipped: the centre (320, 240) is read from row 479 - 240 = 239, at byte (239 * 640 +
        // 320) * 4 = 613120.
        const std::size_t offset = (std::size_t(height - 1 - int(pixel.y)) * width + std::size_t(pixel.x)) * 4;
        return {pixels[offset], pixels[offset + 1], pixels[offset + 2]};
    }

    // Declared before context, which is built from its window and device; members are destroyed in
    // reverse, so it also outlives context.
    emberlume::test::GlTestContext gl{width, height};
    ui::Context context{*gl.window, *gl.device};
    Manipulator manipulator;
};

TEST_F(ManipulatorGlTest, HandlesAreDrawnInTheirAxisColoursAtAConstantSize) {
    const glm::mat4 front = glm::lookAt(glm::vec3(0.0f, 0.0f, 10.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::dvec2 centre(width / 2.0, height / 2.0);

    const std::vector<std::uint8_t> translation = draw(front, translateX | translateY | translateZ, "translation-front");
    const double arrow = manipulator.handlePixels();
    EXPECT_EQ(at(translation, centre + glm::dvec2(arrow * 0.5, 0.0)), glm::ivec3(220, 56, 56)) << "x arrow";
    // Pixel y grows downwards, so the negative offset is up the screen, where the world's y axis
    // points for this camera.
    EXPECT_EQ(at(translation, centre + glm::dvec2(0.0, -arrow * 0.5)), glm::ivec3(72, 200, 64)) << "y arrow";
    EXPECT_EQ(at(translation, centre + glm::dvec2(-arrow * 0.5, 0.0)), glm::ivec3(0, 0, 0)) << "nothing left of it";
    EXPECT_EQ(at(translation, centre + glm::dvec2(0.0, arrow * 0.5)), glm::ivec3(0, 0, 0))
        << "the z arrow points at the camera and is hidden";

    const std::vector<std::uint8_t> rotation = draw(front, rotateX | rotateY | rotateZ | rotateScreen, "rotation-front");
    EXPECT_EQ(at(rotation, centre + glm::dvec2(-arrow, 0.0)), glm::ivec3(64, 110, 235)) << "z ring";
    EXPECT_EQ(at(rotation, centre + glm::dvec2(0.0, arrow * 1.2)), glm::ivec3(230, 230, 230)) << "screen ring";
    // The x ring lies in the plane x = 0, which contains the camera. If it were drawn, it would be
    // a vertical line through the centre and would cover this pixel.
    EXPECT_EQ(at(rotation, centre + glm::dvec2(0.0, arrow * 0.5)), glm::ivec3(0, 0, 0))
        << "the x ring is seen edge-on and hidden";

    // From above and to the side all three axes show; the picture is for looking at.
    const glm::mat4 oblique = glm::lookAt(glm::vec3(6.0f, 5.0f, 8.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const std::vector<std::uint8_t> all =
        draw(oblique, translateX | translateY | translateZ | rotateX | rotateY | rotateZ | scaleX | scaleY | scaleZ,
             "all-oblique");
    // Counts only pixels with the exact z colour, so blended edge pixels add nothing.
    int blue = 0;
    for (std::size_t i = 0; i < all.size(); i += 4) {
        blue += all[i] == 64 && all[i + 1] == 110 && all[i + 2] == 235 ? 1 : 0;
    }
    EXPECT_GT(blue, 100) << "the z arrow and ring show from the side";
}

}
}
