#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "editor/assets/EffectAssetExport.h"
#include "editor/assets/EffectAssetImport.h"
#include "editor/assets/EffectFileIo.h"
#include "editor/project/AccelerationGridCells.h"
#include "engine/asset/ImageEffectSettings.h"
#include "engine/common/SerializationException.h"
#include "engine/computegraph/ComputeGraph.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/Effect.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/MaterialInstance.h"
#include "engine/effect/MaterialResource.h"
#include "engine/effect/ParticleTypeCollection.h"
#include "engine/shadergraph/ShaderGraph.h"
#include "tests/support/AccelerationGridSizes.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/TestDataFiles.h"
#include "tests/support/UnprivilegedCheck.h"

namespace lumeditor::assets {
namespace {

using emberlume::EffectAsset;
using emberlume::VariantParameter;

template <typename Map>
std::set<std::string> idsOf(const Map& map) {
    std::set<std::string> ids;
    for (const auto& [id, resource] : map) {
        ids.insert(id);
    }
    return ids;
}

// Limits the size of files this process may write, and ignores the signal that crossing the
// limit raises, so that a write fails part-way as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

class EffectAssetExportTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        test::loadEffectCatalogues();
        resourceful = new EffectAsset(withSpareResources());
    }
    static void TearDownTestSuite() { delete resourceful; }

    // The file with every resource kind, plus resources that nothing uses: an image only an
    // older snapshot would name, a second mesh and vector field, and a material nobody uses
    // whose graph names an image of its own.
    static EffectAsset withSpareResources() {
        auto asset = emberlume::deserializeEffectAsset(
            emberlume::test::readTestDataFile("valid/particles_resources_3d.emfx"));
        auto& resources = asset.effect().resources();
        resources.images().emplace("undo_only", resources.image("ramp"));
        resources.images().emplace("material_only_image", resources.image("ramp"));
        resources.meshes().emplace("spare_mesh", resources.mesh("triangle_mesh"));
        resources.vectorFields().emplace("spare_field", resources.vectorField("swirl_field"));
        auto idle = resources.material("glow_material");
        idle.shaderGraph().nodeParameter(1, 0u, VariantParameter::Value::ImageResourceValue("material_only_image"));
        resources.materials().emplace("idle_material", idle);
        return asset;
    }

    static EffectAsset readBack(const std::filesystem::path& path) {
        std::vector<std::string> warnings;
        auto asset = loadEffectAsset(path, warnings);
        EXPECT_TRUE(warnings.empty());
        return asset;
    }

    static inline const EffectAsset* resourceful = nullptr;
};

TEST_F(EffectAssetExportTest, SavingLeavesOutUnusedResourcesButNotFromTheCallersAsset) {
    test::ScratchFolder folder;
    std::string before = test::textOf(*resourceful);
    writeEffectAsset(folder / "effect.emfx", *resourceful);
    EXPECT_EQ(test::textOf(*resourceful), before) << "the caller's asset keeps every resource";

    auto saved = readBack(folder / "effect.emfx");
    const auto& resources = saved.effect().resources();
    EXPECT_EQ(idsOf(resources.images()), (std::set<std::string>{"spark_texture", "ramp", "material_only_image"}));
    EXPECT_EQ(idsOf(resources.meshes()), (std::set<std::string>{"triangle_mesh"}));
    EXPECT_EQ(idsOf(resources.vectorFields()), (std::set<std::string>{"swirl_field"}));
    EXPECT_EQ(idsOf(resources.materials()), (std::set<std::string>{"glow_material", "idle_material"}));

    EffectAsset expected = *resourceful;
    auto& all = expected.effect().resources();
    all.images().erase("undo_only");
    all.images().erase("strip_raw");
    all.meshes().erase("spare_mesh");
    all.vectorFields().erase("spare_field");
    EXPECT_EQ(test::textOf(saved), test::textOf(expected)) << "the rest reads back unchanged";
    EXPECT_EQ(test::readFile(folder / "effect.emfx"), emberlume::serializeEffectAsset(expected, 4));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"effect.emfx"})) << "no temporary file stays behind";
}

