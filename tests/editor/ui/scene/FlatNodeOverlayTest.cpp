/*
 * Drives the scene window over one selected node whose scale is 0 along one axis, and checks that
 * its handles still take a press and that each edit stays finite. A test builds a fresh scene per
 * case, drags through the driver, then reads back the recorded edit events, the node itself and
 * the vertices ImGui drew. The vertex checks look at the last rendered frame, so a frame has to be
 * drawn before each of them. The 3D test grips by pixel offsets from the projected origin, the 2D
 * test by world points.
 */
#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/editor/ui/scene/OverlaySceneFixture.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/events/NodeEvents.h"
#include "editor/ui/scene/ForceFieldOverlay.h"
#include "editor/ui/scene/ParticleEmitterOverlay.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/SpotLightSource.h"
#include "tests/editor/ui/scene/OverlayTestSupport.h"

namespace lumeditor::ui {
namespace {

using test::EventRecorder;
using test::OverlayScene;
using test::drawnNear;
using Property = emberlume::AnimatedProperty<glm::dvec3>;

// A scale of 0 along one axis is legal (a flat plane collider, a flat rectangle emitter): such
// a node is drawn, shows its handles and is moved, turned and scaled like any other, and
// nothing that is not finite reaches the effect or the draw list.

enum class Kind { group, emitter, lineEmitter, collider, field, noiseField, light };

// A row of the 3D test. A grip is dragged for scaling only when its axis is true here and the
// node's scale along it is not 0.
struct KindCase {
    std::string name;
    Kind kind;
    // The 3D scale grips the overlay offers.
    glm::bvec3 scaleAxes;
};

// The line emitter and the noise field are left to the 2D table. The spot light offers x alone, so
// together with "flat in x" it has no grip left and that one scaling case is skipped.
const std::vector<KindCase> kinds = {
    {"group", Kind::group, {true, true, true}},
    {"rectangle emitter", Kind::emitter, {true, true, false}},
    {"plane collider", Kind::collider, {true, true, true}},
    {"acceleration field", Kind::field, {true, true, true}},
    {"spot light", Kind::light, {true, false, false}},
};

// The collapsed axis is exactly 0.0, because the 3D test finds it by comparing with 0.0 rather
// than by a tolerance.
const std::vector<std::pair<std::string, glm::dvec3>> flatScales = {
    {"flat in x", {0.0, 1.0, 1.0}},
    {"flat in y", {1.0, 0.0, 1.0}},
    {"flat in z", {1.0, 1.0, 0.0}},
};

// The graph is looked up under this id, so flatScene has to add the node under test first, and it
// adds no other.
constexpr emberlume::id_t nodeId{0};

// Builds an effect holding a single node at the origin, unturned, with the given scale. Only the
// node class, the emitter's shape and the field's strength depend on the kind.
emberlume::EffectAsset flatScene(bool is3d, Kind kind, const glm::dvec3& scale) {
    emberlume::EffectAsset asset;
    // The new effect is assigned before the graph reference is taken, so the node is added to the
    // graph that is returned.
    asset.effect() = emberlume::Effect(is3d);
    if (is3d) {
        // Looking from the z axis, world x runs to the right on screen and world y upwards. The
        // pixel offsets of the 3D drags rely on this.
        asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 5.0);
    }
    auto& graph = asset.effect().sceneGraph();
    emberlume::Node* node = nullptr;
    switch (kind) {
    case Kind::group:
        node = &graph.add<emberlume::GroupNode>(emberlume::id_t());
        break;
    case Kind::emitter:
    case Kind::lineEmitter: {
        auto& emitter = graph.add<emberlume::ParticleEmitter>(emberlume::id_t());
        // Both emitter kinds share this branch and differ in nothing but their shape.
        emitter.shape(kind == Kind::emitter ? emberlume::ParticleEmitter::Shape::rectangle
                                            : emberlume::ParticleEmitter::Shape::line);
        node = &emitter;
        break;
    }
    case Kind::collider:
        node = &graph.add<emberlume::PlaneCollider>(emberlume::id_t());
        break;
    case Kind::field: {
        auto& field = graph.add<emberlume::AccelerationField>(emberlume::id_t());
        // A long arrow, so that its tip handle lies clear of the node's own.
        emberlume::Curve<double> strength;
        // The arrow's length is half the logarithm of the strength plus 1, so 1000 gives 0.5 *
        // ln(1001), about 3.45 units.
        strength.addPoint(0.0, 1000.0);
        field.strength().keyframes(strength);
        node = &field;
        break;
    }
    case Kind::noiseField:
        node = &graph.add<emberlume::NoiseField>(emberlume::id_t());
        break;
    case Kind::light:
        node = &graph.add<emberlume::SpotLightSource>(emberlume::id_t());
        break;
    }
    // Set after the switch for every kind, so a drag starts from a known position and angle
    // whatever the class's own defaults are.
    node->position() = Property(0.0, glm::dvec3(0.0));
    node->rotation() = Property(0.0, glm::dvec3(0.0));
    node->scale() = Property(0.0, scale);
    return asset;
}

// Rejects NaN as well as both infinities.
bool finite(const glm::dvec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Looks at every key of every event, so a bad value halfway through a drag is caught even when the
// last one is fine. The result is true when there are no events, which is why the 3D test also
// checks that the dragged property's recorder is not empty.
template <typename Event>
bool allFinite(const std::vector<Event>& events) {
    for (const Event& event : events) {
        for (const auto& point : event.property.keyframes().points()) {
            if (!finite(point.value)) {
                return false;
            }
        }
    }
    return true;
}

// Vertices of the frame just drawn that are not finite.
int nonFiniteVertices() {
    int count = 0;
    // ImGui gives null while there is no rendered frame. The loop then ends at once and the count
    // is 0, so a 0 says something only after a frame was drawn.
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; data != nullptr && list < data->CmdListsCount; ++list) {
        for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
            count += std::isfinite(vertex.pos.x) && std::isfinite(vertex.pos.y) ? 0 : 1;
        }
    }
    return count;
}

