#include <gtest/gtest.h>

#include <stdexcept>

#include "editor/controller/ParticleEmitterController.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventHandlerQueue.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::AnimatedProperty;
using emberlume::EffectAsset;
using emberlume::ParticleEmitter;
using events::EventChannel;
using test::nodeAs;
using test::post;

// Presets served from memory by path, counting the reads that reach the loader.
EffectAsset presetNamed(const std::filesystem::path& path) {
    EffectAsset preset;
    if (path == "broken.emfx") {
        throw std::runtime_error("Failed to read file");
    }
    auto& scene = preset.effect().sceneGraph();
    scene.add<emberlume::AttractionField>(emberlume::id_t()).name("Pull");
    if (path == "emitter.emfx") {
        emberlume::id_t type = preset.effect().particleTypes().add().id();
        preset.effect().particleTypes().at(type).name("Spark");
        auto& emitter = scene.add<ParticleEmitter>(emberlume::id_t());
        emitter.name("Sparks");
        emitter.addParticleType(type);
    }
    return preset;
}

class ParticleEmitterControllerTest : public test::ControllerTest {
protected:
    std::size_t reads = 0;
    assets::CachedAssetLoader<EffectAsset> presets{[this](const std::filesystem::path& path) {
        ++reads;
        return presetNamed(path);
    }};
    ParticleEmitterController controller{state, presets};
};

std::string emitterSetName(const std::string& property) {
    return "action_set " + property + " (label_emitter)#" + std::to_string(test::emitter);
}

const ParticleEmitter& emitterOf(const EffectAsset& a, unsigned id = test::emitter) {
    return nodeAs<ParticleEmitter>(a, id);
}

TEST_F(ParticleEmitterControllerTest, EveryEventOfTheTableBecomesOneUndoableCommand) {
    emberlume::Curve<glm::dvec3> path;
    path.addPoint(0.0, glm::dvec3(0));
    path.addPoint(1.0, glm::dvec3(1, 0, 0));
    const std::vector<test::EditRow> rows = {
        {"add an empty emitter", post(ui::ParticleEmitterAddEvent{std::nullopt, test::rootGroup, false}),
         "action_add (label_emitter)", false,
         [](const EffectAsset& a) {
             EXPECT_TRUE(emitterOf(a, 12).primary());
             EXPECT_TRUE(emitterOf(a, 12).particleTypes().empty());
         }},
        {"add an empty sub-emitter", post(ui::ParticleEmitterAddEvent{std::nullopt, test::emitter, true}),
         "action_add (label_emitter)", false,
         [](const EffectAsset& a) {
             EXPECT_FALSE(emitterOf(a, 12).primary());
             EXPECT_EQ(emitterOf(a, 12).emissionMode(), ParticleEmitter::EmissionMode::burst_end);
         }},
        {"add from a preset as a sub-emitter",
         post(ui::ParticleEmitterAddEvent{std::filesystem::path("emitter.emfx"), test::emitter, true}),
         "action_add (label_emitter)", false,
         [](const EffectAsset& a) {
             const ParticleEmitter* added = nullptr;
             for (const auto& node : a.effect().sceneGraph()) {
                 if (node->name() == "Sparks") {
                     added = dynamic_cast<const ParticleEmitter*>(node.get());
                 }
             }
             ASSERT_NE(added, nullptr);
             EXPECT_FALSE(added->primary());
             EXPECT_EQ(added->parentId(), emberlume::id_t(test::emitter));
             ASSERT_EQ(added->particleTypes().size(), 1u);
             EXPECT_EQ(a.effect().particleTypes().at(added->particleTypes().front()).parentId(), emberlume::id_t(0));
         }},
        {"primary", post(ui::ParticleEmitterPrimaryEvent{test::emitter, false}), emitterSetName("property_emitter_primary"),
         true, [](const EffectAsset& a) { EXPECT_FALSE(emitterOf(a).primary()); }},
        {"attach a particle type, twice lists it twice",
         post(ui::ParticleEmitterAddParticleTypeEvent{test::emitter, 0}), emitterSetName("property_emitter_particletypes"),
         true,
         [](const EffectAsset& a) {
             EXPECT_EQ(emitterOf(a).particleTypes(), (std::vector<emberlume::id_t>{0, 0}));
         }},
        // Attaching right after detaching bears the same name, so the two merge into one step.
        {"detach a particle type", post(ui::ParticleEmitterRemoveParticleTypeEvent{test::emitter, 0}),
         emitterSetName("property_emitter_particletypes"), true,
         [](const EffectAsset& a) { EXPECT_TRUE(emitterOf(a).particleTypes().empty()); },
         post(ui::ParticleEmitterAddParticleTypeEvent{test::emitter, 1})},
        {"shape and path", post(ui::ParticleEmitterShapeEvent{test::emitter, ParticleEmitter::Shape::path, path}),
         emitterSetName("property_emitter_shape"), true,
         [&](const EffectAsset& a) {
             EXPECT_EQ(emitterOf(a).shape(), ParticleEmitter::Shape::path);
             EXPECT_EQ(emitterOf(a).path().points(), path.points());
         }},
        {"distribution with grid",
         post(ui::ParticleEmitterDistributionEvent{test::emitter, ParticleEmitter::Distribution::grid_random,
                                                   ParticleEmitter::GridOrder::z_y_x, 2, 3, 4}),
         emitterSetName("property_emitter_particle_distribution"), true,
         [](const EffectAsset& a) {
             EXPECT_EQ(emitterOf(a).distribution(), ParticleEmitter::Distribution::grid_random);
             EXPECT_EQ(emitterOf(a).gridOrder(), ParticleEmitter::GridOrder::z_y_x);
             EXPECT_EQ(glm::uvec3(emitterOf(a).gridSizeX(), emitterOf(a).gridSizeY(), emitterOf(a).gridSizeZ()),
                       glm::uvec3(2, 3, 4));
         }},
        {"emission mode",
         post(ui::ParticleEmitterEmissionModeEvent{test::emitter, ParticleEmitter::EmissionMode::burst_start}),
         emitterSetName("property_emitter_particle_emission"), true,
         [](const EffectAsset& a) {
             EXPECT_EQ(emitterOf(a).emissionMode(), ParticleEmitter::EmissionMode::burst_start);
         }},
        {"direction",
         post(ui::ParticleEmitterDirectionEvent{test::emitter, ParticleEmitter::DirectionMode::outwards,
                                                AnimatedProperty<glm::dvec3>(glm::dvec3(0, 45, 0))}),
         emitterSetName("property_emitter_direction"), true,
         [](const EffectAsset& a) {
             EXPECT_EQ(emitterOf(a).directionMode(), ParticleEmitter::DirectionMode::outwards);
             EXPECT_EQ(emitterOf(a).direction().at(0.0), glm::dvec3(0, 45, 0));
         }},
        {"spread", post(ui::ParticleEmitterSpreadEvent{test::emitter, AnimatedProperty<double>(33.0)}),
         emitterSetName("property_emitter_spread"), true,
         [](const EffectAsset& a) { EXPECT_EQ(emitterOf(a).spread().at(0.0), 33.0); }},
    };
    expectEdits(rows, controller);
}

