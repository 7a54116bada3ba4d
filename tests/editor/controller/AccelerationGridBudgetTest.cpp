#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/assets/EffectAssetExport.h"
#include "editor/assets/EffectAssetImport.h"
#include "editor/controller/AsyncTaskPoll.h"
#include "editor/controller/ForceFieldController.h"
#include "editor/controller/NodeController.h"
#include "editor/controller/ParticleEmitterController.h"
#include "editor/controller/ProjectController.h"
#include "editor/project/AccelerationGridCells.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/support/AccelerationGridSizes.h"
#include "tests/editor/controller/RecordingUserInterface.h"

namespace lumeditor::controller {
namespace {

using emberlume::AccelerationField;
using emberlume::EffectAsset;
using emberlume::ForceFieldType;
using events::EventChannel;

// Every controller through which a user can add acceleration grids to the open effect, on one
// bus, with the sample project open.
class AccelerationGridBudgetTest : public test::ControllerTest {
protected:
    // Dispatches what was posted and runs the frames until every file job has completed.
    void runFrames() {
        forceFields.dispatch();
        nodes.dispatch();
        emitters.dispatch();
        projects.dispatch();
        while (!queue.empty()) {
            pollAsyncTasks(queue, userInterface);
        }
    }

    // The sample's own field, grown to 88 layers of the largest grid, and fields that hold the
    // rest of the cells the editor allows: the effect holds exactly as many as it may.
    void fillToTheLimit() {
        auto& scene = project().effectAsset().effect().sceneGraph();
        dynamic_cast<AccelerationField&>(scene.at(test::acceleration)).accelerationGrid(100, 100, 88);
        for (const glm::ivec3& size :
             emberlume::test::accelerationGridSizesHolding(limit - project::accelerationGridCells(scene))) {
            scene.add<AccelerationField>(test::rootGroup).accelerationGrid(size.x, size.y, size.z);
        }
        ASSERT_EQ(project::accelerationGridCells(scene), limit);
    }

    // An effect file with an emitter and, below it, an acceleration field of the given grid.
    std::filesystem::path effectFile(const std::string& name, glm::ivec3 grid) {
        EffectAsset asset;
        auto& scene = asset.effect().sceneGraph();
        auto& emitter = scene.add<emberlume::ParticleEmitter>(emberlume::id_t());
        emitter.name("Emitter");
        auto& field = scene.add<AccelerationField>(emitter.id());
        field.name("Wind");
        field.accelerationGrid(grid.x, grid.y, grid.z);
        auto path = folder.path() / name;
        assets::writeEffectAsset(path, asset);
        return path;
    }

    static constexpr std::uint64_t limit = project::maxEditableGridCells;

    std::vector<emberlume::id_t> nodeIds() {
        std::vector<emberlume::id_t> ids;
        for (const auto& node : asset().effect().sceneGraph()) {
            ids.push_back(node->id());
        }
        return ids;
    }

