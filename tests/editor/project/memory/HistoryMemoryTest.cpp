#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/editor/project/memory/LiveHeapBytes.h"
#include "editor/assets/EffectAssetImport.h"
#include "editor/project/EffectProject.h"
#include "editor/project/EffectProjectFactory.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TestDataFiles.h"
#include "engine/effect/AccelerationField.h"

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

constexpr std::size_t meshVertices = 100000;
constexpr std::uint32_t vectorFieldSide = 64;
constexpr std::int32_t accelerationSide = 100;
constexpr long long largePayloadHistoryLimit = 150 * mebibyte;

// One particle type beside a mesh of 100,000 vertices, a 64^3 vector field and an
// acceleration field of the largest grid: together some 42 MB that no particle edit touches.
emberlume::EffectAsset assetWithLargePayloads() {
    emberlume::EffectAsset asset = assetWithOneParticleType(false);
    auto& resources = asset.effect().resources();
    emberlume::MeshResource mesh("large");
    for (std::size_t i = 0; i < meshVertices; ++i) {
        const float x = static_cast<float>(i);
        mesh.positions().emplace_back(x, 0.0f, 1.0f);
        mesh.normals().emplace_back(0.0f, 0.0f, 1.0f);
        mesh.textureCoords().emplace_back(x, 0.5f);
        mesh.faces().push_back(static_cast<std::uint32_t>(i));
    }
    resources.meshes()["large.obj1"] = std::move(mesh);
    emberlume::Grid3d<glm::dvec3> cells(vectorFieldSide, vectorFieldSide, vectorFieldSide);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells.cells()[i] = glm::dvec3(static_cast<double>(i), 1.0, 2.0);
    }
    resources.vectorFields()["wind.fga1"] = emberlume::VectorFieldResource("wind", cells);
    auto& field = asset.effect().sceneGraph().add<emberlume::AccelerationField>(emberlume::id_t());
    field.accelerationGrid(accelerationSide, accelerationSide, accelerationSide);
    return asset;
}

const emberlume::AccelerationField& onlyAccelerationField(const emberlume::EffectAsset& asset) {
    for (const auto& node : asset.effect().sceneGraph()) {
        if (const auto* field = dynamic_cast<const emberlume::AccelerationField*>(node.get())) {
            return *field;
        }
    }
    throw std::logic_error("no acceleration field");
}

// Whether the snapshot holds the very arrays of the live asset rather than copies of them.
::testing::AssertionResult sharesLargePayloads(const emberlume::EffectAsset& snapshot,
                                               const emberlume::EffectAsset& live) {
    const auto& resources = snapshot.effect().resources();
    const auto& liveResources = live.effect().resources();
    if (!resources.meshes().at("large.obj1").sharesData(liveResources.meshes().at("large.obj1"))) {
        return ::testing::AssertionFailure() << "the mesh arrays were copied";
    }
    if (!resources.vectorFields().at("wind.fga1").field().sharesCells(liveResources.vectorFields().at("wind.fga1").field())) {
        return ::testing::AssertionFailure() << "the vector field cells were copied";
    }
    if (!onlyAccelerationField(snapshot).sharesGrids(onlyAccelerationField(live))) {
        return ::testing::AssertionFailure() << "the acceleration grids were copied";
    }
    return ::testing::AssertionSuccess();
}

TEST(HistoryMemoryTest, FiveHundredEditsShareTheMeshVectorFieldAndAccelerationGrid) {
    EffectProject project(assetWithLargePayloads());
    // Checked after one edit, before 500 copies of 42 MB could fill the machine's memory.
    project.modifyParticleTypeProperty("action_set", emberlume::id_t(0), static_cast<property::EffectPropertyId>(45), {},
                                       [](emberlume::ParticleType& type) {
                                           type.lifespan() = emberlume::AnimatedProperty<double>(0.5);
                                       });
    ASSERT_TRUE(sharesLargePayloads(project.effectCommandStack().undoCommands().front().asset, project.effectAsset()));

    long long growth = historyGrowth(project);
    std::cout << edits << " edits beside large payloads add " << growth << " bytes (" << growth / mebibyte
              << " MiB)\n";
    for (const auto& command : project.effectCommandStack().undoCommands()) {
        EXPECT_TRUE(sharesLargePayloads(command.asset, project.effectAsset()));
    }
    EXPECT_LE(growth, largePayloadHistoryLimit);
}

TEST(HistoryMemoryTest, EditingALargePayloadLeavesTheSnapshotsCopyAsItWas) {
    EffectProject project(assetWithLargePayloads());
    project.modifyEffect("action_set", "label_resource", {}, [](emberlume::Effect& effect) {
        auto& resources = effect.resources();
        resources.meshes().at("large.obj1").positions()[0].x = -1.0f;
        resources.vectorFields().at("wind.fga1").field().cell(0, 0, 0).x = -1.0;
    });
    const auto& before = project.effectCommandStack().undoCommands().front().asset.effect().resources();
    const auto& after = project.effectAsset().effect().resources();
    EXPECT_EQ(before.meshes().at("large.obj1").positions()[0].x, 0.0f);
    EXPECT_EQ(after.meshes().at("large.obj1").positions()[0].x, -1.0f);
    EXPECT_EQ(before.vectorFields().at("wind.fga1").field().cell(0, 0, 0).x, 0.0);
    EXPECT_EQ(after.vectorFields().at("wind.fga1").field().cell(0, 0, 0).x, -1.0);
    // What the edit left alone is still shared.
    EXPECT_TRUE(before.meshes().at("large.obj1").faces().data() == after.meshes().at("large.obj1").faces().data());
    project.undo();
    EXPECT_EQ(project.effectAsset().effect().resources().meshes().at("large.obj1").positions()[0].x, 0.0f);
    project.redo();
    EXPECT_EQ(project.effectAsset().effect().resources().vectorFields().at("wind.fga1").field().cell(0, 0, 0).x, -1.0);
}

}
}
