#include <gtest/gtest.h>

#include "tests/editor/ui/scene/SceneScreenshot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "editor/assets/EffectAssetImport.h"
#include "editor/project/EffectProjectFactory.h"
#include "editor/rendering/Camera.h"
#include "editor/ui/scene/SceneWindow.h"
#include "engine/engine/ParticleCollection.h"

// Every shipped preset as a new user first meets it: a new project from each effect preset, and
// each emitter preset added to the default project, playing in the editor at its default
// layout. After one and after three seconds the effect must be plainly there (a good share of
// the scene window differs clearly from the same scene with its particle types hidden), and
// every particle must lie inside the frame, in the part of it that the scene window shows.
namespace lumeditor::ui {
namespace {

using test::SceneScreenshot;

constexpr int presetScreenWidth = 1280;
constexpr int presetScreenHeight = 720;
constexpr std::uint32_t presetFrameSide = 1024;
// A pixel differs clearly when its channels together moved by more than this.
constexpr int clearDifference = 60;
// The share of the scene window's pixels that must differ clearly: a few dozen pixels of a
// scattered effect stay far below it.
constexpr double plainlyVisibleShare = 0.015;

std::filesystem::path shipped(const std::string& relative) {
    return std::filesystem::path(EMBERLUME_SHIPPED_DATA_DIR) / relative;
}

struct Case {
    std::string name;
    std::function<std::unique_ptr<project::EffectProject>()> make;
    // The particle types of the project before the preset came: the default project's own
    // particles, which start where an emitter preset's do, stay hidden in both pictures.
    std::size_t ownTypes = 0;
};

project::EffectProjectFactory factory() {
    project::EffectProjectFactory result;
    result.applicationDirectory(EMBERLUME_SHIPPED_DATA_DIR);
    return result;
}

// The renderers skip invisible types while the simulation runs them all the same, so the same
// moment can be drawn with and without the preset's particles.
void hideParticleTypes(project::EffectProject& project, std::size_t from, bool hidden,
                       std::size_t to = std::numeric_limits<std::size_t>::max()) {
    auto& types = project.effectAsset().effect().particleTypes();
    for (std::uint32_t i = static_cast<std::uint32_t>(from); i < types.count() && i < to; ++i) {
        types.atIndex(i).visible(!hidden);
    }
}

// The presets of a folder offered for one dimension: a "2D" or "3D" in the name offers the file
// for that dimension only.
std::vector<std::filesystem::path> presetsFor(const std::string& folder, bool is3d) {
    std::vector<std::filesystem::path> files;
    for (const auto& category : std::filesystem::directory_iterator(shipped(folder))) {
        for (const auto& file : std::filesystem::directory_iterator(category.path())) {
            std::string stem = file.path().stem().string();
            bool tagged2d = stem.find("2D") != std::string::npos;
            bool tagged3d = stem.find("3D") != std::string::npos;
            if (is3d ? (tagged3d || !tagged2d) : (tagged2d || !tagged3d)) {
                files.push_back(file.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<Case> cases() {
    std::vector<Case> result;
    for (bool is3d : {false, true}) {
        const std::string dimension = is3d ? "3d" : "2d";
        // A new project from an effect preset, as File > New effect makes it.
        for (const auto& path : presetsFor("effects", is3d)) {
            result.push_back({"effect-" + path.stem().string() + "-" + dimension, [path, is3d]() {
                                  auto project = std::make_unique<project::EffectProject>(
                                      factory().createEmptyProject(presetFrameSide, presetFrameSide, is3d));
                                  project::EffectProject::IdMap nodes;
                                  project::EffectProject::IdMap types;
                                  project->merge(assets::loadEffectAssetLoggingWarnings(path), true, nodes, types);
                                  return project;
                              }});
        }
        // An emitter preset added to the default project, beside the default emitter.
        for (const auto& path : presetsFor("emitters", is3d)) {
            result.push_back({"emitter-" + path.stem().string() + "-" + dimension, [path, is3d]() {
                                  auto project = std::make_unique<project::EffectProject>(
                                      factory().createDefaultProject(presetFrameSide, presetFrameSide, is3d));
                                  assets::CachedAssetLoader<emberlume::EffectAsset> loader{
                                      [](const std::filesystem::path& file) {
                                          return assets::loadEffectAssetLoggingWarnings(file);
                                      }};
                                  project->addParticleEmitter(emberlume::id_t(), path, false, loader);
                                  return project;
                              },
                              factory().createDefaultProject(presetFrameSide, presetFrameSide, is3d)
                                  .effectAsset()
                                  .effect()
                                  .particleTypes()
                                  .count()});
        }
    }
    return result;
}

// The share of the scene window's pixels that differ clearly between two screens.
double changedShare(const SceneScreenshot& with, const lumeditor::test::FramePixels& without) {
    ImRect region = with.imageRegion();
    std::size_t changed = 0;
    std::size_t all = 0;
    for (int y = static_cast<int>(region.Min.y); y < static_cast<int>(region.Max.y); ++y) {
        for (int x = static_cast<int>(region.Min.x); x < static_cast<int>(region.Max.x); ++x) {
            test::Rgba a = with.at(x, y);
            test::Rgba b = SceneScreenshot::pixelOf(without, x, y);
            int difference = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            changed += difference > clearDifference ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(changed) / static_cast<double>(all);
}

// The preset's particles whose centre lies outside the frame or outside the part of it that the
// scene window shows (the square frame is cut to the window's shape).
std::size_t particlesOutside(const SceneScreenshot& screen, std::size_t ownTypes, std::size_t& total) {
    ImRect region = screen.imageRegion();
    double w = region.GetWidth();
    double h = region.GetHeight();
    double shownX = w > h ? 1.0 : w / h;
    double shownY = w > h ? h / w : 1.0;
    const emberlume::Effect& effect = screen.asset().effect();
    rendering::Camera camera(screen.asset().cameraSettings(), 1.0, effect.is3d());
    glm::dmat4 viewProjection = camera.projectionMatrix() * camera.viewMatrix();
    std::size_t outside = 0;
    total = 0;
    for (const auto& id : effect.particleRuntimeIds()) {
        if (effect.particleTypes().indexOf(id.particleTypeId) < ownTypes) {
            continue;
        }
        const emberlume::ParticleCollection* particles = screen.engine().particles(id.emitterId, id.particleTypeId);
        if (particles == nullptr) {
            continue;
        }
        auto read = particles->readPtr(0);
        for (std::uint32_t i = 0; i < particles->count(); ++i) {
            glm::dvec4 clip = viewProjection * glm::dvec4(read.globalPosition[i], 1.0);
            glm::dvec2 ndc = glm::dvec2(clip) / clip.w;
            bool inside = clip.w > 0.0 && std::abs(ndc.x) <= shownX && std::abs(ndc.y) <= shownY;
            outside += inside ? 0 : 1;
            ++total;
        }
    }
    return outside;
}

TEST(ShippedPresetsGlTest, EveryPresetIsPlainlyVisibleInsideTheFrameFromTheFirstSecond) {
    const std::vector<Case> all = cases();
    ASSERT_GE(all.size(), 12u);
    for (const Case& row : all) {
        SCOPED_TRACE(row.name);
        SceneScreenshot::prepareProcess();
        SceneScreenshot screen(row.make(), presetScreenWidth, presetScreenHeight);
        hideParticleTypes(*screen.project, 0, true, row.ownTypes);
        double played = 0.0;
        for (double until : {1.0, 3.0}) {
            SCOPED_TRACE(until);
            screen.play(until - played);
            played = until;
            hideParticleTypes(*screen.project, row.ownTypes, true);
            screen.draw();
            screen.draw();
            const lumeditor::test::FramePixels withoutParticles = screen.pixels();
            hideParticleTypes(*screen.project, row.ownTypes, false);
            screen.draw();
            screen.draw();
            screen.save("preset-frames", row.name + "-" + std::to_string(static_cast<int>(until)) + "s");
            double share = changedShare(screen, withoutParticles);
            EXPECT_GT(share, plainlyVisibleShare) << "share of the scene window changed: " << share;
            std::size_t total = 0;
            std::size_t outside = particlesOutside(screen, row.ownTypes, total);
            EXPECT_GT(total, 0u);
            EXPECT_EQ(outside, 0u) << outside << " of " << total << " particles outside the shown frame";
            std::printf("%s at %.0f s: %.4f of the scene window changed, %zu of %zu particles outside\n",
                        row.name.c_str(), until, share, outside, total);
        }
    }
}

}
}