TEST_F(ParticleEmitterControllerTest, RefusedRequestsLeaveTheEffectUntouched) {
    const std::string failed = project::EffectProject::modifyErrorTitle;
    expectRefusals(
        {
            {"preset that cannot be read",
             post(ui::ParticleEmitterAddEvent{std::filesystem::path("broken.emfx"), test::rootGroup, false}), failed,
             "Failed to read file"},
            {"preset without an emitter",
             post(ui::ParticleEmitterAddEvent{std::filesystem::path("fields.emfx"), test::rootGroup, false}), failed,
             "Preset does not contain a particle emitter"},
            {"preset sub-emitter under a node that is no emitter",
             post(ui::ParticleEmitterAddEvent{std::filesystem::path("emitter.emfx"), test::drag, true}), failed,
             ParticleEmitterController::subEmitterParentError},
            {"attach a particle type that does not exist",
             post(ui::ParticleEmitterAddParticleTypeEvent{test::emitter, 7}), failed, "Particle type 7"},
            {"detach a particle type the emitter does not emit",
             post(ui::ParticleEmitterRemoveParticleTypeEvent{test::emitter, 1}), failed, "particle type 1"},
            {"spread of a missing node", post(ui::ParticleEmitterSpreadEvent{test::missingNode, {}}), failed, "40"},
            {"primary of a group node", post(ui::ParticleEmitterPrimaryEvent{test::rootGroup, false}), failed, ""},
            // The sample emitter's grid is 5 x 5 x 5: these are new sizes, outside the field's range.
            {"grid size changed to below the minimum",
             post(ui::ParticleEmitterDistributionEvent{test::emitter, ParticleEmitter::Distribution::grid_ordered,
                                                       ParticleEmitter::GridOrder::x_y_z, 1, 5, 5}),
             failed, "size x 1"},
            {"grid size changed to above the maximum",
             post(ui::ParticleEmitterDistributionEvent{test::emitter, ParticleEmitter::Distribution::uniform,
                                                       ParticleEmitter::GridOrder::x_y_z, 5, 5, 1001}),
             failed, "size z 1001"},
        },
        controller);
}

