#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/assets/EffectAssetImport.h"
#include "editor/ui/Context.h"
#include "editor/ui/EffectPreviewTooltip.h"
#include "tests/editor/ui/GlInterfaceScene.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor::ui {
namespace {

// The tooltip on a manual wall clock, shown as the new-project dialog shows it: once per frame
// while a preset is hovered.
class EffectPreviewTooltipGlTest : public ::testing::Test {
protected:
    EffectPreviewTooltipGlTest()
        : tooltip(std::make_unique<EffectPreviewTooltip>(*scene.gl.device, *scene.resources, scene.effects, clock)) {}

    void show(const std::filesystem::path& path) {
        scene.ui.frame([&] { tooltip->display(path); });
    }

    double simulatedTime() const { return tooltip->engine()->runtimeContext().time(); }

    static std::filesystem::path preset(const std::string& name) { return test::GlInterfaceScene::shippedData() / name; }

    emberlume::test::ManualClock clock;
    test::GlInterfaceScene scene;
    std::unique_ptr<EffectPreviewTooltip> tooltip;
};

TEST_F(EffectPreviewTooltipGlTest, AHoveredPresetLoopsEveryFourSimulatedSeconds) {
    const auto campfire = preset("effects/Fire/Campfire2D.emfx");
    show(campfire);
    ASSERT_NE(tooltip->engine(), nullptr);
    EXPECT_EQ(simulatedTime(), 0.0);
    double previous = 0.0;
    bool restarted = false;
    for (int frame = 0; frame < 50; ++frame) {
        clock.advance(0.1);
        show(campfire);
        double time = simulatedTime();
        EXPECT_LE(time, EffectPreviewTooltip::loopTime + 1e-9);
        restarted |= time < previous;
        previous = time;
    }
    EXPECT_TRUE(restarted);
}

TEST_F(EffectPreviewTooltipGlTest, ReturningToAPresetStartsItAgainAndAPauseCatchesUpAtMostOneSecond) {
    const auto campfire = preset("effects/Fire/Campfire2D.emfx");
    const auto smoke = preset("effects/Smoke/Smoke2D.emfx");
    show(campfire);
    for (int frame = 0; frame < 10; ++frame) {
        clock.advance(0.1);
        show(campfire);
    }
    EXPECT_NEAR(simulatedTime(), 1.0, 0.021);
    show(smoke);
    EXPECT_EQ(simulatedTime(), 0.0);
    clock.advance(0.5);
    show(smoke);
    show(campfire);
    EXPECT_EQ(simulatedTime(), 0.0);
    // Both files were read once: the cache serves the return.
    EXPECT_EQ(scene.filesRead, 2);

    clock.advance(0.3);
    show(campfire);
    double before = simulatedTime();
    clock.advance(10.0);
    show(campfire);
    double caughtUp = simulatedTime() - before;
    EXPECT_LE(caughtUp, EffectPreviewTooltip::maxCatchUpTime + 1e-9);
    EXPECT_GE(caughtUp, EffectPreviewTooltip::maxCatchUpTime - 2.0 * EffectPreviewTooltip::stepTime);
}

TEST_F(EffectPreviewTooltipGlTest, AboveFiftyFramesASecondOnlyFramesWithAStepAdvance) {
    const auto campfire = preset("effects/Fire/Campfire2D.emfx");
    show(campfire);
    std::vector<double> times;
    for (int frame = 0; frame < 12; ++frame) {
        // 200 frames a second: a step of 0.02 s every fourth frame.
        clock.advanceMicroseconds(5000);
        show(campfire);
        times.push_back(simulatedTime());
    }
    const auto distinct = static_cast<std::size_t>(std::unique(times.begin(), times.end()) - times.begin());
    EXPECT_GE(distinct, 2u);
    EXPECT_LE(distinct, 4u);
}

TEST_F(EffectPreviewTooltipGlTest, WithTheInterfaceFontOfSixteenPixelsTheSquareIs128Wide) {
    ASSERT_NE(loadDefaultFont(16.0f), nullptr);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    show(preset("effects/Smoke/Smoke2D.emfx"));
    ImGuiWindow* window = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size.x, 128.0f);
    EXPECT_EQ(window->Size.y, 128.0f);
}

TEST_F(EffectPreviewTooltipGlTest, BrokenAndMissingPresetsAreLoggedOnceAndShowBlack) {
    emberlume::test::ScratchFolder folder;
    const auto broken = folder.path() / "Broken.emfx";
    std::ofstream(broken) << "{ \"version\": ";
    const auto missing = folder.path() / "Missing.emfx";
    struct Case {
        const char* name;
        std::filesystem::path path;
    };
    const Case cases[] = {{"broken", broken}, {"missing", missing}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        emberlume::test::LogCapture log;
        int readsBefore = scene.filesRead;
        for (int frame = 0; frame < 20; ++frame) {
            clock.advance(0.05);
            show(row.path);
        }
        EXPECT_EQ(tooltip->engine(), nullptr);
        EXPECT_EQ(scene.filesRead, readsBefore + 1);
        std::size_t errors = 0;
        for (const std::string& line : log.lines()) {
            if (line.rfind("[error] Failed to load effect \"" + row.path.generic_string() + "\" for effect preview: ", 0) == 0) {
                ++errors;
            }
        }
        EXPECT_EQ(errors, 1u);
    }
    // An empty path releases the engine of a preset that played.
    show(preset("effects/Smoke/Smoke2D.emfx"));
    ASSERT_NE(tooltip->engine(), nullptr);
    show({});
    EXPECT_EQ(tooltip->engine(), nullptr);
}