TEST_F(EffectAssetExportTest, EffectExtensionIsAddedOnlyWhenTheNameHasNone) {
    struct Row {
        std::string given;
        std::string written;
    };
    const Row rows[] = {
        {"effect", "effect.emfx"},
        {"effect.json", "effect.json"},
        {"effect.emfx", "effect.emfx"},
        {"archive.v2", "archive.v2"},
        {"name.", "name."},
        {".hidden", ".hidden.emfx"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        test::ScratchFolder folder;
        writeEffectAsset(folder / row.given, EffectAsset());
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{row.written}));
        EXPECT_EQ(effectFileTarget(folder / row.given), folder / row.written);
    }
}

TEST_F(EffectAssetExportTest, FailedSavesLeaveThePreviousFileWhole) {
    EffectAsset badName;
    badName.effect().sceneGraph().add<emberlume::GroupNode>(emberlume::id_t()).name("bad \xff name");
    struct Row {
        std::string name;
        std::function<void(const std::filesystem::path&)> save;
        std::string message;
    };
    const Row rows[] = {
        {"write cut short", [&](const std::filesystem::path& path) {
             FileSizeLimit limit(64);
             writeEffectAsset(path, *resourceful);
         },
         "Failed to write file \""},
        {"text that cannot be written", [&](const std::filesystem::path& path) { writeEffectAsset(path, badName); },
         "invalid UTF-8"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::ScratchFolder folder;
        const std::string previous = "previous contents";
        test::writeFile(folder / "effect.emfx", previous);
        std::string message = test::errorMessageOf([&] { row.save(folder / "effect.emfx"); });
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        EXPECT_EQ(test::readFile(folder / "effect.emfx"), previous);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"effect.emfx"}));
    }
}

// The editor opens effect files of at most maxEffectFileSize bytes, yet saved longer texts
// (random acceleration grids pass it at about a quarter of their cell budget): such a file
// could never be opened again. A text at the limit goes on to the file, which a size limit of
// the process cuts short here so that no gigabyte is written.
TEST_F(EffectAssetExportTest, ATextLongerThanTheReaderAcceptsIsNotWritten) {
    test::ScratchFolder folder;
    const auto path = folder / "effect.emfx";
    const std::string previous = "previous contents";
    test::writeFile(path, previous);
    {
        const std::string tooLong(maxEffectFileSize + 1, ' ');
        EXPECT_EQ(test::errorMessageOf([&] { writeFileAtomically(path, tooLong); }),
                  "Failed to write file \"" + path.string() +
                      "\": 1073741825 bytes are more than the limit of 1073741824 bytes that an effect file may hold");
    }
    // Compared by size first: a failure must not print a gigabyte.
    ASSERT_EQ(std::filesystem::file_size(path), previous.size());
    EXPECT_EQ(test::readFile(path), previous);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"effect.emfx"}));

    const std::string atTheLimit(maxEffectFileSize, ' ');
    FileSizeLimit limit(64);
    EXPECT_EQ(test::errorMessageOf([&] { writeFileAtomically(path, atTheLimit); }),
              "Failed to write file \"" + path.string() + "\": " + std::strerror(EFBIG));
    ASSERT_EQ(std::filesystem::file_size(path), previous.size());
    EXPECT_EQ(test::readFile(path), previous);
}

// An acceleration field below the root with a grid of that size, every number of it `value`.
void addAccelerationField(emberlume::SceneGraph& scene, const glm::ivec3& size, double value) {
    const std::size_t count = emberlume::AccelerationField::cellCount(size.x, size.y, size.z);
    auto& field = scene.add<emberlume::AccelerationField>(emberlume::id_t());
    field.name("Grid");
    field.accelerationGrid(size.x, size.y, size.z, std::vector<glm::dvec3>(count, glm::dvec3(value)),
                           std::vector<double>(count, value));
}

// Acceleration fields whose grids hold `cells` cells together, every number of them `value`.
void addAccelerationGrids(emberlume::SceneGraph& scene, std::uint64_t cells, double value) {
    for (const glm::ivec3& size : emberlume::test::accelerationGridSizesHolding(cells)) {
        addAccelerationField(scene, size, value);
    }
}