    emberlume::test::ScratchFolder folder;
    settings::UserSettings userSettings;
    test::RecordingUserInterface userInterface;
    task::AsyncTaskQueue queue;
    assets::CachedAssetLoader<EffectAsset> presets{
        [](const std::filesystem::path& path) { return assets::loadEffectAssetLoggingWarnings(path); }};
    ForceFieldController forceFields{state};
    NodeController nodes{state};
    ParticleEmitterController emitters{state, presets};
    ProjectController projects{state, userSettings, std::make_shared<emberlume::ThreadPool>(1), queue, userInterface};
};

// Each grid was checked on its own, so a user could pass the total of the effect by adding
// fields, copying them or bringing them in from files: the effect then could not be saved (its
// text is longer than a file may be) or never opened again. Every path that adds cells is
// refused once the effect holds all it may.
TEST_F(AccelerationGridBudgetTest, NoEditTakesTheGridsOfTheEffectPastWhatAFileHolds) {
    fillToTheLimit();
    const auto onePreset = effectFile("one cell.emfx", {1, 1, 1});
    struct Row {
        std::string name;
        std::function<void()> post;
        std::string errorTitle;
        std::uint64_t total;
    };
    const std::string applyTitle = project::EffectProject::modifyErrorTitle;
    const std::vector<Row> rows = {
        {"a new acceleration field",
         [] { EventChannel::queue(ui::ForceFieldAddEvent{ForceFieldType::acceleration, glm::dvec3(0), {}}); },
         applyTitle, limit + 1},
        {"another field turned into an acceleration field",
         [] { EventChannel::queue(ui::ForceFieldTypeEvent{test::attraction, ForceFieldType::acceleration}); },
         applyTitle, limit + 1},
        {"a grid grown by one layer",
         [] { EventChannel::queue(ui::ForceFieldAccelerationGridEvent{test::acceleration, 100, 100, 89}); },
         applyTitle, limit + 100 * 100},
        {"a copy of an acceleration field",
         [] { EventChannel::queue(ui::NodeDuplicateEvent{test::acceleration}); }, applyTitle,
         limit + 100 * 100 * 88},
        {"an emitter preset that brings a field",
         [&] { EventChannel::queue(ui::ParticleEmitterAddEvent{onePreset, {}, false}); }, applyTitle, limit + 1},
        {"an effect file added to the project",
         [&] { EventChannel::queue(ui::ProjectOpenEvent{onePreset, false}); },
         "Failed to merge project \"" + onePreset.generic_string() + "\"", limit + 1},
    };
    const auto idsBefore = nodeIds();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        row.post();
        runFrames();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().title, row.errorTitle);
        EXPECT_EQ(errors.front().message, "The acceleration grids of the effect would hold " +
                                              std::to_string(row.total) + " cells, more than the limit of " +
                                              std::to_string(limit));
        EXPECT_EQ(undoCount(), 0u);
        EXPECT_EQ(nodeIds(), idsBefore);
        EXPECT_EQ(project::accelerationGridCells(asset().effect().sceneGraph()), limit);
    }
}

