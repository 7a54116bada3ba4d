/*
 * Checks drawing a motion path with the mouse, from the first press to the keyframes stored in the
 * asset. The overlay is enabled, reset with the target object and its current path, and given a
 * frame; then a press and moves collect stroke points on screen, and the release stores them as
 * evenly timed keyframes in one undo entry and disables the overlay. For a node the values are
 * kept in its parent's space. Further tests cover point spacing, cancelling, a 3D effect and the
 * timing function on its own.
 */
#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/editor/ui/scene/OverlaySceneFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/events/NodeEvents.h"
#include "editor/events/ParticleTypePropertyEvents.h"
#include "editor/ui/scene/MotionPathDrawOverlay.h"
#include "engine/effect/GroupNode.h"
#include "tests/editor/ui/scene/OverlayTestSupport.h"

namespace lumeditor::ui {
namespace {

using property::EffectObjectId;
using property::EffectObjectType;
using test::OverlayScene;
using test::curveThrough;

// The ids follow the order in which drawingScene adds things: the parent is node 0, the child node
// 1 and the only particle type 0. Adding a node before the child would make this constant point
// elsewhere.
constexpr emberlume::id_t drawingChildId{1};
constexpr emberlume::id_t drawingTypeId{0};

// A child group under a parent that is moved, turned and scaled, so that the child's position
// keyframes, which are in the parent's space, lie elsewhere in the scene than their values say.
emberlume::EffectAsset drawingScene(bool is3d) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    auto& scene = asset.effect().sceneGraph();
    auto& parent = scene.add<emberlume::GroupNode>(emberlume::id_t());
    // The child's first keyframe (0, 0, 0) therefore shows at (0.1, 0.05) and not at the scene's
    // origin, and the scale of 0.5 halves the distances between its keyframes. A mix-up of the two
    // spaces cannot go unnoticed.
    parent.position().keyframes(curveThrough({glm::dvec3(0.1, 0.05, 0.0)}));
    parent.rotation().keyframes(curveThrough({glm::dvec3(30.0, 0.0, 0.0)}));
    parent.scale().keyframes(curveThrough({glm::dvec3(0.5, 0.5, 1.0)}));
    auto& child = scene.add<emberlume::GroupNode>(parent.id());
    child.position().keyframes(
        curveThrough({glm::dvec3(0.0, 0.0, 0.0), glm::dvec3(0.2, 0.1, 0.0), glm::dvec3(0.4, -0.1, 0.0)}));
    asset.effect().particleTypes().add();
    return asset;
}

class MotionPathDrawOverlayTest : public ::testing::Test {
protected:
    // TEST_F builds its fixture without arguments, so the 3D case is a derived class that passes
    // true.
    explicit MotionPathDrawOverlayTest(bool is3d = false) : scene(drawingScene(is3d)) {}

    MotionPathDrawOverlay& overlay() { return *scene.window.overlay<MotionPathDrawOverlay>(); }
    // The closing frame belongs to the start: the tests read the stroke or use the mouse right
    // after this call.
    void start(const EffectObjectId& object, const emberlume::AnimatedProperty<glm::dvec3>& path) {
        overlay().enable(true);
        overlay().reset(object, path);
        scene.driver.frame();
    }
    const emberlume::Node& child() { return scene.driver.asset().effect().sceneGraph().at(drawingChildId); }
    // Evaluates the parent at time 0. The w of 1 makes the translation count, so (0, 0, 0) gives
    // (0.1, 0.05, 0) whatever the rotation and scale.
    glm::dvec3 parentToWorld(const glm::dvec3& value) {
        emberlume::Transform parent = scene.driver.asset().effect().sceneGraph().parentBaseTransform(
            drawingChildId, emberlume::RuntimeContext(0.0, 0.0));
        return glm::dvec3(parent.matrix() * glm::dvec4(value, 1.0));
    }

    OverlayScene scene;
};

class MotionPathDrawOverlay3dTest : public MotionPathDrawOverlayTest {
protected:
    MotionPathDrawOverlay3dTest() : MotionPathDrawOverlayTest(true) {}
};

TEST_F(MotionPathDrawOverlayTest, AClickWithoutDragOnAnEmptyPathGivesOneKeyframeAtTheClick) {
    const std::string before = scene.json();
    // Bound before the click and read after it, so the test relies on the edit changing the
    // particle type in place.
    const emberlume::ParticleType& type = scene.driver.asset().effect().particleTypes().at(drawingTypeId);
    start(EffectObjectId(drawingTypeId, EffectObjectType::particleType), emberlume::AnimatedProperty<glm::dvec3>());
    ImVec2 at = scene.screen(glm::dvec3(0.2, -0.1, 0.0));
    scene.driver.click(at);
    // The expected value is the clicked pixel taken back into the scene, which allows a tolerance
    // of 1e-9; the check against the intended 0.2 is looser.
    glm::dvec3 expected = scene.world(at);

    const auto& points = type.motionPath().keyframes().points();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].position, 0.0);
    EXPECT_NEAR(points[0].value.x, expected.x, 1e-9);
    EXPECT_NEAR(points[0].value.y, expected.y, 1e-9);
    EXPECT_NEAR(points[0].value.x, 0.2, 0.01);
    // The scene's plane, not the near plane's depth that the 2D camera unprojects to.
    EXPECT_EQ(points[0].value.z, 0.0);
    EXPECT_FALSE(overlay().enabled());
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

