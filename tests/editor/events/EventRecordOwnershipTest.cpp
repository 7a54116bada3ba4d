/*
 * Checks that editor event records own the data they carry, partly at compile time and partly at
 * run time. The static assertions demand that the listed records can be copied. Most run-time
 * tests then take one path: queue a record built from local objects, change those objects, and
 * call drain, which subscribes a Collector, dispatches that one event type and returns what
 * arrived. The queues sit in a registry shared between tests, so the fixture resets it around each
 * test. The last test leaves the bus out and copies variant-holding records directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "editor/events/ApplicationEvents.h"
#include "editor/events/CameraEvents.h"
#include "editor/events/ColliderEvents.h"
#include "editor/events/ConversionEvent.h"
#include "editor/events/DialogEvents.h"
#include "editor/events/EditorRequestEvents.h"
#include "editor/events/EffectInputEvents.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventChannel.h"
#include "editor/events/ExportEvents.h"
#include "editor/events/ForceFieldEvents.h"
#include "editor/events/ImageEffectEvents.h"
#include "editor/events/LightSourceEvents.h"
#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleEmitterEvents.h"
#include "editor/events/ParticleTypeEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/events/ProjectEvents.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/events/PropertySelectionEvents.h"
#include "editor/events/ResourceEvents.h"
#include "editor/events/SceneEvents.h"
#include "editor/events/TriggerEvents.h"
#include "editor/platform/WindowEvent.h"
#include "engine/computegraph/OutputComputeNode.h"

namespace lumeditor::ui {
namespace {

using emberlume::AnimatedProperty;
using emberlume::Curve;
using emberlume::CurveInterpolation;
using emberlume::id_t;
using emberlume::StaticProperty;

// The bus stores queued events by copy and hands broadcast events out by reference, so every
// record must copy as a whole. A record with a reference member or a deleted copy would not
// compile here.
template <typename... E>
constexpr bool allCopyable = (std::is_copy_constructible_v<E> && ...) && (std::is_copy_assignable_v<E> && ...);

// Both halves of the check count. A class with a reference member can still be copy constructed,
// but its implicit copy assignment is deleted, so it is the assignment half that rejects it. A
// record is checked only when one of these lists names it, so a new event type has to be added by
// hand.
static_assert(allCopyable<NodeAddEvent, NodeRemoveEvent, NodeDuplicateEvent, NodeParentEvent, NodeNameEvent,
                          NodeLifetimeEvent, NodeStartTriggerEvent, NodeStopTriggerEvent, NodePositionEvent,
                          NodeRotationEvent, NodeScaleEvent, ParticleEmitterAddEvent, ParticleEmitterPrimaryEvent,
                          ParticleEmitterAddParticleTypeEvent, ParticleEmitterRemoveParticleTypeEvent,
                          ParticleEmitterShapeEvent, ParticleEmitterDistributionEvent,
                          ParticleEmitterEmissionModeEvent, ParticleEmitterDirectionEvent, ParticleEmitterSpreadEvent>);
// The traits look only at whether copy operations exist, not at what they do. A record holding a
// shared pointer to the sender's data would pass here, which is why the tests below also compare
// contents after the sender has changed its object.
static_assert(allCopyable<ForceFieldAddEvent, ForceFieldTypeEvent, ForceFieldInfiniteEvent, ForceFieldExclusionListEvent,
                          ForceFieldAccelerationGridEvent, ForceFieldVectorFieldResourceEvent,
                          ForceFieldVectorFieldFilterEvent, ForceFieldNoiseAnimatedEvent, ForceFieldStrengthEvent,
                          ForceFieldNoiseOctavesEvent, ForceFieldDragSizeInfluenceEvent, ColliderAddEvent,
                          ColliderTypeEvent, ColliderExclusionListEvent, ColliderVerticesEvent,
                          ColliderKillOnContactEvent, LightSourceAddEvent, LightSourceTypeEvent, LightSourceColorEvent>);
static_assert(allCopyable<CameraResetEvent, CameraAutoCropEvent, CameraPanEvent, CameraZoomEvent, CameraFieldOfViewEvent,
                          EffectInputAddEvent, EffectInputRemoveEvent, EffectInputNameEvent, EffectInputSetValueEvent,
                          ImageEffectAddEvent, ImageEffectRemoveEvent, ImageEffectMoveEvent, ImageEffectParameterEvent,
                          ImageEffectVisibilityEvent, RenderPreviewEvent, RenderAndExportEvent, CancelExportEvent,
                          ConversionEvent, ErrorEvent>);
static_assert(allCopyable<NewProjectEvent, ProjectOpenEvent, ProjectSaveEvent, UserSettingsEvent, UndoEvent, RedoEvent,
                          Effect3DEvent, ScenePlayEvent, SceneRestartEvent, SceneSetCameraSpeedEvent, SceneSetSnapEvent,
                          SceneEnableGridEvent, ScenePlaybackSpeedEvent, ScenePlaybackDurationEvent,
                          SceneResolutionEvent, SceneAdvancedRenderSettingsEvent, SceneBackgroundEvent,
                          SceneImageEffectsEvent, SceneBackgroundColorEvent, TriggerAddEvent, TriggerRemoveEvent,
                          TriggerNameEvent, TriggerActivateEvent, ImageResourceLoadEvent, MeshResourceLoadEvent,
                          MaterialResourceUpdateEvent, MaterialResourceRemoveEvent,
                          KeyframesUpdatedEvent, ComputeGraphUpdatedEvent>);
// Some of these records hold a std::variant of property types. A variant can be copied only if all
// its alternatives can, so one entry here also covers the property types inside it.
static_assert(allCopyable<platform::WindowEvent, CloseEvent, PropertyRefreshEvent, PropertyDeselectionEvent,
                          AnimatedPropertySelectionEvent, StaticPropertySelectionEvent, AnimatedPropertyUpdateEvent,
                          StaticPropertyUpdateEvent, ScriptEditorOpenEvent, OpenProjectDialogOpenEvent,
                          SaveProjectDialogOpenEvent, NewProjectDialogOpenEvent, AboutDialogOpenEvent,
                          PreferenceDialogOpenEvent, RenderSettingsDialogOpenEvent, RenderWindowOpenEvent,
                          ConversionToolWindowOpenEvent, LayoutPresetEvent, MotionPathSelectionEvent,
                          MotionPathDrawEvent, MaterialEditRequestEvent, ParticleTypeMotionPathEvent,
                          ParticleTypeColorVarianceEvent, ParticleTypeOpacityVarianceEvent>);
static_assert(allCopyable<ParticleTypeAddEvent, ParticleTypeRemoveEvent, ParticleTypeDuplicateEvent, ParticleTypeNameEvent,
                          ParticleTypeParentEvent, ParticleTypePositionRelativeEvent, ParticleTypeRotationModeEvent,
                          ParticleTypeAlignmentModeEvent, ParticleTypeVisibilityEvent, ParticleTypeLayerEvent,
                          ParticleTypeMaterialEvent, ParticleTypeMaterialParametersEvent, ParticleTypeRendererEvent>);

// Keeps what a drain of its type delivers.
template <typename E>
struct Collector {
    // Filled by copying, because the handler gets only a reference. The copies stay readable after
    // the dispatch has ended.
    std::vector<E> received;
    void onEvent(const E& event) { received.push_back(event); }
};

// Delivers the queued events of type E and returns them in the order they arrived. The
// subscription starts only now, after the test has queued its event, so the queue must keep events
// that had no subscriber when they were sent. Events of other types stay queued for their own
// drain.
template <typename E>
std::vector<E> drain() {
    Collector<E> collector;
    events::EventChannel::subscribe<E>(&collector);
    events::EventChannel::dispatch<E>();
    // The channel was given the address of a local object, so the subscription has to end before
    // this function returns. Otherwise a later dispatch of E would call into a dead collector.
    events::EventChannel::unsubscribe<E>(&collector);
    // Returning a member of a local copies the vector, so the events go through one more copy
    // before the test looks at them.
    return collector.received;
}

// Builds a straight line from the origin at time 0 to the given end at time 1. The curve therefore
// has two points, with the end at index 1, and evaluating it at 1.0 gives the end exactly. The
// first test relies on both.
Curve<glm::dvec3> linePath(const glm::dvec3& end) {
    Curve<glm::dvec3> curve(CurveInterpolation::linear);
    curve.addPoint(0.0, glm::dvec3(0.0));
    curve.addPoint(1.0, end);
    return curve;
}

// Each test queues an event built from an object the sender owns, then changes and destroys
// that object before the drain: what arrives must be the state at the time of queueing.
class EventRecordOwnershipTest : public ::testing::Test {
protected:
    // The tests expect exactly one event per drain, so an event left over from an earlier test
    // would break their size checks. Resetting on both sides also keeps a test that stopped at a
    // failed ASSERT from leaving events to the next one.
    void SetUp() override { events::EventQueueRegistry::resetAll(); }
    void TearDown() override { events::EventQueueRegistry::resetAll(); }
};

TEST_F(EventRecordOwnershipTest, QueuedPropertyEventKeepsTheCurveAndResultItWasSentWith) {
    {
        // The inner scope ends the property's life before the drain. A queued record that still
        // pointed at it would then read freed memory instead of the expected curve.
        auto position = std::make_unique<AnimatedProperty<glm::dvec3>>(linePath(glm::dvec3(4.0, 2.0, 0.0)),
                                                                       emberlume::ComputeGraph(),
                                                                       emberlume::ComputeOutputOperation::set,
                                                                       emberlume::ComputeOutputTarget());
        events::EventChannel::queue(NodePositionEvent{id_t(7), *position});
        position->keyframes(linePath(glm::dvec3(-1.0)));
        // Proves that the sender's property really changed from (4, 2, 0) to (-1, -1, -1). Without
        // this the checks below could pass even if the event shared the sender's curve.
        ASSERT_EQ(position->at(1.0), glm::dvec3(-1.0));
    }

    auto received = drain<NodePositionEvent>();

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].objectId, id_t(7));
    // Must stop the test on a wrong size, since the next line reads the point at index 1.
    ASSERT_EQ(received[0].property.keyframes().points().size(), 2u);
    EXPECT_EQ(received[0].property.keyframes().points()[1].value, glm::dvec3(4.0, 2.0, 0.0));
    // Evaluates the property as well as reading its keyframes, so a copy with the right curve but
    // a stale or missing result would fail here.
    EXPECT_EQ(received[0].property.at(1.0), glm::dvec3(4.0, 2.0, 0.0));
}

TEST_F(EventRecordOwnershipTest, QueuedStaticPropertyEventKeepsItsBaseValue) {
    {
        StaticProperty<std::int64_t> octaves(std::int64_t{6});
        // The event is queued while the value is 6 and the sender then sets it to 1, so receiving
        // 1 would mean the record had followed the sender's object.
        events::EventChannel::queue(ForceFieldNoiseOctavesEvent{id_t(2), octaves});
        octaves.baseValue(1);
    }

    auto received = drain<ForceFieldNoiseOctavesEvent>();

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].property.baseValue(), 6);
    // The base value and the evaluated result are read separately. No compute graph was given to
    // this property, so both are expected to be 6.
    EXPECT_EQ(received[0].property.result(), 6);
}

TEST_F(EventRecordOwnershipTest, QueuedComputeGraphNotificationOwnsItsGraphNodes) {
    // Declared outside the scope because the id is needed to find the node in the received graph,
    // after the sender's graph is gone.
    emberlume::id_t outputId;
    {
        emberlume::ComputeGraph graph;
        outputId = graph.addNode<emberlume::OutputComputeNode>();
        // The node name serves as the marker. A copy of the graph that shared its nodes with the
        // original would still contain the id, but would show the later name.
        graph.nodeName(outputId, "sent");
        events::EventChannel::queue(ComputeGraphUpdatedEvent{
            property::EffectObjectId(id_t(1), property::EffectObjectType::particleType),
            property::EffectPropertyId{45}, graph, emberlume::ComputeOutputOperation::multiply, std::nullopt});
        graph.nodeName(outputId, "changed afterwards");
    }

    auto received = drain<ComputeGraphUpdatedEvent>();

    ASSERT_EQ(received.size(), 1u);
    // Checks that the node exists before the next line looks it up by id.
    ASSERT_TRUE(received[0].computeGraph.containsNode(outputId));
    EXPECT_EQ(received[0].computeGraph.node(outputId).name(), "sent");
    EXPECT_EQ(received[0].outputOperation, emberlume::ComputeOutputOperation::multiply);
    // The event was queued with std::nullopt, and the empty target must arrive as empty rather
    // than as some default target.
    EXPECT_FALSE(received[0].outputTarget.has_value());
}

TEST_F(EventRecordOwnershipTest, QueuedListsSetsAndPathsAreCopiesOfTheSendersContainers) {
    {
        // Each container is changed in a different way after queueing: the files drop from two to
        // none, the set grows from two ids to three, and the vertices shrink from two to one. The
        // received records must still hold two of each.
        std::vector<std::filesystem::path> files{"fire.emfx", "smoke.emfx"};
        std::set<id_t> excluded{id_t(3), id_t(9)};
        std::vector<glm::dvec3> vertices{glm::dvec3(0.0), glm::dvec3(1.0, 0.0, 0.0)};
        events::EventChannel::queue(ConversionEvent{files, "out"});
        events::EventChannel::queue(ForceFieldExclusionListEvent{id_t(4), excluded});
        events::EventChannel::queue(ColliderVerticesEvent{id_t(5), vertices});
        files.clear();
        excluded.insert(id_t(11));
        vertices.pop_back();
    }

    // Three event types were queued, and each drain takes only its own, so the order of these
    // calls does not matter.
    auto conversions = drain<ConversionEvent>();
    auto exclusions = drain<ForceFieldExclusionListEvent>();
    auto colliders = drain<ColliderVerticesEvent>();

    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].files, (std::vector<std::filesystem::path>{"fire.emfx", "smoke.emfx"}));
    EXPECT_EQ(conversions[0].destination, std::filesystem::path("out"));
    ASSERT_EQ(exclusions.size(), 1u);
    // Compares the whole set, so an id 11 that slipped in after queueing would fail just as a lost
    // 3 or 9 would.
    EXPECT_EQ(exclusions[0].exclusionSet, (std::set<id_t>{id_t(3), id_t(9)}));
    ASSERT_EQ(colliders.size(), 1u);
    EXPECT_EQ(colliders[0].points.size(), 2u);
}

TEST_F(EventRecordOwnershipTest, QueuedUserSettingsAreACompleteCopyOfThePreferences) {
    // This object stays alive until the end of the test. What is tested is that later edits do not
    // reach the queued copy, not that the copy outlives its source.
    settings::UserSettings shared;
    shared.userInterfaceSettings.language = "de";
    shared.projectSettings.recent = {"a.emfx", "b.emfx"};
    events::EventChannel::queue(UserSettingsEvent{shared, true});
    shared.userInterfaceSettings.language = "fr";
    shared.projectSettings.recent.clear();

    auto received = drain<UserSettingsEvent>();

    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].save);
    EXPECT_EQ(received[0].settings.userInterfaceSettings.language, "de");
    EXPECT_EQ(received[0].settings.projectSettings.recent.size(), 2u);
    // Untouched sections travel with their defaults; the rotation snap has its own distance.
    EXPECT_EQ(received[0].settings.sceneSettings.snapRotation, settings::SceneSettings::SnapSetting(true, 10.0));
    // Translation snapping is expected to have the same values as a default-constructed
    // SnapSetting, which the next line pins down. Changing that default would therefore show up
    // here too, while rotation must keep its own 10.0.
    EXPECT_EQ(received[0].settings.sceneSettings.snapTranslation, settings::SceneSettings::SnapSetting(true, 0.1));
    EXPECT_EQ(settings::SceneSettings::SnapSetting(), settings::SceneSettings::SnapSetting(true, 0.1));
}

TEST_F(EventRecordOwnershipTest, QueuedImageEffectParametersKeepTheirResourceIds) {
    {
        // Mixes a plain number with a value that carries a string id, so the copy is checked for
        // both kinds of parameter.
        std::vector<emberlume::VariantParameter::Value> parameters{
            emberlume::VariantParameter::Value::FloatValue(0.25),
            emberlume::VariantParameter::Value::ImageResourceValue("noise.png12345")};
        events::EventChannel::queue(ImageEffectParameterEvent{2, parameters});
        // Replaces the second element in place, leaving the vector at two elements. Only the
        // resource id can then show whether the event shares the sender's storage.
        parameters[1] = emberlume::VariantParameter::Value::ImageResourceValue("other.png");
    }

    auto received = drain<ImageEffectParameterEvent>();

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].index, 2u);
    ASSERT_EQ(received[0].parameters.size(), 2u);
    // An exact comparison is fine because 0.25 has an exact binary representation, in float as in
    // double.
    EXPECT_EQ(received[0].parameters[0].valueFloat(), 0.25);
    EXPECT_EQ(received[0].parameters[1].valueResourceId(), "noise.png12345");
}

TEST_F(EventRecordOwnershipTest, QueuedParticleTypeSettingsKeepTheirParametersAndMeshId) {
    {
        // The ids are listed as 10 and then 0, and the checks below look the values up by id, so
        // they do not depend on the order of the entries.
        emberlume::MaterialInstance::ParameterValues parameters{
            {id_t(10), emberlume::VariantParameter::Value::ColorValue(glm::dvec4(1.0, 0.0, 0.0, 1.0))},
            {id_t(0), emberlume::VariantParameter::Value::ImageResourceValue("spark.png42")}};
        emberlume::ParticleMeshRendererSettings mesh;
        mesh.meshResourceId = "rock.obj77";
        events::EventChannel::queue(ParticleTypeMaterialParametersEvent{id_t(1), parameters});
        // The empty braces leave the two settings before the mesh settings at their defaults. Only
        // the mesh settings carry data in this event.
        events::EventChannel::queue(ParticleTypeRendererEvent{id_t(1), emberlume::ParticleRendererType::mesh, {}, {}, mesh});
        parameters.clear();
        mesh.meshResourceId.clear();
    }

    auto materials = drain<ParticleTypeMaterialParametersEvent>();
    auto renderers = drain<ParticleTypeRendererEvent>();

    ASSERT_EQ(materials.size(), 1u);
    ASSERT_EQ(materials[0].materialParameters.size(), 2u);
    EXPECT_EQ(materials[0].materialParameters.at(id_t(0)).valueResourceId(), "spark.png42");
    EXPECT_EQ(materials[0].materialParameters.at(id_t(10)).valueColor(), glm::dvec4(1.0, 0.0, 0.0, 1.0));
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_EQ(renderers[0].renderer, emberlume::ParticleRendererType::mesh);
    // The sender cleared its id after queueing, so an empty string here would mean that the string
    // was not copied with the settings.
    EXPECT_EQ(renderers[0].meshRendererSettings.meshResourceId, "rock.obj77");
}

TEST_F(EventRecordOwnershipTest, QueuedMaterialUpdateCarriesItsOwnMaterialAndImages) {
    {
        // The asset has two parts to copy, the material and the images stored by resource id. Each
        // is changed after queueing and checked on its own below, so sharing just one of them
        // would still be caught.
        emberlume::MaterialAsset edited;
        edited.material().name("glow");
        // Indexing creates the entry. The image is default-constructed, as the test looks only for
        // its key.
        edited.images()["spark.png42"] = emberlume::ImageResource();
        events::EventChannel::queue(MaterialResourceUpdateEvent{"glow.emmt7", edited});
        edited.material().name("renamed afterwards");
        edited.images().clear();
    }

    auto received = drain<MaterialResourceUpdateEvent>();

    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].resourceId, "glow.emmt7");
    EXPECT_EQ(received[0].material.material().name(), "glow");
    EXPECT_EQ(received[0].material.images().count("spark.png42"), 1u);
}

// The alternative tells the editors the value type, so it must survive the copy as well.
TEST_F(EventRecordOwnershipTest, PropertyVariantsKeepTheirAlternativeThroughACopy) {
    // A four-component value, so the selection must hold the dvec4 alternative. The uneven
    // components would reveal swapped or lost channels.
    AnimatedProperty<glm::dvec4> color(glm::dvec4(1.0, 0.5, 0.25, 1.0));
    AnimatedPropertySelectionEvent selection{property::EffectObjectId(id_t(3), property::EffectObjectType::node),
                                             property::EffectPropertyId{40}, color};
    StaticPropertyUpdateEvent update{StaticProperty<bool>(true)};
    // Carries only the curve of the colour and not the whole property, so its variant is a
    // different one from that of the selection event.
    KeyframesUpdatedEvent keyframes{property::EffectObjectId(id_t(3), property::EffectObjectType::node),
                                    property::EffectPropertyId{40}, color.keyframes(), true};

    AnimatedPropertySelectionEvent selectionCopy = selection;
    StaticPropertyUpdateEvent updateCopy = update;
    KeyframesUpdatedEvent keyframesCopy = keyframes;

    // The index is asserted first because std::get throws if another alternative is active. The
    // literal 3 also fixes the position of dvec4 in the variant, so reordering the alternatives
    // fails here.
    ASSERT_EQ(selectionCopy.property.index(), 3u);
    EXPECT_EQ(std::get<3>(selectionCopy.property).at(0.0), glm::dvec4(1.0, 0.5, 0.25, 1.0));
    // The bool property is expected at index 5 of the static variant, whose numbering is separate
    // from that of the animated one.
    ASSERT_EQ(updateCopy.property.index(), 5u);
    EXPECT_TRUE(std::get<5>(updateCopy.property).result());
    // The curve variant places dvec4 at the same index as the animated property variant, so index
    // 3 names the same value type in both.
    EXPECT_EQ(keyframesCopy.curve.index(), 3u);
    EXPECT_EQ(keyframesCopy.propertyId, property::EffectPropertyId{40});
}

}
}