// The effect file reader keeps any grid size a file holds; the sizes such an emitter already has
// must not keep its distribution from ever changing again.
TEST_F(ParticleEmitterControllerTest, StoredGridSizesOutsideTheFieldRangeDoNotBlockADistributionChange) {
    struct Row {
        std::string name;
        glm::uvec3 stored;
        glm::uvec3 sent;
        bool accepted;
        std::string messagePart;
    };
    const std::vector<Row> rows = {
        {"sizes 0 and 1 kept as they are", {0, 1, 0}, {0, 1, 0}, true, ""},
        {"one size kept, one changed within the range", {0, 1, 5}, {0, 7, 5}, true, ""},
        {"a size above the range kept as it is", {2000, 5, 5}, {2000, 5, 5}, true, ""},
        {"a stored size of 0 changed to 1", {0, 5, 5}, {1, 5, 5}, false, "size x 1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto asset = test::sampleAsset();
        dynamic_cast<ParticleEmitter&>(asset.effect().sceneGraph().at(test::emitter))
            .gridSize(row.stored.x, row.stored.y, row.stored.z);
        // Through the file: what the reader keeps is what the controller meets.
        state.project = std::make_unique<project::EffectProject>(
            emberlume::deserializeEffectAsset(emberlume::serializeEffectAsset(asset, -1)));
        state.project->commandClock(clock);
        errors.clear();
        const auto& loaded = emitterOf(this->asset());
        ASSERT_EQ(glm::uvec3(loaded.gridSizeX(), loaded.gridSizeY(), loaded.gridSizeZ()), row.stored);
        std::string before = test::json(this->asset());

        EventChannel::queue(ui::ParticleEmitterDistributionEvent{test::emitter,
                                                                 ParticleEmitter::Distribution::grid_random,
                                                                 ParticleEmitter::GridOrder::y_x_z, row.sent.x,
                                                                 row.sent.y, row.sent.z});
        controller.dispatch();
        const auto& after = emitterOf(this->asset());
        if (row.accepted) {
            ASSERT_TRUE(errors.empty()) << errors.front().message;
            EXPECT_EQ(undoCount(), 1u);
            EXPECT_EQ(after.distribution(), ParticleEmitter::Distribution::grid_random);
            EXPECT_EQ(after.gridOrder(), ParticleEmitter::GridOrder::y_x_z);
            EXPECT_EQ(glm::uvec3(after.gridSizeX(), after.gridSizeY(), after.gridSizeZ()), row.sent);
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors.front().title, project::EffectProject::modifyErrorTitle);
            EXPECT_NE(errors.front().message.find(row.messagePart), std::string::npos) << errors.front().message;
            EXPECT_EQ(undoCount(), 0u);
            EXPECT_EQ(test::json(this->asset()), before);
        }
    }
}

TEST_F(ParticleEmitterControllerTest, APresetIsReadOnceAndTheSubEmitterParentIsCheckedBeforeReading) {
    // Refused before the preset is even read.
    EventChannel::queue(ui::ParticleEmitterAddEvent{std::filesystem::path("emitter.emfx"), test::childGroup, true});
    controller.dispatch();
    EXPECT_EQ(reads, 0u);
    ASSERT_EQ(errors.size(), 1u);

    EventChannel::queue(ui::ParticleEmitterAddEvent{std::filesystem::path("emitter.emfx"), test::rootGroup, false});
    EventChannel::queue(ui::ParticleEmitterAddEvent{std::filesystem::path("emitter.emfx"), test::missingNode, true});
    controller.dispatch();
    EXPECT_EQ(reads, 1u);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(undoCount(), 2u);
    EXPECT_TRUE(project().rendererUpdateNeeded());
}

TEST_F(ParticleEmitterControllerTest, AShapeDeliveredAtOnceIsRecordedAtOnce) {
    events::EventHandlerQueue<ui::ParticleEmitterShapeEvent>::instance().broadcast(
        ui::ParticleEmitterShapeEvent{test::emitter, ParticleEmitter::Shape::ellipsoid, {}});
    EXPECT_EQ(undoCount(), 1u);
    EXPECT_EQ(emitterOf(asset()).shape(), ParticleEmitter::Shape::ellipsoid);
}

}
}