// The budget counts cells, not fields: at the limit whatever adds none is still accepted, and
// a preset or file that fills the cells left exactly is too.
TEST_F(AccelerationGridBudgetTest, EditsThatStayWithinTheLimitAreAccepted) {
    fillToTheLimit();
    struct Row {
        std::string name;
        std::function<void()> post;
        std::uint64_t total;
    };
    const std::vector<Row> rows = {
        {"a new drag field",
         [] { EventChannel::queue(ui::ForceFieldAddEvent{ForceFieldType::drag, glm::dvec3(0), {}}); }, limit},
        {"a copy of a noise field", [] { EventChannel::queue(ui::NodeDuplicateEvent{test::noise}); }, limit},
        {"a grid shrunk by one layer",
         [] { EventChannel::queue(ui::ForceFieldAccelerationGridEvent{test::acceleration, 100, 100, 87}); },
         limit - 100 * 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        const auto commands = undoCount();
        row.post();
        runFrames();
        EXPECT_TRUE(errors.empty()) << errors.front().message;
        EXPECT_EQ(undoCount(), commands + 1);
        EXPECT_EQ(project::accelerationGridCells(asset().effect().sceneGraph()), row.total);
    }
    // The layer given up comes back with an emitter preset or a whole file.
    const auto layer = effectFile("layer.emfx", {100, 100, 1});
    EventChannel::queue(ui::ParticleEmitterAddEvent{layer, {}, false});
    runFrames();
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    EXPECT_EQ(project::accelerationGridCells(asset().effect().sceneGraph()), limit);
    project().undo();
    EventChannel::queue(ui::ProjectOpenEvent{layer, false});
    runFrames();
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    EXPECT_EQ(project::accelerationGridCells(asset().effect().sceneGraph()), limit);
}

// The previous release let the grids of an effect hold all the reader takes, and its files
// open. On such an effect, far past the editor's limit, every edit that adds no cells still
// goes through, as one undo step that gives the effect back; only an edit that adds cells is
// refused, whichever way it comes.
TEST_F(AccelerationGridBudgetTest, AnEffectPastTheLimitMayShrinkOrKeepItsCellsButNotGrow) {
    fillToTheLimit();
    auto& scene = project().effectAsset().effect().sceneGraph();
    auto& bigField = scene.add<AccelerationField>(test::rootGroup);
    bigField.accelerationGrid(100, 100, 100);
    auto& tinyField = scene.add<AccelerationField>(test::rootGroup);
    tinyField.accelerationGrid(10, 10, 10);
    const emberlume::id_t big = bigField.id();
    const emberlume::id_t tiny = tinyField.id();
    const emberlume::id_t layered = test::acceleration;
    const std::uint64_t over = limit + 1001000;
    ASSERT_EQ(project::accelerationGridCells(scene), over);
    auto grid = [](emberlume::id_t field, int x, int y, int z) {
        return [=] { EventChannel::queue(ui::ForceFieldAccelerationGridEvent{field, x, y, z}); };
    };
    struct Row {
        std::string name;
        std::function<void()> post;
        bool accepted;
        std::uint64_t total;
    };
    const std::vector<Row> rows = {
        // The grids themselves: 100 x 100 x 100, 100 x 100 x 88 and 10 x 10 x 10 cells.
        {"a grid shrunk by one layer", grid(layered, 100, 100, 87), true, over - 100 * 100},
        {"the largest grid shrunk to half its side", grid(big, 50, 50, 50), true, over - 1000000 + 125000},
        {"the largest grid shrunk to one cell", grid(big, 1, 1, 1), true, over - 1000000 + 1},
        {"a grid set to its own size again", grid(tiny, 10, 10, 10), true, over},
        {"a grid reshaped to as many cells", grid(layered, 88, 100, 100), true, over},
        {"a grid grown by one layer", grid(tiny, 10, 10, 11), false, over + 100},
        {"a grid grown to the largest size", grid(layered, 100, 100, 100), false, over + 120000},
        // Every other way the scene's cells change.
        {"an acceleration field turned into a drag field",
         [] { EventChannel::queue(ui::ForceFieldTypeEvent{test::acceleration, ForceFieldType::drag}); }, true,
         over - 880000},
        {"an acceleration field removed", [=] { EventChannel::queue(ui::NodeRemoveEvent{tiny}); }, true,
         over - 1000},
        {"a copy of a noise field", [] { EventChannel::queue(ui::NodeDuplicateEvent{test::noise}); }, true, over},
        {"a new drag field",
         [] { EventChannel::queue(ui::ForceFieldAddEvent{ForceFieldType::drag, glm::dvec3(0), {}}); }, true, over},
        {"a copy of an acceleration field", [=] { EventChannel::queue(ui::NodeDuplicateEvent{tiny}); }, false,
         over + 1000},
        {"a new acceleration field",
         [] { EventChannel::queue(ui::ForceFieldAddEvent{ForceFieldType::acceleration, glm::dvec3(0), {}}); }, false,
         over + 1},
        {"another field turned into an acceleration field",
         [] { EventChannel::queue(ui::ForceFieldTypeEvent{test::attraction, ForceFieldType::acceleration}); }, false,
         over + 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        ASSERT_EQ(undoCount(), 0u);
        row.post();
        runFrames();
        if (row.accepted) {
            EXPECT_TRUE(errors.empty()) << errors.front().message;
            EXPECT_EQ(project::accelerationGridCells(asset().effect().sceneGraph()), row.total);
            EXPECT_EQ(undoCount(), 1u);
            project().undo();
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors.front().message, "The acceleration grids of the effect would hold " +
                                                  std::to_string(row.total) + " cells, more than the limit of " +
                                                  std::to_string(limit));
            EXPECT_EQ(undoCount(), 0u);
        }
        EXPECT_EQ(project::accelerationGridCells(asset().effect().sceneGraph()), over);
    }
}

}
}