// The scene window over a flat node that is selected, without snapping, with recorders of
// the node edits.
struct FlatScene {
    // Snapping is switched off because the expected values, such as a turn of 90 degrees or a move
    // to 0.2, are to follow from the mouse path alone.
    FlatScene(bool is3d, Kind kind, const glm::dvec3& scale) : scene(flatScene(is3d, kind, scale)) {
        auto& settings = scene.driver.userSettings.sceneSettings;
        settings.snapTranslation.enabled = false;
        settings.snapRotation.enabled = false;
        settings.snapScaling.enabled = false;
        scene.selection.selectNode(nodeId);
        // Drawn with the node already selected, so its handles exist and the vertices can be
        // checked before the first press.
        scene.driver.frame();
    }

    // Looked up anew on each call, so it shows the node as the driver's asset holds it now, after
    // any edit.
    const emberlume::Node& node() { return scene.driver.asset().effect().sceneGraph().at(nodeId); }
    // Needs a curve with at least one key, since front() on an empty list is undefined. The three
    // properties read through it are all set in flatScene.
    glm::dvec3 first(const Property& property) { return property.keyframes().points().front().value; }
    // Projects the world origin and not the node's position, so offsets from at() keep their
    // starting point while the node moves.
    ImVec2 origin() { return scene.domain().worldToScreen(glm::dvec3(0.0)); }
    ImVec2 at(float dx, float dy) { return ImVec2(origin().x + dx, origin().y + dy); }

    // Declared before the recorders, so it is constructed before them and destroyed after them.
    OverlayScene scene;
    EventRecorder<NodePositionEvent> positions;
    EventRecorder<NodeRotationEvent> rotations;
    EventRecorder<NodeScaleEvent> scales;
};

// A 3D handle taken at the grip, dragged along the path and let go; whether the press took
// it.
bool dragHandle(FlatScene& flat, ImVec2 grip, const std::vector<ImVec2>& path) {
    // The pointer is brought to the grip before the button goes down, so the handle can be hovered
    // when the press arrives.
    flat.scene.driver.moveTo(grip);
    flat.scene.driver.press(grip);
    // Read between the press and the first move: later the answer would be lost, because the
    // release lets the handle go.
    bool taken = flat.scene.sceneState.manipulator().isUsing();
    for (ImVec2 point : path) {
        flat.scene.driver.moveTo(point);
    }
    flat.scene.driver.release();
    // One more frame after the release, so the vertices checked next belong to the finished edit.
    flat.scene.driver.frame();
    return taken;
}

