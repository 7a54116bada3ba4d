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
#include "engine/effect/AccelerationGridBudget.h"
#include "engine/engine/ThreadPool.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ControllerTestSupport.h"
#include "tests/editor/controller/RecordingUserInterface.h"

namespace lumeditor::controller {
namespace {

using emberlume::AccelerationField;
using emberlume::AccelerationGridBudget;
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

    // Sixteen fields of the largest grid and the sample's own field at the rest of the budget:
    // the effect holds exactly as many cells as its reader accepts.
    void fillToTheLimit() {
        auto& scene = project().effectAsset().effect().sceneGraph();
        dynamic_cast<AccelerationField&>(scene.at(test::acceleration)).accelerationGrid(96, 88, 92);
        for (int i = 0; i < 16; ++i) {
            scene.add<AccelerationField>(test::rootGroup).accelerationGrid(100, 100, 100);
        }
        ASSERT_EQ(project::accelerationGridCells(scene), AccelerationGridBudget::maxEffectCells);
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
// fields, copying them or bringing them in from files: the effect then saved and never opened
// again. Every path that adds cells is refused once the effect holds all it may.
TEST_F(AccelerationGridBudgetTest, NoEditTakesTheGridsOfTheEffectPastTheReadersLimit) {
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
         applyTitle, 16777217},
        {"another field turned into an acceleration field",
         [] { EventChannel::queue(ui::ForceFieldTypeEvent{test::attraction, ForceFieldType::acceleration}); },
         applyTitle, 16777217},
        {"a grid grown by one cell",
         [] { EventChannel::queue(ui::ForceFieldAccelerationGridEvent{test::acceleration, 96, 88, 93}); },
         applyTitle, 16777216 - 96 * 88 * 92 + 96 * 88 * 93},
        {"a copy of an acceleration field",
         [] { EventChannel::queue(ui::NodeDuplicateEvent{test::acceleration}); }, applyTitle,
         16777216 + 96 * 88 * 92},
        {"an emitter preset that brings a field",
         [&] { EventChannel::queue(ui::ParticleEmitterAddEvent{onePreset, {}, false}); }, applyTitle, 16777217},
        {"an effect file added to the project",
         [&] { EventChannel::queue(ui::ProjectOpenEvent{onePreset, false}); },
         "Failed to merge project \"" + onePreset.generic_string() + "\"", 16777217},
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
                                              std::to_string(row.total) + " cells, more than the limit of 16777216");
        EXPECT_EQ(undoCount(), 0u);
        EXPECT_EQ(nodeIds(), idsBefore);
        EXPECT_EQ(project::accelerationGridCells(asset().effect().sceneGraph()),
                  AccelerationGridBudget::maxEffectCells);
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
         [] { EventChannel::queue(ui::ForceFieldAddEvent{ForceFieldType::drag, glm::dvec3(0), {}}); },
         AccelerationGridBudget::maxEffectCells},
        {"a copy of a noise field", [] { EventChannel::queue(ui::NodeDuplicateEvent{test::noise}); },
         AccelerationGridBudget::maxEffectCells},
        {"a grid shrunk by one layer",
         [] { EventChannel::queue(ui::ForceFieldAccelerationGridEvent{test::acceleration, 96, 88, 91}); },
         AccelerationGridBudget::maxEffectCells - 96 * 88},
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
    const auto layer = effectFile("layer.emfx", {96, 88, 1});
    EventChannel::queue(ui::ParticleEmitterAddEvent{layer, {}, false});
    runFrames();
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    EXPECT_EQ(project::accelerationGridCells(asset().effect().sceneGraph()), AccelerationGridBudget::maxEffectCells);
    project().undo();
    EventChannel::queue(ui::ProjectOpenEvent{layer, false});
    runFrames();
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    EXPECT_EQ(project::accelerationGridCells(asset().effect().sceneGraph()), AccelerationGridBudget::maxEffectCells);
}

}
}
