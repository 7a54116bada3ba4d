#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/support/GlTestContext.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/app/Application.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/project/EffectProjectFactory.h"
#include "editor/project/SceneRuntime.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/rendering/HDREffectRenderingPipeline.h"
#include "editor/ui/UserInterface.h"
#include "editor/ui/scene/DrawDomain.h"
#include "editor/ui/scene/SceneWindow.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/engine/ParticleCollection.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/computegraph/ComputeGraph.h"
#include "tests/editor/ui/scene/SceneScreenshot.h"
#include "tests/support/ShaderLanguageFixture.h"
#include "tests/support/ManualClock.h"

namespace lumeditor::ui {
namespace {

using test::Rgba;

constexpr int screenWidth = 800;
constexpr int screenHeight = 600;

// The editor's whole interface with the default project of one dimension playing in it, as
// the program shows it after "New".
class DefaultProjectScreenshot : public test::SceneScreenshot {
public:
    DefaultProjectScreenshot(bool is3d, std::uint32_t frameWidth, std::uint32_t frameHeight)
        : SceneScreenshot([=] { return defaultProject(is3d, frameWidth, frameHeight); }, screenWidth, screenHeight) {}

    void save(const std::string& name) const { SceneScreenshot::save("scene-frames", name); }

private:
    static std::unique_ptr<project::EffectProject> defaultProject(bool is3d, std::uint32_t frameWidth,
                                                                  std::uint32_t frameHeight) {
        prepareProcess();
        project::EffectProjectFactory factory;
        factory.applicationDirectory(EMBERLUME_SHIPPED_DATA_DIR);
        return std::make_unique<project::EffectProject>(factory.createDefaultProject(frameWidth, frameHeight, is3d));
    }
};

// Where the overlays' camera puts the particles of the default emitter, as the scene window
// frames them: the square frame centred on the image region.
std::vector<ImVec2> particleScreenPoints(const DefaultProjectScreenshot& screen) {
    ImRect region = screen.imageRegion();
    SceneWindow::SceneCrop crop = SceneWindow::sceneCrop(region.GetSize());
    rendering::Camera camera(screen.asset().cameraSettings(), 1.0, screen.asset().effect().is3d());
    DrawDomain domain(nullptr, ImVec2(region.Min.x + crop.offset.x, region.Min.y + crop.offset.y),
                      ImVec2(crop.side, crop.side), camera.viewMatrix(), camera.projectionMatrix());
    const auto& emitter =
        dynamic_cast<const emberlume::ParticleEmitter&>(screen.asset().effect().sceneGraph().at(emberlume::id_t(1)));
    const emberlume::ParticleCollection* particles =
        screen.engine().particles(emitter.id(), emitter.particleTypes().at(0));
    std::vector<ImVec2> points;
    if (particles == nullptr) {
        return points;
    }
    auto read = particles->readPtr(0);
    for (std::uint32_t i = 0; i < particles->count(); ++i) {
        ImVec2 point = domain.worldToScreen(read.position[i]);
        // Away from the region's edges, so the shifted comparison point stays inside too.
        if (point.x > region.Min.x + 4 && point.x < region.Max.x - 130 && point.y > region.Min.y + 4 &&
            point.y < region.Max.y - 4) {
            points.push_back(point);
        }
    }
    return points;
}

double meanBrightness(const DefaultProjectScreenshot& screen, const std::vector<ImVec2>& points, float shiftX) {
    double sum = 0.0;
    for (ImVec2 point : points) {
        sum += screen.at(static_cast<int>(point.x + shiftX), static_cast<int>(point.y)).brightness();
    }
    return points.empty() ? 0.0 : sum / static_cast<double>(points.size());
}

// How much brighter the brightest of the three rows around y is in one picture than in another.
int rowGain(const DefaultProjectScreenshot& with, const lumeditor::test::FramePixels& without, int x, float y) {
    int gain = -1000;
    for (int dy = -1; dy <= 1; ++dy) {
        int row = static_cast<int>(y) + dy;
        gain = std::max(gain, with.at(x, row).brightness() - test::SceneScreenshot::pixelOf(without, x, row).brightness());
    }
    return gain;
}

TEST(SceneWindowGlTest, TheDefaultProjectsPlayWhereTheCameraPutsThemInsideTheFrameBorder) {
    for (bool is3d : {false, true}) {
        SCOPED_TRACE(is3d ? "3D" : "2D");
        // The same scene with a square preview (the same square scene texture) for comparison:
        // a frame border shows nowhere on it. One interface context exists at a time.
        lumeditor::test::FramePixels square;
        {
            DefaultProjectScreenshot squareScreen(is3d, 512, 512);
            squareScreen.play(1.0);
            squareScreen.draw();
            squareScreen.draw();
            square = squareScreen.pixels();
        }
        DefaultProjectScreenshot screen(is3d, 512, 288);
        screen.play(1.0);
        screen.draw();
        screen.draw();
        screen.save(is3d ? "default-3d" : "default-2d");
        ImRect region = screen.imageRegion();
        ASSERT_GT(region.GetWidth(), 100.0f);
        // The layout's scene area is taller than wide: the square frame is cut at the sides.
        ASSERT_GT(region.GetHeight(), region.GetWidth());

        std::vector<ImVec2> points = particleScreenPoints(screen);
        ASSERT_GT(points.size(), 20u);
        double onParticles = meanBrightness(screen, points, 0.0f);
        double aside = meanBrightness(screen, points, 120.0f);
        EXPECT_GT(onParticles, aside + 150.0) << onParticles << " on the particles, " << aside << " beside them";

        // A 16:9 preview: a full-width band of 288/512 of the region's height, centred, and
        // nothing else: the picture differs from the square preview's on the band's lines only.
        float a = 512.0f / 288.0f;
        float top = region.Min.y + (0.5f - 0.5f / a) * region.GetHeight();
        float bottom = region.Min.y + (0.5f + 0.5f / a) * region.GetHeight();
        for (int x : {static_cast<int>(region.Min.x) + 6, static_cast<int>(region.Max.x) - 20}) {
            SCOPED_TRACE(x);
            EXPECT_GT(rowGain(screen, square, x, top), 60);
            EXPECT_GT(rowGain(screen, square, x, bottom), 60);
            EXPECT_LT(std::abs(rowGain(screen, square, x, top + 6.0f)), 10);
            EXPECT_LT(std::abs(rowGain(screen, square, x, bottom - 6.0f)), 10);
        }
    }
}

}
}