TEST_F(EffectPreviewTooltipGlTest, ThePreviewIsDrawnUprightInASquareOfEightFontSizes) {
    const auto campfire = preset("effects/Fire/Campfire2D.emfx");
    auto frame = [&](const std::filesystem::path& path) {
        ImGui::GetIO().MousePos = ImVec2(100.0f, 100.0f);
        scene.ui.frame([&] { tooltip->display(path); });
        return scene.capture->capture();
    };
    frame(campfire);
    lumeditor::test::FramePixels pixels;
    for (int step = 0; step < 20; ++step) {
        clock.advance(0.1);
        pixels = frame(campfire);
    }
    ImGuiWindow* window = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(window, nullptr);
    const float side = 8.0f * ImGui::GetFontSize();
    EXPECT_EQ(window->Size.x, side);
    EXPECT_EQ(window->Size.y, side);
    pixels.writePng("ui-frames/effect-preview-tooltip.png");
    // Fire: somewhere in the square the picture is bright, and warm.
    int bright = 0;
    for (int y = static_cast<int>(window->Pos.y); y < static_cast<int>(window->Pos.y + side); ++y) {
        for (int x = static_cast<int>(window->Pos.x); x < static_cast<int>(window->Pos.x + side); ++x) {
            auto p = pixels.at(x, y);
            bright += (p[0] > 60 && p[0] >= p[2]) ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 20);

    lumeditor::test::FramePixels empty = frame({});
    empty.writePng("ui-frames/effect-preview-tooltip-empty.png");
    for (int y = static_cast<int>(window->Pos.y) + 2; y < static_cast<int>(window->Pos.y + side) - 2; y += 7) {
        for (int x = static_cast<int>(window->Pos.x) + 2; x < static_cast<int>(window->Pos.x + side) - 2; x += 7) {
            auto p = empty.at(x, y);
            ASSERT_EQ(p[0] + p[1] + p[2], 0) << x << "," << y;
        }
    }
}

// The share of the preview's square that must differ clearly (by more than 60 in its channels
// together) from the same preview without particles. The preview is about a hundred pixels a
// side and frames the effect as its camera does, so a small effect takes few of them: the
// comet's head covers a few dozen (0.26 %), the dark debris on the dark ground 1.4 %. A black
// or empty preview differs in none.
constexpr double visibleShare = 0.002;

// Every shipped preset, hovered for a second and a half: its tooltip shows the effect, part of
// the preview's square differing clearly from the same preview with the particle types hidden.
// A second tooltip plays the hidden copy in step: its engine runs the particles all the same,
// and the renderer skips the invisible types.
TEST_F(EffectPreviewTooltipGlTest, EveryShippedPresetIsVisibleInItsTooltip) {
    std::vector<std::filesystem::path> presets;
    for (const char* folder : {"effects", "emitters"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(preset(folder))) {
            if (entry.path().extension() == ".emfx") {
                presets.push_back(entry.path());
            }
        }
    }
    std::sort(presets.begin(), presets.end());
    ASSERT_GE(presets.size(), 10u);
    assets::CachedAssetLoader<emberlume::EffectAsset> hiddenTypes{[](const std::filesystem::path& path) {
        emberlume::EffectAsset asset = assets::loadEffectAssetLoggingWarnings(path);
        auto& types = asset.effect().particleTypes();
        for (std::uint32_t i = 0; i < types.count(); ++i) {
            types.atIndex(i).visible(false);
        }
        return asset;
    }};
    EffectPreviewTooltip withoutParticles(*scene.gl.device, *scene.resources, hiddenTypes, clock);
    auto frame = [&](EffectPreviewTooltip& shown, const std::filesystem::path& path) {
        ImGui::GetIO().MousePos = ImVec2(100.0f, 100.0f);
        scene.ui.frame([&] { shown.display(path); });
        return scene.capture->capture();
    };
    for (const auto& path : presets) {
        SCOPED_TRACE(path.filename().string());
        lumeditor::test::FramePixels pixels;
        lumeditor::test::FramePixels hidden;
        for (int step = 0; step < 16; ++step) {
            clock.advance(0.1);
            hidden = frame(withoutParticles, path);
            pixels = frame(*tooltip, path);
        }
        pixels.writePng("ui-frames/effect-preview-tooltip-" + path.stem().string() + ".png");
        ImGuiWindow* window = ImGui::FindWindowByName("##Tooltip_00");
        ASSERT_NE(window, nullptr);
        // The square the preview is drawn in, within the tooltip's border.
        const ImRect square = window->InnerClipRect;
        ASSERT_GT(square.GetArea(), 0.0f);
        std::size_t changed = 0;
        std::size_t all = 0;
        for (int y = static_cast<int>(square.Min.y); y < static_cast<int>(square.Max.y); ++y) {
            for (int x = static_cast<int>(square.Min.x); x < static_cast<int>(square.Max.x); ++x) {
                auto a = pixels.at(x, y);
                auto b = hidden.at(x, y);
                changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60 ? 1 : 0;
                ++all;
            }
        }
        const double share = static_cast<double>(changed) / static_cast<double>(all);
        EXPECT_GT(share, visibleShare) << changed << " of " << all << " pixels differ clearly";
        std::printf("%s: %.4f of the preview differs from it without particles\n", path.filename().string().c_str(),
                    share);
    }
}

}
}
