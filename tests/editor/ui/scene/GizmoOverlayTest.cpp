/*
 * Checks which gizmos each kind of node allows, and the tool bar that chooses them and sets snap
 * steps and camera speed. The first two tests call GizmoOverlay's functions directly. The others
 * work on a real window: they select a node, draw a frame, find the bar's items by scanning its
 * row, and then click, drag or type at the places found. Results are read from the scene state,
 * the user settings and the logged events, so the log is cleared between the steps of a test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "editor/ui/scene/GizmoOverlay.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/DirectionalLightSource.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/PlaneCollider.h"
#include "engine/effect/PointLightSource.h"
#include "engine/effect/SpotLightSource.h"
#include "tests/editor/ui/scene/SceneWindowFixture.h"

namespace lumeditor::ui {
namespace {

using Shape = emberlume::ParticleEmitter::Shape;

// Node ids in the order they are added.
enum SampleNode : unsigned {
    group = 0,
    pointEmitter,
    pathEmitter,
    boxEmitter,
    attraction,
    infiniteAcceleration,
    acceleration,
    directionalLight,
    pointLight,
    spotLight,
    planeCollider,
};

// Adds one node for each SampleNode enumerator, in the same order. The enumerators are used as
// ids, so a node put in the middle needs its enumerator at the same place, or every later row
// tests the wrong node.
emberlume::EffectAsset sampleScene(bool is3d) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    auto& scene = asset.effect().sceneGraph();
    // The group is added first and is the parent of all the others.
    auto root = scene.add<emberlume::GroupNode>(emberlume::id_t()).id();
    scene.add<emberlume::ParticleEmitter>(root).shape(Shape::point);
    scene.add<emberlume::ParticleEmitter>(root).shape(Shape::path);
    scene.add<emberlume::ParticleEmitter>(root).shape(Shape::cuboid);
    scene.add<emberlume::AttractionField>(root);
    // Two acceleration fields that differ in the infinite flag alone, so the table can show that
    // the flag decides over rotation and scaling.
    scene.add<emberlume::AccelerationField>(root).infinite(true);
    scene.add<emberlume::AccelerationField>(root).infinite(false);
    scene.add<emberlume::DirectionalLightSource>(root);
    scene.add<emberlume::PointLightSource>(root);
    scene.add<emberlume::SpotLightSource>(root);
    scene.add<emberlume::PlaneCollider>(root);
    // Gives the tool bar test a particle type with id 0 to select in place of a node.
    asset.effect().particleTypes().add();
    return asset;
}

// The table has no column for translation, which is the kind the window falls back to when the
// chosen one is not allowed.
TEST(GizmoKindsTest, EveryKindOfNodeAllowsItsGizmos) {
    struct Row {
        std::string name;
        unsigned node;
        bool rotation;
        bool scaling;
    };
    const std::vector<Row> rows = {
        {"group", group, true, true},
        {"point emitter", pointEmitter, false, false},
        {"path emitter", pathEmitter, false, false},
        {"cuboid emitter", boxEmitter, true, true},
        {"finite attraction field", attraction, false, true},
        {"infinite field", infiniteAcceleration, false, false},
        {"finite acceleration field", acceleration, true, true},
        {"directional light", directionalLight, true, false},
        {"point light", pointLight, false, true},
        {"spot light", spotLight, true, true},
        {"collider", planeCollider, true, true},
    };
    emberlume::EffectAsset asset = sampleScene(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto allowed = GizmoOverlay::allowedKinds(asset.effect().sceneGraph().at(emberlume::id_t(row.node)));
        EXPECT_EQ(allowed.rotation, row.rotation);
        EXPECT_EQ(allowed.scaling, row.scaling);
    }
}

// Steps outside a range are pulled to its nearest end: 0 becomes 0.01 for translation but 1 for
// rotation, and 720 degrees become 180.
TEST(GizmoKindsTest, SnapStepsFromThePreferencesStayInTheToolBarsRanges) {
    struct Row {
        std::string name;
        double distance;
        GizmoType3d kind;
        double step;
    };
    // Every comparison with NaN is false, so a plain clamp would hand it through unchanged; the
    // table asks for the lower limit instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Row> rows = {
        {"translation in range", 0.5, GizmoType3d::translation, 0.5},
        {"translation zero", 0.0, GizmoType3d::translation, 0.01},
        {"translation negative", -3.0, GizmoType3d::translation, 0.01},
        {"translation large", 1e9, GizmoType3d::translation, 10.0},
        {"rotation zero", 0.0, GizmoType3d::rotation, 1.0},
        {"rotation large", 720.0, GizmoType3d::rotation, 180.0},
        {"scaling not a number", nan, GizmoType3d::scaling, 0.01},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings::SceneSettings settings;
        // The same distance goes into all three settings, so the result depends only on the kind
        // that is asked for.
        settings.snapTranslation.distance = row.distance;
        settings.snapRotation.distance = row.distance;
        settings.snapScaling.distance = row.distance;
        EXPECT_DOUBLE_EQ(GizmoOverlay::snapDistance(settings, row.kind), row.step);
    }
}

// The tool bar's row, left to right: move, rotate, scale; three snap toggles each with its
// field; the camera speed label and its field.
enum ToolBarItem : std::size_t {
    // These values index the list returned by toolBar(), so they must follow the order on screen.
    // itemCount, being last, is also the number of items expected.
    moveButton = 0,
    rotateButton,
    scaleButton,
    translationSnapToggle,
    translationStep,
    rotationSnapToggle,
    rotationStep,
    scalingSnapToggle,
    scalingStep,
    speedLabel,
    speedField,
    itemCount,
};

// Opens the 3D sample scene in a window of fixed image size and offers helpers to find and work
// the tool bar.
class GizmoOverlayTest : public test::SceneWindowFixture {
protected:
    GizmoOverlayTest() {
        // The size is set before the first frame. The image must be wide enough for the whole row
        // and more than 200 pixels high, since toolBar() parks the mouse there.
        windowSize = windowSizeFor(ImVec2(700.0f, 300.0f));
        openAsset(sampleScene(true));
        frame();
    }

    // The vertical middle of the row: one item spacing below the image's top edge, then half the
    // height of a framed widget. It needs a frame to have been drawn, as the image's position
    // comes from the window.
    float rowY() const {
        return window.imagePanel().imagePosition().y + ImGui::GetStyle().ItemSpacing.y + 0.5f * ImGui::GetFrameHeight();
    }
    // Finds the items from left to right, and gives an empty list when the bar is hidden. The
    // mouse is then parked 200 pixels down in the image and a frame is drawn, so that no item
    // stays hovered for the step that follows.
    std::vector<FoundItem> toolBar() {
        ImVec2 p = window.imagePanel().imagePosition();
        std::vector<FoundItem> items = scanRow(rowY(), p.x + 1.0f, p.x + window.imagePanel().imageSize().x - 1.0f);
        mouse(ImVec2(p.x + 20.0f, p.y + 200.0f));
        frame();
        return items;
    }
    // Uses at(), so a list that is too short throws instead of reading past its end.
    void clickItem(const std::vector<FoundItem>& items, ToolBarItem item) { click(items.at(item).centre(rowY())); }
    // Key down and key up each get their own frame, so the window sees the key pressed and then
    // released.
    void press(int glfwKey) {
        key(glfwKey, true);
        frame();
        key(glfwKey, false);
        frame();
    }
};

// Only one row meets both conditions. The others fail one each: a 2D effect, nothing selected,
// something other than a node, or an id that no longer leads to a node.
TEST_F(GizmoOverlayTest, TheToolBarShowsOnlyForASelectedNodeOfA3dEffect) {
    struct Row {
        std::string name;
        bool is3d;
        // Runs after the asset is opened, so it acts on the selection the new asset starts with.
        std::function<void(SelectionState&)> select;
        std::size_t items;
    };
    const std::vector<Row> rows = {
        {"3D with a node", true, [](SelectionState& s) { s.selectNode(emberlume::id_t(group)); }, itemCount},
        {"2D with a node", false, [](SelectionState& s) { s.selectNode(emberlume::id_t(group)); }, 0},
        {"3D with nothing", true, [](SelectionState& s) { s.deselectObject(); }, 0},
        {"3D with a particle type", true, [](SelectionState& s) { s.selectParticleType(emberlume::id_t(0)); }, 0},
        {"3D with a node that is gone", true, [](SelectionState& s) { s.selectNode(emberlume::id_t(77)); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new asset for each row, so no row depends on the one before. The id 77 is free in it,
        // since its nodes have the ids 0 to 10.
        openAsset(sampleScene(row.is3d));
        row.select(selection);
        frame();
        EXPECT_EQ(toolBar().size(), row.items);
    }
}

// Starts with a spot light, which allows all three kinds, and then selects nodes that lack one of
// them.
TEST_F(GizmoOverlayTest, ButtonsAndKeysChooseTheKindsTheNodeAllows) {
    selection.selectNode(emberlume::id_t(spotLight));
    frame();
    std::vector<FoundItem> items = toolBar();
    // Without the full row the indices used below would name the wrong items, so the test stops
    // here.
    ASSERT_EQ(items.size(), itemCount);
    // The row ends at the image's right edge.
    float right = window.imagePanel().imagePosition().x + window.imagePanel().imageSize().x;
    EXPECT_NEAR(items[speedField].right, right, 12.0f);

    clickItem(items, rotateButton);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::rotation);
    clickItem(items, scaleButton);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::scaling);
    clickItem(items, moveButton);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::translation);
    press(GLFW_KEY_E);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::rotation);
    press(GLFW_KEY_R);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::scaling);
    press(GLFW_KEY_W);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::translation);

    // A point light can not turn: the rotation chosen falls back to moving, and neither the
    // button nor E choose it again.
    press(GLFW_KEY_E);
    // Makes sure that rotation really is active before the selection changes; otherwise the
    // fallback to translation would prove nothing.
    ASSERT_EQ(sceneState.gizmoType(), GizmoType3d::rotation);
    selection.selectNode(emberlume::id_t(pointLight));
    frame();
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::translation);
    // The places found for the spot light are used again for the other nodes, so the row has to
    // keep its layout when a button is not allowed.
    clickItem(items, rotateButton);
    press(GLFW_KEY_E);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::translation);
    // Scaling is allowed for a point light, so this shows that the keys still work and that only
    // rotation was refused.
    press(GLFW_KEY_R);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::scaling);

    // A directional light can not scale.
    selection.selectNode(emberlume::id_t(directionalLight));
    // The fallback happens while a frame is drawn, so the type is read after one. Here it is
    // scaling that has to give way.
    frame();
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::translation);
    clickItem(items, scaleButton);
    press(GLFW_KEY_R);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::translation);
    press(GLFW_KEY_E);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::rotation);
}

// The gizmo starts as translation and has to stay so through three situations in which the same
// keys mean something else.
TEST_F(GizmoOverlayTest, KeysDoNotSwitchWhileFlyingOrTyping) {
    selection.selectNode(emberlume::id_t(group));
    frame();
    std::vector<FoundItem> items = toolBar();
    ASSERT_EQ(items.size(), itemCount);
    // Right button held: W, E and R fly the camera instead.
    mouse(imageCentre());
    // The button stays down over both key presses, and the type is read after it is let go, so a
    // switch made late would be noticed too.
    button(1, true);
    frame();
    press(GLFW_KEY_E);
    press(GLFW_KEY_R);
    button(1, false);
    frame();
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::translation);
    // Ctrl held.
    ctrl(true);
    press(GLFW_KEY_E);
    ctrl(false);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::translation);
    // A snap field being typed into: a double click turns the drag into a text field.
    doubleClick(items[translationStep].centre(rowY()));
    // Confirms that the field really takes text; otherwise the E below would not be typed into
    // anything.
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    press(GLFW_KEY_E);
    EXPECT_EQ(sceneState.gizmoType(), GizmoType3d::translation);
}

// Works the fields by mouse and keyboard and compares the stored settings with the events sent.
// The order matters, since each step starts from the values the one before left behind.
TEST_F(GizmoOverlayTest, SnapAndSpeedFieldsAreClampedAndSentThroughThePreferences) {
    selection.selectNode(emberlume::id_t(group));
    frame();
    std::vector<FoundItem> items = toolBar();
    ASSERT_EQ(items.size(), itemCount);
    // A reference to the live settings, which follows each change, while the next line keeps a
    // copy of the starting values to compare with.
    const settings::SceneSettings& scene = userSettings.sceneSettings;
    settings::SceneSettings before = scene;

    // Switching rotation snapping sends all three settings, one of them changed.
    clickItem(items, rotationSnapToggle);
    ASSERT_EQ(log.snaps.size(), 1u);
    EXPECT_EQ(log.snaps[0].snapTranslation, before.snapTranslation);
    // The toggle flips the flag and keeps the step, which is 10 degrees at the start.
    EXPECT_EQ(log.snaps[0].snapRotation, settings::SceneSettings::SnapSetting(!before.snapRotation.enabled, 10.0));
    EXPECT_EQ(log.snaps[0].snapScaling, before.snapScaling);
    EXPECT_EQ(scene.snapRotation.enabled, !before.snapRotation.enabled);

    // Dragging the rotation step far to the left stays at 1 degree.
    log.clear();
    ImVec2 field = items[rotationStep].centre(rowY());
    // Eighty pixels to the left in eight moves, meant to go well past the lower end so that the
    // limit is what stops it.
    leftDrag(field, ImVec2(-80.0f, 0.0f), 8);
    ASSERT_FALSE(log.snaps.empty());
    EXPECT_EQ(log.snaps.back().snapRotation.distance, 1.0);
    EXPECT_EQ(scene.snapRotation.distance, 1.0);

    // Typing 200 gives 180.
    log.clear();
    doubleClick(field);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    type("200");
    // Guards back() on the next line, which is undefined for an empty list.
    ASSERT_FALSE(log.snaps.empty());
    EXPECT_EQ(log.snaps.back().snapRotation.distance, 180.0);
    EXPECT_EQ(scene.snapRotation.distance, 180.0);
    // A click outside the field ends the text input, so the next double click starts afresh.
    click(imageCentre());

    // Typing a number that is not finite changes and sends nothing.
    log.clear();
    doubleClick(items[translationStep].centre(rowY()));
    type("nan");
    click(imageCentre());
    // Any event that does arrive must carry a finite step; the stored value is checked separately
    // below.
    for (const SceneSetSnapEvent& snap : log.snaps) {
        EXPECT_TRUE(std::isfinite(snap.snapTranslation.distance));
    }
    EXPECT_TRUE(std::isfinite(scene.snapTranslation.distance));
    EXPECT_TRUE(log.errors.empty());

    // The camera speed cannot leave -5 ... 5; each change is one event.
    log.clear();
    leftDrag(items[speedField].centre(rowY()), ImVec2(40.0f, 0.0f), 10);
    ASSERT_FALSE(log.speeds.empty());
    EXPECT_EQ(scene.cameraSpeed, 5);
    // No value may pass 5 and none may repeat the one before it, so pulling on at the end of the
    // range must not send the same speed again. The first event has nothing before it to compare
    // with.
    for (std::size_t i = 0; i < log.speeds.size(); ++i) {
        EXPECT_LE(log.speeds[i].cameraSpeed, 5);
        if (i > 0) {
            EXPECT_NE(log.speeds[i].cameraSpeed, log.speeds[i - 1].cameraSpeed);
        }
    }
}

// Vertices drawn in the last frame inside the tool bar's row between two x.
int drawnInRow(float y, float left, float right) {
    // Half the height of a framed widget, so the band around y covers just this row and not what
    // is drawn in the image below it.
    const float half = 0.5f * ImGui::GetFrameHeight();
    int count = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; data != nullptr && list < data->CmdListsCount; ++list) {
        for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
            if (vertex.pos.x > left && vertex.pos.x < right && vertex.pos.y > y - half && vertex.pos.y < y + half) {
                ++count;
            }
        }
    }
    return count;
}

// Changing a step sends an event in the middle of a frame. This test makes sure that the items to
// the right of the dragged field are still drawn in that same frame.
TEST_F(GizmoOverlayTest, EveryItemIsDrawnInEveryFrameOfASnapFieldDrag) {
    selection.selectNode(emberlume::id_t(group));
    frame();
    std::vector<FoundItem> items = toolBar();
    ASSERT_EQ(items.size(), itemCount);
    const float y = rowY();
    struct Span {
        std::string name;
        ToolBarItem first;
        ToolBarItem last;
    };
    const std::vector<Span> spans = {{"rotation snap", rotationSnapToggle, rotationStep},
                                     {"scaling snap", scalingSnapToggle, scalingStep},
                                     {"camera speed", speedLabel, speedField}};
    std::vector<int> still;
    for (const Span& span : spans) {
        // Taken before the drag: if a span had no vertices even at rest, the checks during the
        // drag would say nothing.
        still.push_back(drawnInRow(y, items[span.first].left, items[span.last].right));
        ASSERT_GT(still.back(), 0) << span.name;
    }
    // The translation step dragged to the right: it changes in every frame of the drag.
    const ImVec2 from = items[translationStep].centre(y);
    // The pointer rests on the field for one frame before the button goes down, so the press finds
    // it hovered.
    mouse(from);
    frame();
    button(0, true);
    frame();
    int changedFrames = 0;
    for (int i = 1; i <= 6; ++i) {
        // Cleared for every frame, so the size below counts the events of this frame alone.
        log.clear();
        mouse(ImVec2(from.x + 10.0f * static_cast<float>(i), from.y));
        frame();
        SCOPED_TRACE("frame " + std::to_string(i) + " of the drag");
        EXPECT_LE(log.snaps.size(), 1u);
        changedFrames += log.snaps.empty() ? 0 : 1;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            // Measured from the left edge of the span's first item to the right edge of its last,
            // at the places found before the drag.
            EXPECT_GT(drawnInRow(y, items[spans[k].first].left, items[spans[k].last].right), 0) << spans[k].name;
        }
    }
    // Four of six is enough, because a drag field may not change on its first movement. Without
    // this check the test could pass with no change at all.
    EXPECT_GE(changedFrames, 4) << "the step changed in most frames of the drag";
    button(0, false);
    frame();
}

// The bad values are written straight into the settings, past the fields that would limit them.
// Changing something else must then send them back corrected.
TEST_F(GizmoOverlayTest, PreferencesOutOfRangeAreSentBackInRange) {
    userSettings.sceneSettings.snapTranslation.distance = 0.0;
    userSettings.sceneSettings.snapScaling.distance = -2.0;
    // The lowest 32-bit value: subtracting from it would overflow, so it has to be limited before
    // the drag is added.
    userSettings.sceneSettings.cameraSpeed = std::numeric_limits<std::int32_t>::min();
    selection.selectNode(emberlume::id_t(group));
    frame();
    std::vector<FoundItem> items = toolBar();
    ASSERT_EQ(items.size(), itemCount);
    // Only rotation is switched, but the event carries all three settings, so the other two show
    // up in it with their limits applied.
    clickItem(items, rotationSnapToggle);
    ASSERT_EQ(log.snaps.size(), 1u);
    EXPECT_EQ(log.snaps[0].snapTranslation.distance, GizmoOverlay::minSnapTranslation);
    EXPECT_EQ(log.snaps[0].snapScaling.distance, GizmoOverlay::minSnapScaling);
    // The speed field starts from the nearest end of its range.
    leftDrag(items[speedField].centre(rowY()), ImVec2(15.0f, 0.0f), 1);
    ASSERT_FALSE(log.speeds.empty());
    // From the lower end of -5, 15 pixels to the right amount to one step, hence -4. Counting from
    // the stored value would have stayed at the limit.
    EXPECT_EQ(log.speeds.back().cameraSpeed, -4);
}

}
}
