#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "editor/controller/CameraController.h"
#include "editor/controller/ColliderController.h"
#include "editor/controller/EffectInputController.h"
#include "editor/controller/ForceFieldController.h"
#include "editor/controller/ImageEffectController.h"
#include "editor/controller/LightSourceController.h"
#include "editor/controller/NodeController.h"
#include "editor/controller/ParticleEmitterController.h"
#include "editor/controller/ParticleTypeController.h"
#include "editor/controller/SceneController.h"
#include "editor/events/EventChannel.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::AnimatedProperty;
using emberlume::StaticProperty;
using events::EventChannel;
using test::post;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// A curve whose second keyframe holds the value.
template <typename T>
AnimatedProperty<T> curveThrough(const T& value) {
    emberlume::Curve<T> keyframes;
    keyframes.addPoint(0.0, T(1.0));
    keyframes.addPoint(1.0, value);
    AnimatedProperty<T> property(T(1.0));
    property.keyframes(keyframes);
    return property;
}

// Every controller that takes numbers from the user interface, dispatched together like the
// application's frame does.
class AllEditingControllers final : public EventHandler {
public:
    explicit AllEditingControllers(project::EffectProjectState& state)
        : scene(userSettings, state, [] { return 4096u; }), camera(state), imageEffects(state), inputs(state),
          nodes(state), emitters(state, presets), forceFields(state), colliders(state), lights(state),
          particleTypes(state) {}

    void dispatch() override {
        scene.dispatch();
        camera.dispatch();
        imageEffects.dispatch();
        inputs.dispatch();
        nodes.dispatch();
        emitters.dispatch();
        forceFields.dispatch();
        colliders.dispatch();
        lights.dispatch();
        particleTypes.dispatch();
    }

    settings::UserSettings userSettings;

private:
    assets::CachedAssetLoader<emberlume::EffectAsset> presets{
        [](const std::filesystem::path&) { return emberlume::EffectAsset(); }};
    SceneController scene;
    CameraController camera;
    ImageEffectController imageEffects;
    EffectInputController inputs;
    NodeController nodes;
    ParticleEmitterController emitters;
    ForceFieldController forceFields;
    ColliderController colliders;
    LightSourceController lights;
    ParticleTypeController particleTypes;
};

class NonFiniteNumberTest : public test::ControllerTest {
protected:
    // The sample with one effect input (id 0) and one image effect, so that their edits reach
    // the value check rather than a missing entry.
    void openWithInputAndImageEffect() {
        openSample();
        auto& asset = project().effectAsset();
        asset.effect().inputs()[0] = emberlume::EffectInput("Input0", emberlume::VariantValue::Float(1.0));
        asset.imageEffectSettings().effects = {emberlume::ImageEffect("X", {}, true)};
    }

    AllEditingControllers controllers{state};
};

