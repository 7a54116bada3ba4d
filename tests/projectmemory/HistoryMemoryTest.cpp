#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "LiveHeapBytes.h"
#include "editor/assets/EffectAssetImport.h"
#include "editor/project/EffectProject.h"
#include "editor/project/EffectProjectFactory.h"
#include "support/EffectFileTestSupport.h"
#include "support/ManualClock.h"
#include "support/TestDataFiles.h"

namespace lumeditor::project {
namespace {

constexpr std::uint32_t imageSide = 4096;
constexpr long long imageBytes = 4LL * imageSide * imageSide;
constexpr int edits = 500;
constexpr long long mebibyte = 1024LL * 1024LL;
// What 500 snapshots of the fuller test effect (five particle types, five nodes) may hold at most,
// and one of them: a quarter of the 1.17 MiB that a copy took when every property held its
// own graph and every curve its own sample table.
constexpr long long fullerEffectHistoryLimit = 150 * mebibyte;
constexpr long long fullerEffectSnapshotLimit = 117 * mebibyte / 100 / 4;

emberlume::EffectAsset assetWithOneParticleType(bool withImage) {
    emberlume::EffectAsset asset;
    asset.effect().particleTypes().add().name("Particle");
    if (withImage) {
        asset.effect().resources().images()["large.png1"] =
            emberlume::ImageResource("large", imageSide, imageSide, 4, emberlume::ColorSpace::srgb);
    }
    return asset;
}

// Live heap bytes that 500 recorded lifespan edits add to a project.
long long historyGrowth(EffectProject& project) {
    emberlume::test::ManualClock clock;
    project.commandClock(clock);
    long long before = emberlume::test::liveHeapBytes();
    for (int edit = 0; edit < edits; ++edit) {
        clock.advance(2.0);
        project.modifyParticleTypeProperty("action_set", emberlume::id_t(0), static_cast<property::EffectPropertyId>(45),
                                           {}, [edit](emberlume::ParticleType& type) {
                                               type.lifespan() = emberlume::AnimatedProperty<double>(1.0 + edit);
                                           });
    }
    return emberlume::test::liveHeapBytes() - before;
}

// Live heap bytes of one snapshot of the asset, as the history takes it.
long long snapshotBytes(const emberlume::EffectAsset& asset) {
    long long before = emberlume::test::liveHeapBytes();
    auto snapshot = std::make_unique<emberlume::EffectAsset>(asset);
    return emberlume::test::liveHeapBytes() - before;
}

TEST(HistoryMemoryTest, FiveHundredEditsAddLessThanOneCopyOfALargeImage) {
    long long withoutImage = snapshotBytes(assetWithOneParticleType(false));
    EffectProject project(assetWithOneParticleType(true));
    long long growth = historyGrowth(project);

    ASSERT_EQ(project.effectCommandStack().undoCommands().size(), static_cast<std::size_t>(edits));
    const auto& live = project.effectAsset().effect().resources().images().at("large.png1");
    for (const auto& command : project.effectCommandStack().undoCommands()) {
        EXPECT_TRUE(command.asset.effect().resources().images().at("large.png1").sharesPixels(live));
    }
    // What the history holds beyond 500 snapshots of the asset without its image: the image
    // must cost it less than one copy of its pixels.
    long long imageShare = growth - edits * withoutImage;
    std::cout << edits << " edits add " << growth << " bytes; a snapshot without the " << imageBytes
              << "-byte image takes " << withoutImage << " bytes; the image adds " << imageShare << " bytes\n";
    EXPECT_LT(imageShare, imageBytes);
}

// The fuller test effect opened as the editor opens a file: read, then made a project with
// the default resources of the shipped data folder.
EffectProject openedFullerEffect() {
    test::loadEffectCatalogues();
    std::vector<std::string> warnings;
    auto asset = assets::loadEffectAsset(emberlume::test::testDataPath("valid/particles_resources_3d.emfx"), warnings);
    EffectProjectFactory factory;
    factory.applicationDirectory(EMBERLUME_SHIPPED_DATA_DIR);
    return factory.createProjectFromEffectAsset(asset);
}

TEST(HistoryMemoryTest, FiveHundredParticlePropertyEditsOfTheFullerEffectStayWithinTheirLimit) {
    EffectProject project = openedFullerEffect();
    long long snapshot = snapshotBytes(project.effectAsset());
    long long growth = historyGrowth(project);

    ASSERT_EQ(project.effectCommandStack().undoCommands().size(), static_cast<std::size_t>(edits));
    std::cout << edits << " edits of the fuller effect add " << growth << " bytes (" << growth / mebibyte
              << " MiB); one snapshot takes " << snapshot << " bytes\n";
    EXPECT_GT(growth, 0);
    EXPECT_LE(snapshot, fullerEffectSnapshotLimit);
    EXPECT_LE(growth, fullerEffectHistoryLimit);
    // Each recorded edit holds a snapshot that takes the same as a fresh copy, give or take the
    // edited property: the history must not hold more than the snapshots themselves.
    EXPECT_LE(growth, edits * snapshot + edits * 4096LL);
}

TEST(HistoryMemoryTest, UndoAndRedoOfAnImageEditKeepEachStateOfTheImage) {
    EffectProject project(assetWithOneParticleType(true));
    project.modifyEffect("action_set", "label_resource", {}, [](emberlume::Effect& effect) {
        effect.resources().images().at("large.png1").data()[0] = 200;
    });
    const auto& images = project.effectAsset().effect().resources().images();
    EXPECT_EQ(images.at("large.png1").data()[0], 200);
    EXPECT_EQ(project.effectCommandStack().undoCommands().front().asset.effect().resources().images().at("large.png1").data()[0], 0);
    project.undo();
    EXPECT_EQ(project.effectAsset().effect().resources().images().at("large.png1").data()[0], 0);
    project.redo();
    EXPECT_EQ(project.effectAsset().effect().resources().images().at("large.png1").data()[0], 200);
}

}
}
