#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/editor/ui/scene/OverlaySceneFixture.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/effect/AccelerationField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"

namespace lumeditor::ui {
namespace {

using test::OverlayScene;

enum class NodeKind { group, emitter, collider, field };

emberlume::Node& addNode(emberlume::SceneGraph& graph, NodeKind kind) {
    switch (kind) {
    case NodeKind::group:
        return graph.add<emberlume::GroupNode>(emberlume::id_t());
    case NodeKind::emitter:
        return graph.add<emberlume::ParticleEmitter>(emberlume::id_t());
    case NodeKind::collider:
        return graph.add<emberlume::PlaneCollider>(emberlume::id_t());
    case NodeKind::field:
        return graph.add<emberlume::AccelerationField>(emberlume::id_t());
    }
    throw std::logic_error("unknown node kind");
}

// Two nodes of a 2D effect whose move handles lie on each other: one press starts one drag,
// that of the selected node when either is selected, else that of the overlay drawn first
// (lights, colliders, path drawing, gizmo tool bar, emitters, border, path, debug, force
// fields, groups).
TEST(SceneWindowDrawOrderTest, OfTwoHandlesUnderOnePressTheSelectedOrElseTheEarlierOverlayWins) {
    struct Row {
        std::string name;
        NodeKind first;
        NodeKind second;
        // Index into the two nodes: which is selected, and which must move.
        std::optional<int> selected;
        int moved;
    };
    const std::vector<Row> rows = {
        {"collider before group", NodeKind::group, NodeKind::collider, std::nullopt, 1},
        {"emitter before force field", NodeKind::field, NodeKind::emitter, std::nullopt, 1},
        {"collider before force field", NodeKind::collider, NodeKind::field, std::nullopt, 0},
        {"the selected group before the collider", NodeKind::group, NodeKind::collider, 0, 0},
        {"the selected field before the emitter", NodeKind::field, NodeKind::emitter, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset;
        asset.effect() = emberlume::Effect(false);
        auto& graph = asset.effect().sceneGraph();
        const emberlume::id_t ids[2] = {addNode(graph, row.first).id(), addNode(graph, row.second).id()};
        OverlayScene scene(asset);
        if (row.selected) {
            scene.selection.selectNode(ids[*row.selected]);
        }
        scene.driver.frame();
        const ImVec2 centre = scene.screen(glm::dvec3(0.0));
        scene.driver.drag(centre, {scene.screen(glm::dvec3(0.2, 0.1, 0.0)), scene.screen(glm::dvec3(0.3, 0.2, 0.0))});
        scene.driver.frame();
        const auto& after = scene.driver.asset().effect().sceneGraph();
        const glm::dvec3 moved = after.at(ids[row.moved]).position().keyframes().at(0.0);
        const glm::dvec3 still = after.at(ids[1 - row.moved]).position().keyframes().at(0.0);
        EXPECT_NEAR(moved.x, 0.3, 0.02);
        EXPECT_NEAR(moved.y, 0.2, 0.02);
        EXPECT_EQ(still, glm::dvec3(0.0)) << "one press moves one node";
        EXPECT_EQ(scene.undoCount(), 1u);
    }
}

}
}