// Runs every kind with every flat axis and every gizmo, each in its own scene, so no case sees the
// edits of another. That makes 5 * 3 * 3 = 45 cases, less the one without a scale grip.
TEST(FlatNodeOverlay3dTest, EveryGizmoMovesTurnsAndScalesANodeOfScaleZeroAlongOneAxis) {
    for (const KindCase& kind : kinds) {
        for (const auto& [flatName, scale] : flatScales) {
            for (GizmoType3d type : {GizmoType3d::translation, GizmoType3d::rotation, GizmoType3d::scaling}) {
                // The grip of a scale axis the overlay offers and the node has not collapsed.
                int axis = -1;
                // Stops at the first usable axis. For a group flat in x, a = 0 leaves -1 and a = 1
                // gives 1, so the y grip is dragged. With this table the result is never z.
                for (int a = 0; a < 3 && axis < 0; ++a) {
                    axis = kind.scaleAxes[a] && scale[a] != 0.0 ? a : -1;
                }
                if (type == GizmoType3d::scaling && axis < 0) {
                    continue;
                }
                const char* typeName = type == GizmoType3d::translation ? "move"
                                       : type == GizmoType3d::rotation  ? "turn"
                                                                        : "scale";
                SCOPED_TRACE(kind.name + ", " + flatName + ", " + typeName);
                FlatScene flat(true, kind.kind, scale);
                flat.scene.sceneState.gizmoType(type);
                // The gizmo type has just changed, so a frame is needed before its vertices and
                // its size in pixels are read.
                flat.scene.driver.frame();
                EXPECT_EQ(nonFiniteVertices(), 0);
                // The grips below are fractions of this length, which keeps them on the handles
                // whatever size the manipulator chooses.
                const float l = static_cast<float>(flat.scene.sceneState.manipulator().handlePixels());
                bool taken = false;
                switch (type) {
                // Pressed at 0.6 of the x arrow and released at 1.6, one full handle length
                // further right. The check asks only for a clear move in x, but for exactly 0 in
                // y.
                case GizmoType3d::translation:
                    taken = dragHandle(flat, flat.at(0.6f * l, 0.0f),
                                       {flat.at(1.0f * l, 0.0f), flat.at(1.6f * l, 0.0f)});
                    break;
                // The path starts at the ring's rightmost point, passes the 45 degree point (0.71
                // is about its cosine) and ends straight above the origin, 90 degrees on.
                case GizmoType3d::rotation:
                    // A quarter of the way round the ring about z, counter-clockwise on screen.
                    taken = dragHandle(flat, flat.at(l, 0.0f),
                                       {flat.at(0.71f * l, -0.71f * l), flat.at(0.0f, -l), flat.at(0.0f, -l)});
                    break;
                case GizmoType3d::scaling: {
                    // Screen y points down: the grip of y lies above the origin.
                    const ImVec2 direction = axis == 0 ? ImVec2(1.0f, 0.0f) : ImVec2(0.0f, -1.0f);
                    auto along = [&](float k) { return flat.at(direction.x * k * l, direction.y * k * l); };
                    // From 0.5 to 1.0 of the handle length the distance to the origin doubles, so
                    // a scale of 1 is expected to become 2.
                    taken = dragHandle(flat, along(0.5f), {along(0.75f), along(1.0f), along(1.0f)});
                    break;
                }
                }
                EXPECT_TRUE(taken) << "the press took no handle";
                EXPECT_FALSE(flat.scene.sceneState.manipulator().isUsing());
                // All three recorders are checked whichever gizmo was dragged, so a stray edit of
                // another property with a bad value also fails.
                EXPECT_TRUE(allFinite(flat.positions.events));
                EXPECT_TRUE(allFinite(flat.rotations.events));
                EXPECT_TRUE(allFinite(flat.scales.events));
                EXPECT_EQ(nonFiniteVertices(), 0);
                EXPECT_TRUE(flat.scene.driver.errors.empty());
                const glm::dvec3 position = flat.first(flat.node().position());
                const glm::dvec3 rotation = flat.first(flat.node().rotation());
                const glm::dvec3 written = flat.first(flat.node().scale());
                switch (type) {
                case GizmoType3d::translation:
                    EXPECT_FALSE(flat.positions.events.empty());
                    EXPECT_GT(position.x, 0.1);
                    EXPECT_EQ(position.y, 0.0);
                    // Compared exactly: the move may not rewrite the scale, not even by a rounding
                    // error.
                    EXPECT_EQ(written, scale) << "a move keeps the flat scale";
                    break;
                case GizmoType3d::rotation:
                    EXPECT_FALSE(flat.rotations.events.empty());
                    // A turn about world z is the engine's rotation x.
                    EXPECT_NEAR(rotation.x, 90.0, 3.0);
                    EXPECT_NEAR(rotation.y, 0.0, 1e-3);
                    EXPECT_NEAR(rotation.z, 0.0, 1e-3);
                    break;
                case GizmoType3d::scaling:
                    EXPECT_FALSE(flat.scales.events.empty());
                    EXPECT_NEAR(written[axis], 2.0, 0.1);
                    for (int a = 0; a < 3; ++a) {
                        if (scale[a] == 0.0) {
                            EXPECT_NEAR(written[a], 0.0, 1e-12) << "the flat axis stays flat";
                        }
                    }
                    break;
                }
            }
        }
    }
}