// The limit of the cells the editor allows rests on the most text one cell takes in a file:
// no number makes a cell take more, and the longest ones take exactly that.
TEST_F(EffectAssetExportTest, NoGridCellTakesMoreTextThanTheEditorsLimitCountsOn) {
    struct Row {
        const char* name;
        double value;
        bool longest;
    };
    const Row rows[] = {
        {"the largest number", -1.7976931348623157e+308, true},
        {"the smallest normal number", -2.2250738585072014e-308, true},
        {"seventeen digits below a thousandth", -0.00012345678901234568, false},
        {"seventeen digits before the point", -12345678901234568.0, false},
        {"seventeen digits after the point", -0.12345678901234568, false},
        {"the smallest number", -4.9406564584124654e-324, false},
        {"zero", 0.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One field of one row of 100 cells, then of two.
        std::size_t sizes[2];
        for (std::uint64_t lines : {1, 2}) {
            EffectAsset asset;
            addAccelerationGrids(asset.effect().sceneGraph(), lines * 100, row.value);
            sizes[lines - 1] = emberlume::serializeEffectAsset(asset, 4).size();
        }
        const std::size_t perCell = (sizes[1] - sizes[0]) / 100;
        EXPECT_EQ(sizes[1] - sizes[0], perCell * 100);
        EXPECT_LE(perCell, project::maxSavedGridCellBytes);
        if (row.longest) {
            EXPECT_EQ(perCell, project::maxSavedGridCellBytes);
        }
    }
}

// Everything the editor lets an effect grow to at once (particle types, effect inputs,
// triggers, image effects, the nodes of a property's compute graph and of a material's graph,
// the material's parameters and the cells of the acceleration grids, each at its limit, the
// grids holding the longest numbers) is saved and opens again.
TEST_F(EffectAssetExportTest, AnEffectAtEveryLimitTheEditorAllowsIsSavedAndReadBack) {
    EffectAsset asset = emberlume::deserializeEffectAsset(
        emberlume::test::readTestDataFile("valid/particles_resources_3d.emfx"));
    emberlume::Effect& effect = asset.effect();
    while (effect.particleTypes().count() < emberlume::ParticleTypeCollection::maxFileTypeCount) {
        effect.particleTypes().add().name("Type" + std::to_string(effect.particleTypes().count()));
    }
    for (unsigned id = 0; effect.inputs().size() < emberlume::Effect::maxFileInputCount; ++id) {
        effect.inputs().insert_or_assign(
            emberlume::id_t(id), emberlume::EffectInput("Input" + std::to_string(id),
                                                        emberlume::VariantValue(emberlume::VariantValue::type_float)));
    }
    for (unsigned id = 0; effect.triggers().size() < emberlume::Effect::maxFileTriggerCount; ++id) {
        effect.triggers().insert_or_assign(emberlume::id_t(id), emberlume::Trigger("Trigger" + std::to_string(id)));
    }
    const auto& imageEffectType = emberlume::ImageEffectSettings::effectCollection.effectTypes().front();
    asset.imageEffectSettings().effects.resize(emberlume::ImageEffectSettings::maxStoredEffectCount,
                                               emberlume::ImageEffect(imageEffectType));

    emberlume::ComputeGraph graph;
    graph.addNode("compute_node_output");
    while (graph.nodes().size() < emberlume::ComputeGraph::maxStoredNodeCount) {
        graph.addNode("compute_node_number");
    }
    emberlume::ParticleType& type = effect.particleTypes().at(effect.particleTypes().begin()->id());
    type.lifespan().computeGraph(graph);

    emberlume::MaterialResource& material = effect.resources().materials().at("glow_material");
    emberlume::ShaderGraph& shader = material.shaderGraph();
    while (shader.nodes().size() < emberlume::ShaderGraph::maxStoredNodeCount) {
        shader.nodeParameterNode(shader.addNode("shader_node_number"), true);
    }
    type.materialInstance() = emberlume::MaterialInstance("glow_material", material);
    ASSERT_GE(type.materialInstance().materialParameters().size(), emberlume::MaterialInstance::maxParameterCount - 8);

    // As many acceleration fields as the largest grids the editor allows need, holding the
    // longest numbers there are, each of one cell: every further cell makes the text longer by
    // exactly maxSavedGridCellBytes (tested above), so the size of the file with all the cells
    // is known without writing a gigabyte under the sanitizers.
    const std::uint64_t cellsBefore = project::accelerationGridCells(effect.sceneGraph());
    const std::size_t fields =
        emberlume::test::accelerationGridSizesHolding(project::maxEditableGridCells - cellsBefore).size();
    for (std::size_t index = 0; index < fields; ++index) {
        addAccelerationField(effect.sceneGraph(), glm::ivec3(1), -2.2250738585072014e-308);
    }
    const std::uint64_t cellsLeft = project::maxEditableGridCells - cellsBefore - fields;

    // The save leaves out images nothing uses; the file's other resources are all in use.
    std::erase_if(effect.resources().images(), [&](const auto& image) { return !asset.usesResource(image.first); });

    test::ScratchFolder folder;
    writeEffectAsset(folder / "largest.emfx", asset);
    std::vector<std::string> warnings;
    const EffectAsset read = loadEffectAsset(folder / "largest.emfx", warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(read.effect().particleTypes().count(), emberlume::ParticleTypeCollection::maxFileTypeCount);
    EXPECT_EQ(read.effect().inputs().size(), emberlume::Effect::maxFileInputCount);
    EXPECT_EQ(read.effect().triggers().size(), emberlume::Effect::maxFileTriggerCount);
    EXPECT_EQ(read.imageEffectSettings().effects.size(), emberlume::ImageEffectSettings::maxStoredEffectCount);
    EXPECT_EQ(read.effect().resources().material("glow_material").shaderGraph().nodes().size(),
              emberlume::ShaderGraph::maxStoredNodeCount);
    EXPECT_EQ(project::accelerationGridCells(read.effect().sceneGraph()), project::maxEditableGridCells - cellsLeft);
    // Compared as the files they make, which holds every value.
    EXPECT_TRUE(emberlume::serializeEffectAsset(read, -1) == emberlume::serializeEffectAsset(asset, -1));
    // With the grids at the limit the file still is no larger than the reader opens.
    EXPECT_LE(std::filesystem::file_size(folder / "largest.emfx") + cellsLeft * project::maxSavedGridCellBytes,
              maxEffectFileSize);
}

TEST_F(EffectAssetExportTest, SavingIntoAMissingFolderFailsAndCreatesNothing) {
    test::ScratchFolder folder;
    std::string message = test::errorMessageOf([&] { writeEffectAsset(folder / "absent" / "effect", EffectAsset()); });
    EXPECT_EQ(message.rfind("Failed to write file \"" + (folder / "absent" / "effect.emfx").string() + "\"", 0), 0u)
        << message;
    EXPECT_TRUE(folder.entries().empty());
}

TEST_F(EffectAssetExportTest, ReplacedFileKeepsItsPermissions) {
    struct Row {
        std::string name;
        bool existing;
        mode_t mode;
    };
    const Row rows[] = {{"new file", false, 0644}, {"private file", true, 0600}, {"group file", true, 0660}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::ScratchFolder folder;
        auto path = folder / "effect.emfx";
        if (row.existing) {
            test::writeFile(path, "old");
            ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
        }
        writeEffectAsset(path, EffectAsset());
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, row.mode);
        EXPECT_EQ(test::readFile(path), emberlume::serializeEffectAsset(EffectAsset(), 4));
    }
}

// A file without a write bit is not replaced: the save renames a new file over its target,
// which needs only the folder's permission, and used to change such a file, its mode still
// 0444. Root may write any file; so may an ordinary user rename over one in their folder.
TEST_F(EffectAssetExportTest, AFileWithoutAWriteBitIsNotReplaced) {
    struct Row {
        const char* name;
        bool throughLink;
        bool byOrdinaryUser;
    };
    const Row rows[] = {
        {"saved by the user running the tests", false, false},
        {"saved through a link", true, false},
        {"saved by an ordinary user", false, true},
    };
    constexpr mode_t readOnly = 0444;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::ScratchFolder folder;
        ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
        const auto file = folder / "effect.emfx";
        test::writeFile(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), readOnly), 0);
        const auto saved = row.throughLink ? folder / "link.emfx" : file;
        if (row.throughLink) {
            std::filesystem::create_symlink("effect.emfx", saved);
        }
        const std::string expected = "Failed to write file \"" + saved.string() + "\": the file is read-only";
        const auto refused = [&] {
            const std::string message = test::errorMessageOf([&] { writeEffectAsset(saved, EffectAsset()); });
            if (message != expected) {
                std::fprintf(stderr, "%s: \"%s\"\n", row.name, message.c_str());
            }
            return message == expected;
        };
        EXPECT_TRUE(row.byOrdinaryUser ? emberlume::test::passesWithoutPrivileges(refused) : refused());
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, readOnly);
        EXPECT_EQ(test::readFile(file), "old");
        const std::vector<std::string> kept =
            row.throughLink ? std::vector<std::string>{"effect.emfx", "link.emfx"} : std::vector<std::string>{"effect.emfx"};
        EXPECT_EQ(folder.entries(), kept) << "nothing was written beside the file";
    }
}

}
}