TEST_F(MotionPathDrawOverlayTest, ANodesStrokeIsKeptInItsParentsSpaceAndContinuesItsPath) {
    const std::string before = scene.json();
    // A copy, because drawing replaces the child's path and the old values are still needed for
    // comparison.
    const emberlume::AnimatedProperty<glm::dvec3> old = child().position();
    start(EffectObjectId(drawingChildId, EffectObjectType::node), old);
    // The old keyframes are where the parent puts them on screen.
    ASSERT_EQ(overlay().stroke().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ImVec2 expected = scene.domain().worldToScreen(parentToWorld(old.keyframes().points()[i].value));
        EXPECT_NEAR(overlay().stroke()[i].x, expected.x, 0.01f);
        EXPECT_NEAR(overlay().stroke()[i].y, expected.y, 0.01f);
    }
    // Rounded down to whole pixels, so that the mouse positions derived from it are whole too. The
    // press lands less than 2 pixels from the last old point, too close to add another, so only
    // the two moves add points: 3 + 2 = 5.
    ImVec2 last(std::floor(overlay().stroke().back().x), std::floor(overlay().stroke().back().y));
    ImVec2 first(last.x + 60.0f, last.y + 10.0f);
    ImVec2 second(last.x + 120.0f, last.y - 30.0f);
    scene.driver.press(last);
    scene.driver.moveTo(first);
    scene.driver.moveTo(second);
    scene.driver.release();

    const auto& points = child().position().keyframes().points();
    ASSERT_EQ(points.size(), 5u);
    // Five keyframes lie at i / 4, so the three old ones are retimed as well.
    const std::vector<double> positions = {0.0, 0.25, 0.5, 0.75, 1.0};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(points[i].position, positions[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // Exact equality: the old values have to survive unchanged, which a trip through screen
        // coordinates would not guarantee.
        EXPECT_EQ(points[i].value, old.keyframes().points()[i].value);
    }
    const ImVec2 drawn[] = {first, second};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        glm::dvec3 world = parentToWorld(points[3 + i].value);
        glm::dvec3 expected = scene.world(drawn[i]);
        EXPECT_NEAR(world.x, expected.x, 1e-9);
        EXPECT_NEAR(world.y, expected.y, 1e-9);
        EXPECT_NEAR(world.z, 0.0, 1e-12);
    }
    // Two control points for each of the five keyframes, all zero.
    EXPECT_EQ(child().position().keyframes().controlPoints(), std::vector<glm::dvec3>(10, glm::dvec3(0.0)));
    EXPECT_FALSE(overlay().enabled());
    EXPECT_EQ(scene.undoCount(), 1u);
    // points refers into the path that undo takes back, so it should not be read from here on.
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

TEST_F(MotionPathDrawOverlayTest, PointsAreSpacedByTwiceTheFontSize) {
    start(EffectObjectId(drawingTypeId, EffectObjectType::particleType), emberlume::AnimatedProperty<glm::dvec3>());
    ImVec2 from = scene.screen(glm::dvec3(0.0));
    float spacing = 2.0f * ImGui::GetFontSize();
    scene.driver.press(from);
    struct Row {
        std::string name;
        float dx;
        std::size_t points;
    };
    // The rows share one held stroke, so their order matters. Distance counts from the last point
    // kept, not from the press: with a spacing of 26 pixels the moves reach 25, 27, 39 and 54,
    // which are 25, 27, 12 and 27 away from that point, so only the second and fourth add one.
    const std::vector<Row> rows = {
        {"past the drag threshold but too close", spacing - 1.0f, 1u},
        {"just beyond", spacing + 1.0f, 2u},
        {"too close to the new point", spacing + spacing * 0.5f, 2u},
        {"beyond the new point", 2.0f * spacing + 2.0f, 3u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scene.driver.moveTo(ImVec2(from.x + row.dx, from.y));
        EXPECT_EQ(overlay().stroke().size(), row.points);
    }
    // The release adds no point of its own, so the three stroke points become three keyframes.
    scene.driver.release();
    EXPECT_EQ(scene.driver.asset().effect().particleTypes().at(drawingTypeId).motionPath().keyframes().points().size(),
              3u);
}

TEST_F(MotionPathDrawOverlayTest, EndingAndCancelling) {
    struct Row {
        std::string name;
        std::function<void(OverlayScene&)> gesture;
        bool enabledAfter;
        std::size_t undoEntries;
    };
    const std::vector<Row> rows = {
        {"a right click before the first point cancels",
         [](OverlayScene& s) { s.driver.click(s.screen(glm::dvec3(0.0)), 1); }, false, 0u},
        {"a right click on a started stroke does nothing",
         [](OverlayScene& s) {
             ImVec2 at = s.screen(glm::dvec3(0.0));
             s.driver.press(at);
             s.driver.moveTo(ImVec2(at.x + 50.0f, at.y));
             // The right button is set on the IO directly, down for one frame and up for the next,
             // while the left button stays held.
             ImGui::GetIO().MouseDown[1] = true;
             s.driver.frame();
             ImGui::GetIO().MouseDown[1] = false;
             s.driver.frame();
         },
         true, 0u},
        {"a release outside the scene view still finishes",
         [](OverlayScene& s) {
             ImVec2 at = s.screen(glm::dvec3(0.0));
             s.driver.press(at);
             s.driver.moveTo(ImVec2(at.x + 50.0f, at.y));
             s.driver.moveTo(ImVec2(1200.0f, 700.0f));
             s.driver.release();
         },
         false, 1u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A scene for each row keeps undo entries and the overlay's state from carrying over to
        // the next; the fixture's own scene stays unused.
        OverlayScene fresh(drawingScene(false));
        auto& drawing = *fresh.window.overlay<MotionPathDrawOverlay>();
        drawing.enable(true);
        drawing.reset(EffectObjectId(drawingTypeId, EffectObjectType::particleType),
                      emberlume::AnimatedProperty<glm::dvec3>());
        fresh.driver.frame();
        row.gesture(fresh);
        EXPECT_EQ(drawing.enabled(), row.enabledAfter);
        EXPECT_EQ(fresh.undoCount(), row.undoEntries);
        // The second gesture ends with the left button still held, so it is let go here.
        ImGui::GetIO().MouseDown[0] = false;
    }
}

TEST_F(MotionPathDrawOverlay3dTest, A3dEffectIsNeitherDrawnOnNorListenedTo) {
    const std::string before = scene.json();
    start(EffectObjectId(drawingChildId, EffectObjectType::node), child().position());
    scene.driver.click(scene.screen(glm::dvec3(0.0)));
    EXPECT_TRUE(overlay().enabled());
    // The child has three keyframes, which in a 2D effect appear as three stroke points after
    // start; here none may.
    EXPECT_TRUE(overlay().stroke().empty());
    EXPECT_EQ(scene.json(), before);
}

TEST(MotionPathTimingTest, KeyframesAreEvenlyTimedAndKeepTheTemplatesSettings) {
    emberlume::AnimatedProperty<glm::dvec3> path;
    emberlume::Curve<glm::dvec3> spline(emberlume::CurveInterpolation::spline);
    // The template's keyframe at 0.3 and its control point of 4 must not show up in any result;
    // its spline interpolation has to.
    spline.addPoint(0.3, glm::dvec3(9.0));
    spline.setControlPointValue(0, glm::dvec3(4.0));
    path.keyframes(spline);
    struct Row {
        std::string name;
        std::vector<glm::dvec3> values;
        std::vector<double> positions;
    };
    const std::vector<Row> rows = {
        {"none", {}, {}},
        {"one at 0", {glm::dvec3(1.0)}, {0.0}},
        {"three", {glm::dvec3(1.0), glm::dvec3(2.0), glm::dvec3(3.0)}, {0.0, 0.5, 1.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto timed = MotionPathDrawOverlay::timedPath(path, row.values);
        EXPECT_EQ(timed.keyframes().interpolation(), emberlume::CurveInterpolation::spline);
        // Keyframe i of n lies at i / (n - 1), so three values give 0, 0.5 and 1. For a single
        // value that rule would divide by zero, and it is placed at 0 instead; no values give no
        // keyframes.
        EXPECT_EQ(test::keyframePositions(timed.keyframes()), row.positions);
        // Two zero control points a keyframe, so three values give six and none gives an empty
        // list.
        EXPECT_EQ(timed.keyframes().controlPoints(), std::vector<glm::dvec3>(2 * row.values.size(), glm::dvec3(0.0)));
    }
}

}
}
