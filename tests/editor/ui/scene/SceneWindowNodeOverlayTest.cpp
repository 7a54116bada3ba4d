/*
 * Drives the scene window's node overlays with a synthetic mouse and looks at what comes out: the
 * selection, the recorded position events and the camera. World points are turned into pixels with
 * the same kind of camera and draw domain that the scene is framed with, so a drag can be given in
 * world coordinates. A frame has to be drawn first, because the conversion reads the window's
 * current scene frame.
 */
#include <gtest/gtest.h>

#include "tests/editor/ui/scene/SceneWindowFixture.h"

#include <string>
#include <vector>

#include "editor/events/EventChannel.h"
#include "editor/events/NodeEvents.h"
#include "editor/rendering/Camera.h"
#include "editor/ui/scene/GroupNodeOverlay.h"
#include "editor/ui/scene/LightSourceOverlay.h"
#include "engine/effect/GroupNode.h"
#include "engine/engine/SingleThreadedEffectEngine.h"
#include "tests/support/EditorDriver.h"

namespace lumeditor::ui {
namespace {

using Property = emberlume::AnimatedProperty<glm::dvec3>;

class SceneWindowNodeOverlayTest : public test::SceneWindowFixture {
protected:
    // A 2D effect with two groups at (-0.5, 0) and (0.5, 0), shown with a simulation.
    void openGroups() {
        emberlume::EffectAsset effect;
        effect.effect() = emberlume::Effect(false);
        auto& scene = effect.effect().sceneGraph();
        scene.add<emberlume::GroupNode>(emberlume::id_t()).position() = Property(0.0, glm::dvec3(-0.5, 0.0, 0.0));
        scene.add<emberlume::GroupNode>(emberlume::id_t()).position() = Property(0.0, glm::dvec3(0.5, 0.0, 0.0));
        openAsset(effect);
        // Built from the opened project's effect, not from the local one, which ends with this
        // function.
        engine = std::make_unique<emberlume::SingleThreadedEffectEngine>(asset().effect(), 64);
        // The window gets a bare pointer, and the member engine keeps the object alive through the
        // test.
        window.effectEngine(engine.get());
        // Gives the window its frame position and size, which onScreen() needs.
        frame();
    }

    ImVec2 onScreen(const glm::dvec3& world) const {
        // The aspect ratio is 1 because the scene frame is square. The domain needs no draw list,
        // as it only converts a point.
        rendering::Camera camera(asset().cameraSettings(), 1.0, asset().effect().is3d());
        DrawDomain domain(nullptr, window.framePosition(), window.frameSize(), camera.viewMatrix(),
                          camera.projectionMatrix());
        return domain.worldToScreen(world);
    }

    std::unique_ptr<emberlume::SingleThreadedEffectEngine> engine;
    test::EventRecorder<NodePositionEvent> positions;
};

TEST_F(SceneWindowNodeOverlayTest, TheWindowOwnsTheGroupAndLightOverlaysEnabled) {
    ASSERT_NE(window.overlay<GroupNodeOverlay>(), nullptr);
    ASSERT_NE(window.overlay<LightSourceOverlay>(), nullptr);
    EXPECT_TRUE(window.overlay<GroupNodeOverlay>()->enabled());
    EXPECT_TRUE(window.overlay<LightSourceOverlay>()->enabled());
}

TEST_F(SceneWindowNodeOverlayTest, DraggingAGroupsHandleInTheImageSelectsAndMovesItWithoutTurningTheCamera) {
    openGroups();
    // The groups were added with default ids, so the id is looked up by position in the graph.
    const emberlume::id_t second = asset().effect().sceneGraph().atIndex(1).id();
    const emberlume::CameraSettings camera = asset().cameraSettings();
    const ImVec2 handle = onScreen(glm::dvec3(0.5, 0.0, 0.0));
    const ImVec2 target = onScreen(glm::dvec3(0.25, 0.5, 0.0));
    // The way is 50 pixels across and 100 vertically, made in two frames of half each.
    leftDrag(handle, ImVec2((target.x - handle.x) * 0.5f, (target.y - handle.y) * 0.5f), 2);
    // Delivers the position events that are still queued before the recorder is read.
    events::EventChannel::dispatch<NodePositionEvent>();
    EXPECT_EQ(selection.selectedNode(), second);
    ASSERT_FALSE(positions.events.empty());
    EXPECT_EQ(positions.events.back().objectId, second);
    // The group has a single key, so the first point holds the dragged position.
    const glm::dvec3 moved = positions.events.back().property.keyframes().points().front().value;
    // The frame is 400 pixels for 2 units: a pixel is 0.005.
    EXPECT_NEAR(moved.x, 0.25, 0.01);
    EXPECT_NEAR(moved.y, 0.5, 0.01);
    // The press belongs to the handle, so the camera must equal the copy taken before the drag.
    EXPECT_EQ(asset().cameraSettings(), camera);
    EXPECT_FALSE(sceneState.activeGizmo().has_value()) << "the drag ended with the release";
}

}
}