// A NaN or an infinity is refused wherever it comes in: the effect file would write it as null
// and could not be read again. The refusal is the edit's usual error event; nothing changes
// and no undo entry is made.
TEST_F(NonFiniteNumberTest, EveryEventCarryingANumberRefusesOneThatIsNotFinite) {
    using namespace test;
    const std::string failed = project::EffectProject::modifyErrorTitle;
    const glm::dvec3 nanVector(0.0, nan, 0.0);
    const std::vector<RefusalRow> rows = {
        // Camera.
        {"camera position", post(ui::CameraPanEvent{glm::dvec3(nan, 0, 0), 0.0, 0.0}), failed, "Camera position"},
        {"camera pitch", post(ui::CameraPanEvent{glm::dvec3(0.0), nan, 0.0}), failed, "Camera pitch"},
        {"camera yaw", post(ui::CameraPanEvent{glm::dvec3(0.0), 0.0, infinity}), failed, "Camera yaw"},
        {"camera zoom", post(ui::CameraZoomEvent{nan}), failed, "Camera zoom"},
        {"camera field of view", post(ui::CameraFieldOfViewEvent{-infinity}), failed, "Camera field of view"},
        // Scene and preview settings.
        {"playback speed", post(ui::ScenePlaybackSpeedEvent{nan}), failed, "Playback speed"},
        {"playback duration", post(ui::ScenePlaybackDurationEvent{infinity}), failed, "Playback duration"},
        {"ambient lighting", post(ui::SceneAdvancedRenderSettingsEvent{nanVector, true, 0.5, 1.0}), failed,
         "Ambient lighting"},
        {"bloom intensity", post(ui::SceneAdvancedRenderSettingsEvent{glm::dvec3(0.0), true, nan, 1.0}), failed,
         "Bloom intensity"},
        {"exposure", post(ui::SceneAdvancedRenderSettingsEvent{glm::dvec3(0.0), true, 0.5, infinity}), failed,
         "Exposure"},
        {"background colour", post(ui::SceneBackgroundColorEvent{glm::dvec4(0.0, 0.0, nan, 1.0)}), failed,
         "Background colour"},
        {"snap distance", post(ui::SceneSetSnapEvent{{true, 0.1}, {true, nan}, {true, 0.1}}), failed,
         "Rotation snap"},
        // Effect inputs and image effects.
        {"input value", post(ui::EffectInputSetValueEvent{0, emberlume::VariantValue::Float(nan)}), failed,
         "Input value"},
        {"image effect parameter",
         post(ui::ImageEffectParameterEvent{0, {emberlume::VariantParameter::Value::FloatValue(infinity)}}), failed,
         "Image effect parameters"},
        // Nodes.
        {"lifetime start", post(ui::NodeLifetimeEvent{emitter, nan, 1.0, false}), failed, "Lifetime start"},
        {"lifetime duration", post(ui::NodeLifetimeEvent{emitter, 0.0, infinity, false}), failed,
         "Lifetime duration"},
        {"node position", post(ui::NodePositionEvent{rootGroup, curveThrough(nanVector)}), failed,
         "property_node_position"},
        {"node rotation", post(ui::NodeRotationEvent{rootGroup, AnimatedProperty<glm::dvec3>(nanVector)}), failed,
         "property_node_rotation"},
        {"node scale", post(ui::NodeScaleEvent{attraction, curveThrough(glm::dvec3(infinity))}), failed,
         "property_node_scale"},
        // Emitters.
        {"emitter path",
         post(ui::ParticleEmitterShapeEvent{emitter, emberlume::ParticleEmitter::Shape::path,
                                            curveThrough(nanVector).keyframes()}),
         failed, "Emitter path"},
        {"emitter direction",
         post(ui::ParticleEmitterDirectionEvent{emitter, emberlume::ParticleEmitter::DirectionMode::fixed,
                                                AnimatedProperty<glm::dvec3>(nanVector)}),
         failed, "property_emitter_direction"},
        {"emitter spread", post(ui::ParticleEmitterSpreadEvent{emitter, curveThrough(nan)}), failed,
         "property_emitter_spread"},
        // Force fields.
        {"force field position", post(ui::ForceFieldAddEvent{emberlume::ForceFieldType::drag, nanVector, rootGroup}),
         failed, "Force field position"},
        {"force strength", post(ui::ForceFieldStrengthEvent{attraction, curveThrough(infinity)}), failed,
         "property_force_strength"},
        {"acceleration direction",
         post(ui::ForceFieldAccelerationDirectionEvent{acceleration, AnimatedProperty<glm::dvec3>(nanVector)}), failed,
         "property_force_acceleration_direction"},
        {"acceleration arrow direction",
         post(ui::ForceFieldAccelerationArrowEvent{acceleration, AnimatedProperty<glm::dvec3>(nanVector),
                                                   AnimatedProperty<double>(1.0)}),
         failed, "property_force_acceleration_direction"},
        {"acceleration arrow strength",
         post(ui::ForceFieldAccelerationArrowEvent{acceleration, AnimatedProperty<glm::dvec3>(glm::dvec3(0.0)),
                                                   curveThrough(infinity)}),
         failed, "property_force_strength"},
        {"noise frequency", post(ui::ForceFieldNoiseFrequencyEvent{noise, AnimatedProperty<double>(nan)}), failed,
         "property_force_noise_frequency"},
        {"noise time scale", post(ui::ForceFieldNoiseAnimationTimeScaleEvent{noise, StaticProperty<double>(nan)}),
         failed, "property_force_noise_animation_time_scale"},
        {"drag size influence", post(ui::ForceFieldDragSizeInfluenceEvent{drag, StaticProperty<double>(-infinity)}),
         failed, "property_force_drag_size_influence"},
        // Colliders.
        {"collider points",
         post(ui::ColliderAddEvent{emberlume::ColliderType::line, {glm::dvec3(0.0), nanVector}, rootGroup}), failed,
         "Collider points"},
        {"collider vertices", post(ui::ColliderVerticesEvent{lineCollider, {glm::dvec3(0.0), nanVector}}), failed,
         "property_collider_vertices"},
        {"collider bounce", post(ui::ColliderBounceEvent{planeCollider, curveThrough(nan)}), failed,
         "property_collider_bounce"},
        // Lights.
        {"light colour", post(ui::LightSourceColorEvent{pointLight, curveThrough(glm::dvec4(1.0, nan, 1.0, 1.0))}),
         failed, "property_light_color"},
        {"spot angle", post(ui::LightSourceSpotAngleEvent{spotLight, curveThrough(infinity)}), failed,
         "property_light_spot_angle"},
        // Particle types.
        {"particle lifespan", post(ui::ParticleTypeLifespanEvent{0, curveThrough(nan)}), failed,
         "property_particle_lifespan"},
        {"particle motion path", post(ui::ParticleTypeMotionPathEvent{1, AnimatedProperty<glm::dvec3>(nanVector)}),
         failed, "property_particle_position"},
        {"particle motion path force", post(ui::ParticleTypeMotionPathForceEvent{0, StaticProperty<double>(nan)}),
         failed, "property_particle_motion_path_force"},
        {"material parameter",
         post(ui::ParticleTypeMaterialParametersEvent{
             0, {{emberlume::id_t(3), emberlume::VariantParameter::Value::FloatValue(nan)}}}),
         failed, "Material parameter 3"},
        {"trail texture factor", [] {
             emberlume::ParticleTrailRendererSettings trail;
             trail.textureUVFactor = infinity;
             EventChannel::queue(
                 ui::ParticleTypeRendererEvent{0, emberlume::ParticleRendererType::trail, {}, trail, {}});
         },
         failed, "Trail renderer settings"},
    };
    expectRefusalRows(
        rows, controllers, [this] { openWithInputAndImageEffect(); },
        [this]() -> project::EffectProject& { return project(); }, errors);
}

// The same events with finite numbers are applied: the check refuses only what it must.
TEST_F(NonFiniteNumberTest, FiniteNumbersPassTheCheck) {
    openWithInputAndImageEffect();
    EventChannel::queue(ui::CameraZoomEvent{2.0});
    EventChannel::queue(ui::SceneSetSnapEvent{{true, 0.1}, {true, 15.0}, {false, 0.5}});
    EventChannel::queue(ui::NodeLifetimeEvent{test::emitter, 0.5, 2.0, true});
    EventChannel::queue(ui::ForceFieldStrengthEvent{test::attraction, curveThrough(3.0)});
    EventChannel::queue(ui::ParticleTypeLifespanEvent{0, curveThrough(1e300)});
    controllers.dispatch();
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    EXPECT_EQ(undoCount(), 4u);
    EXPECT_EQ(asset().cameraSettings().zoom, 2.0);
    EXPECT_EQ(controllers.userSettings.sceneSettings.snapRotation.distance, 15.0);
    EXPECT_EQ(asset().effect().particleTypes().at(0).lifespan().keyframes().points().back().value, 1e300);
}

}
}