// Drags each node by its centre in a 2D effect. Kinds with a probe point must also show their
// outline in the selected colour, although one side has no length.
TEST(FlatNodeOverlay2dTest, FlatNodesAreOutlinedAndMovedByTheirHandles) {
    struct Row {
        std::string name;
        Kind kind;
        glm::dvec3 scale;
        // A point of the outline where no handle lies, in the overlay's selected colour.
        std::optional<glm::dvec3> outline;
        // Read only when the row has an outline point; the rows without one pass 0.
        ImU32 color;
    };
    const ImU32 emitterColor = ParticleEmitterOverlay::selectedColor;
    const ImU32 fieldColor = ForceFieldOverlay::selectedColor;
    // A line emitter is drawn along its y axis, its length its scale x.
    const std::vector<Row> rows = {
        {"line emitter of no height", Kind::lineEmitter, {1.0, 0.0, 1.0}, glm::dvec3(0.0, -0.5, 0.0), emitterColor},
        {"rectangle emitter of no height", Kind::emitter, {1.0, 0.0, 1.0}, glm::dvec3(-0.5, 0.0, 0.0), emitterColor},
        {"rectangle emitter of no width", Kind::emitter, {0.0, 1.0, 1.0}, glm::dvec3(0.0, -0.5, 0.0), emitterColor},
        {"rectangle emitter of no depth", Kind::emitter, {1.0, 1.0, 0.0}, glm::dvec3(-0.5, -0.5, 0.0), emitterColor},
        {"noise field of no height", Kind::noiseField, {1.0, 0.0, 1.0}, glm::dvec3(-0.5, 0.0, 0.0), fieldColor},
        {"acceleration field of no width", Kind::field, {0.0, 1.0, 1.0}, glm::dvec3(0.0, -0.5, 0.0), fieldColor},
        {"group of no width", Kind::group, {0.0, 1.0, 1.0}, std::nullopt, 0},
        {"plane collider of no height", Kind::collider, {1.0, 0.0, 1.0}, std::nullopt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FlatScene flat(false, row.kind, row.scale);
        EXPECT_EQ(nonFiniteVertices(), 0);
        if (row.outline) {
            // A rectangle of no height shrinks to the line from x -0.5 to 0.5 at y 0, so its left
            // end (-0.5, 0) is probed, away from the centre handle.
            EXPECT_GT(drawnNear(row.color, flat.scene.domain().worldToScreen(*row.outline)), 0) << "outlined";
        }
        // The drag ends at world (0.2, 0.1). The tolerance of 0.02 below leaves room for the mouse
        // lying on a pixel rather than on that exact point.
        flat.scene.driver.drag(flat.origin(), {flat.scene.screen(glm::dvec3(0.1, 0.05, 0.0)),
                                               flat.scene.screen(glm::dvec3(0.2, 0.1, 0.0))});
        flat.scene.driver.frame();
        const glm::dvec3 position = flat.first(flat.node().position());
        EXPECT_NEAR(position.x, 0.2, 0.02);
        EXPECT_NEAR(position.y, 0.1, 0.02);
        EXPECT_EQ(flat.first(flat.node().scale()), row.scale) << "a move keeps the flat scale";
        EXPECT_TRUE(allFinite(flat.positions.events));
        EXPECT_EQ(nonFiniteVertices(), 0);
        EXPECT_TRUE(flat.scene.driver.errors.empty());
    }
}

}
}
