#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/controller/EventHandler.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/project/EffectProjectState.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DragField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/LineCollider.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"
#include "engine/effect/VectorField.h"
#include "tests/support/ManualClock.h"

namespace lumeditor::controller::test {

// The hand-written effect files of the tests, and the editor's shipped data folder.
inline const std::filesystem::path testData = EMBERLUME_TEST_DATA_DIR;
inline const std::filesystem::path shippedData = EMBERLUME_SHIPPED_DATA_DIR;

// Empties the bus before the fixture's controller subscribes to it.
struct FreshBus {
    FreshBus() { events::EventQueueRegistry::resetAll(); }
};

// An action that queues the event on the bus, for the rows of a table.
template <typename Event>
std::function<void()> post(Event event) {
    return [event] { events::EventChannel::queue(event); };
}

// Node ids of the sample scene, in the order the nodes are added.
enum SampleNode : unsigned {
    rootGroup = 0,
    emitter = 1,
    attraction = 2,
    acceleration = 3,
    vectorField = 4,
    noise = 5,
    drag = 6,
    lineCollider = 7,
    planeCollider = 8,
    pointLight = 9,
    spotLight = 10,
    childGroup = 11,
    missingNode = 40,
};

// Particle types 0 and 1; the emitter emits 0.
inline emberlume::EffectAsset sampleAsset() {
    emberlume::EffectAsset asset;
    auto& scene = asset.effect().sceneGraph();
    auto& root = scene.add<emberlume::GroupNode>(emberlume::id_t());
    root.name("Root");
    auto& emitterNode = scene.add<emberlume::ParticleEmitter>(root.id());
    emitterNode.name("Emitter");
    scene.add<emberlume::AttractionField>(root.id()).name("Attraction");
    scene.add<emberlume::AccelerationField>(root.id()).name("Acceleration");
    scene.add<emberlume::VectorField>(root.id()).name("Vectors");
    scene.add<emberlume::NoiseField>(root.id()).name("Noise");
    scene.add<emberlume::DragField>(root.id()).name("Drag");
    auto& line = scene.add<emberlume::LineCollider>(root.id());
    line.name("Line");
    line.points() = {glm::dvec3(-1.0, 0.0, 0.0), glm::dvec3(1.0, 0.0, 0.0)};
    scene.add<emberlume::PlaneCollider>(root.id()).name("Plane");
    scene.add<emberlume::PointLightSource>(root.id()).name("Point");
    scene.add<emberlume::SpotLightSource>(root.id()).name("Spot");
    scene.add<emberlume::GroupNode>(emitterNode.id()).name("Child");
    emberlume::id_t typeId = asset.effect().particleTypes().add().id();
    asset.effect().particleTypes().at(typeId).name("Particle");
    asset.effect().particleTypes().add().name("Particle1");
    emitterNode.addParticleType(typeId);
    return asset;
}

inline std::string json(const emberlume::EffectAsset& asset) { return emberlume::serializeEffectAsset(asset, -1); }

template <typename T>
const T& nodeAs(const emberlume::EffectAsset& asset, emberlume::id_t id) {
    return dynamic_cast<const T&>(asset.effect().sceneGraph().at(id));
}

// One accepted edit of a controller's table, from the event a window posts to what the effect
// shows afterwards.
struct EditRow {
    std::string name;
    std::function<void()> post;
    std::string commandName;
    bool merges;
    std::function<void(const emberlume::EffectAsset&)> applied;
    // For an edit that cannot be repeated as it is (a type change gives the node a new id).
    std::function<void()> postAgain = nullptr;
};

// One refused edit: the error it raises and a piece of its message that names the cause.
struct RefusalRow {
    std::string name;
    std::function<void()> post;
    std::string errorTitle;
    std::string messagePart;
};


// Runs every row against a fresh sample project, through the bus and the controller's
// dispatch: one command of the row's name, the change applied, undo giving back the asset
// exactly as it was (compared as saved) and redo the change; the same event again shortly after merges into
// that command or makes a second one, as the row says.
inline void expectEditRows(const std::vector<EditRow>& rows, EventHandler& controller,
                           const std::function<void()>& reopen, const std::function<project::EffectProject&()>& open,
                           emberlume::test::ManualClock& clock, const std::vector<ui::ErrorEvent>& errors) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reopen();
        project::EffectProject& project = open();
        const auto& history = project.effectCommandStack().undoCommands();
        std::string before = json(project.effectAsset());

        row.post();
        controller.dispatch();
        ASSERT_TRUE(errors.empty()) << errors.front().title << ": " << errors.front().message;
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history.front().name, row.commandName);
        row.applied(project.effectAsset());
        project.undo();
        EXPECT_EQ(json(project.effectAsset()), before);
        project.redo();
        row.applied(project.effectAsset());

        clock.advance(0.25);
        (row.postAgain ? row.postAgain : row.post)();
        controller.dispatch();
        ASSERT_EQ(history.size(), row.merges ? 1u : 2u);
        if (row.merges) {
            // The merged command keeps the state from before the first edit.
            project.undo();
            EXPECT_EQ(json(project.effectAsset()), before);
        }
    }
}

// Each row must raise exactly one error event and leave project and history as they were.
inline void expectRefusalRows(const std::vector<RefusalRow>& rows, EventHandler& controller,
                              const std::function<void()>& reopen,
                              const std::function<project::EffectProject&()>& open,
                              const std::vector<ui::ErrorEvent>& errors) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reopen();
        project::EffectProject& project = open();
        std::string before = json(project.effectAsset());
        row.post();
        controller.dispatch();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().title, row.errorTitle);
        EXPECT_NE(errors.front().message.find(row.messagePart), std::string::npos) << errors.front().message;
        EXPECT_TRUE(project.effectCommandStack().undoCommands().empty());
        EXPECT_EQ(json(project.effectAsset()), before);
    }
}


// A fresh bus and a project opened on the sample asset, with a clock the test moves. Each
// test builds its controller after the bus was reset, so no bridge of an earlier test is left.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() {
        events::EventQueueRegistry::resetAll();
        events::EventChannel::subscribe<ui::ErrorEvent>(this);
        openSample();
    }
    ~ControllerTest() override {
        events::EventChannel::unsubscribe<ui::ErrorEvent>(this);
        events::EventQueueRegistry::resetAll();
    }

public:
    void onEvent(const ui::ErrorEvent& event) { errors.push_back(event); }

protected:
    void openSample() {
        state.runtime.reset();
        state.project = std::make_unique<project::EffectProject>(sampleAsset());
        state.project->commandClock(clock);
        errors.clear();
    }

    project::EffectProject& project() { return *state.project; }
    const emberlume::EffectAsset& asset() { return state.project->effectAsset(); }
    std::size_t undoCount() { return state.project->effectCommandStack().undoCommands().size(); }
    void expectEdits(const std::vector<EditRow>& rows, EventHandler& controller) {
        expectEditRows(
            rows, controller, [this] { openSample(); }, [this]() -> project::EffectProject& { return project(); },
            clock, errors);
    }
    void expectRefusals(const std::vector<RefusalRow>& rows, EventHandler& controller) {
        expectRefusalRows(
            rows, controller, [this] { openSample(); }, [this]() -> project::EffectProject& { return project(); },
            errors);
    }
    std::string newestCommand() {
        const auto& commands = state.project->effectCommandStack().undoCommands();
        return commands.empty() ? std::string() : commands.front().name;
    }

    project::EffectProjectState state;
    emberlume::test::ManualClock clock;
    std::vector<ui::ErrorEvent> errors;
};

}
