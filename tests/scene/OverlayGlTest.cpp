/*
 * Draws a motion path with the editor's overlay and checks the rendered result by reading single
 * pixels back. The asset is filled first, then handed to the screenshot helper, whose window
 * supplies the overlay; the overlay is enabled and reset to the path before a frame is run.
 * Expected positions come from the same world-to-screen mapping the helper offers, so the checks
 * hold no fixed coordinates.
 */
#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/scene/OverlayScreenshot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/property/EffectObjectId.h"
#include "editor/ui/scene/MotionPathDrawOverlay.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::ui {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// The pixel in a small square around the point that is closest to the colour: thin lines are
// smoothed over neighbouring pixels.
Pixel closestAround(const test::OverlayScreenshot& shot, ImVec2 at, Pixel color, int reach = 2) {
    Pixel best{};
    // Larger than the greatest possible distance, 3 * 255 = 765, so the first pixel scanned
    // replaces the zeroed start value.
    int bestDistance = 1 << 30;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            Pixel p = shot.pixel(ImVec2(at.x + static_cast<float>(dx), at.y + static_cast<float>(dy)));
            int distance = 0;
            // Sums the red, green and blue differences; alpha is left out, here and in
            // expectColor.
            for (int c = 0; c < 3; ++c) {
                distance += std::abs(static_cast<int>(p[c]) - static_cast<int>(color[c]));
            }
            if (distance < bestDistance) {
                bestDistance = distance;
                best = p;
            }
        }
    }
    return best;
}

void expectColor(Pixel actual, Pixel expected, int tolerance) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
    }
}

constexpr Pixel white{255, 255, 255, 255};

// Spreads the values evenly over times 0 to 1: three values land at 0, 0.5 and 1. The lower bound
// of 1 on the divisor puts a single value at time 0 instead of dividing zero by zero.
emberlume::Curve<glm::dvec3> curveThrough(const std::vector<glm::dvec3>& values) {
    emberlume::Curve<glm::dvec3> curve;
    for (std::size_t i = 0; i < values.size(); ++i) {
        curve.addPoint(static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(values.size() - 1, 1)),
                       values[i]);
    }
    return curve;
}

TEST(MotionPathDrawOverlayGlTest, TheStrokeShowsItsPointsAndLinesAndTheHintTopLeft) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(false);
    auto& type = asset.effect().particleTypes().add();
    const std::vector<glm::dvec3> values = {glm::dvec3(-0.4, -0.2, 0.0), glm::dvec3(0.0, 0.3, 0.0),
                                            glm::dvec3(0.4, -0.1, 0.0)};
    type.motionPath().keyframes(curveThrough(values));
    test::OverlayScreenshot shot(asset);
    auto& drawing = *shot.window.overlay<MotionPathDrawOverlay>();
    drawing.enable(true);
    // The path is looked up by the type's id in the screenshot's project, so the overlay works on
    // the project's asset and not on the local one.
    drawing.reset(property::EffectObjectId(type.id(), property::EffectObjectType::particleType),
                  shot.project.effectAsset().effect().particleTypes().at(type.id()).motionPath());
    shot.frame();
    shot.save("motion-path-drawing-2d");

    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        ImVec2 s = shot.screen(values[i]);
        // The circle of radius 8 around every point, left of it where no line runs.
        expectColor(closestAround(shot, ImVec2(s.x - MotionPathDrawOverlay::motionPathPointRadius, s.y), white), white,
                    40);
    }
    ImVec2 a = shot.screen(values[0]);
    ImVec2 b = shot.screen(values[1]);
    expectColor(closestAround(shot, ImVec2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f), white), white, 40);
    // Halfway between the first and the last point nothing is drawn.
    ImVec2 c = shot.screen(values[2]);
    // Read directly, without the search of closestAround, which would pick out a bright neighbour
    // and defeat a check for emptiness.
    Pixel empty = shot.pixel(ImVec2((a.x + c.x) * 0.5f, (a.y + c.y) * 0.5f + 20.0f));
    // The bound is on the sum: below 600, where white gives 765.
    EXPECT_LT(empty[0] + empty[1] + empty[2], 3 * 200);
    // The hint's box is opaque in the window's background colour, left of its text.
    ImVec2 corner = shot.window.imagePanel().imagePosition();
    ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    float spacing = ImGui::GetStyle().ItemSpacing.x;
    Pixel box = shot.pixel(ImVec2(corner.x + 0.75f * spacing, corner.y + spacing + 0.5f * ImGui::GetTextLineHeight()));
    // The casts truncate, so 0.5 becomes 127 and not 128; the tolerance of 3 absorbs such rounding
    // differences.
    expectColor(box, Pixel{static_cast<std::uint8_t>(background.x * 255.0f), static_cast<std::uint8_t>(background.y * 255.0f),
                           static_cast<std::uint8_t>(background.z * 255.0f), 255},
                3);
}

}
}
