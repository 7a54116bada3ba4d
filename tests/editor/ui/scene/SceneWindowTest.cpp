/*
 * Tests the scene window from the crop calculation up to input in a running interface. The crop
 * rows call a static function and need no window. The other tests set a position, size and input
 * state, run frames through the fixture and then read the window's geometry, the project's camera
 * or the logged events. Input has to be set before the frame that should see it, and the pointer
 * usually rests over the image for one frame before a button goes down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/events/DialogEvents.h"
#include "engine/effect/GroupNode.h"
#include "tests/editor/ui/scene/DrawListRecording.h"
#include "tests/editor/ui/scene/SceneWindowFixture.h"

namespace lumeditor::ui {
namespace {

using property::EffectObjectId;
using property::EffectObjectType;

void expectVec(ImVec2 actual, ImVec2 expected, float tolerance = 1e-4f) {
    test::expectNearPoint(actual, expected, tolerance);
}

// The side is the longer extent of the region, and the offset centres the square on it. For 400 x
// 200 the side is 400 and the vertical offset (200 - 400) / 2 = -100, so a quarter of the texture
// is cut off at the top and at the bottom, leaving 0.75 to 0.25. The vertical texture coordinate
// falls from the first corner to the second.
TEST(SceneCropTest, TheSquareFrameIsCentredOnTheRegionAndCutOffByIt) {
    struct Row {
        std::string name;
        ImVec2 region;
        ImVec2 firstUV;
        ImVec2 secondUV;
        ImVec2 offset;
        float side;
    };
    // A region without width or height is not cropped: {0, 300} keeps the whole texture and a zero
    // offset, where centring would give -150. Negative extents count as 0, so the side never
    // becomes negative.
    const std::vector<Row> rows = {
        {"wide shows the middle band", {400, 200}, {0, 0.75f}, {1, 0.25f}, {0, -100}, 400},
        {"tall shows the middle column", {200, 400}, {0.25f, 1}, {0.75f, 0}, {-100, 0}, 400},
        {"square shows everything", {300, 300}, {0, 1}, {1, 0}, {0, 0}, 300},
        {"no width", {0, 300}, {0, 1}, {1, 0}, {0, 0}, 300},
        {"no area at all", {0, 0}, {0, 1}, {1, 0}, {0, 0}, 0},
        {"negative extent", {-5, -7}, {0, 1}, {1, 0}, {0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SceneWindow::SceneCrop crop = SceneWindow::sceneCrop(row.region);
        expectVec(crop.firstUV, row.firstUV);
        expectVec(crop.secondUV, row.secondUV);
        expectVec(crop.offset, row.offset);
        EXPECT_FLOAT_EQ(crop.side, row.side);
    }
}

// An effect with one group at (0.5, 0, -1), which the orbit row uses as its pivot. In 3D the
// camera is put at z = 2, so it stands sqrt(0.25 + 9), about 3.04, away from the group.
emberlume::EffectAsset flatAsset(bool is3d) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    auto& root = asset.effect().sceneGraph().add<emberlume::GroupNode>(emberlume::id_t());
    root.name("Root");
    emberlume::Curve<glm::dvec3> position;
    position.points() = {{0.0, glm::dvec3(0.5, 0.0, -1.0)}};
    // The points were written directly, so the cache is brought up to date before the curve is
    // handed to the node.
    position.updateCache();
    root.position().keyframes(position);
    if (is3d) {
        asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 2.0);
    }
    return asset;
}

class SceneWindowTest : public test::SceneWindowFixture {};

TEST_F(SceneWindowTest, TheOverlaysGetTheFrameOfThisFramesPanelAfterAMoveOrResize) {
    openAsset(flatAsset(false));
    struct Row {
        std::string name;
        ImVec2 position;
        ImVec2 region;
    };
    // The rows run in one window, each starting from the geometry the previous one left. The frame
    // sides are 400, 400, 300, 400 and 1000. Times 0.12 that is 48, 48, 36, 48 and 120, so the
    // square row is raised to the lower limit of 48 and only the large one gets a longer handle.
    const std::vector<Row> rows = {
        {"wide", {20, 20}, {400, 200}},
        {"moved", {150, 90}, {400, 200}},
        {"made square", {150, 90}, {300, 300}},
        {"made tall and moved", {30, 40}, {200, 400}},
        {"large", {10, 10}, {1000, 600}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        windowPosition = row.position;
        windowSize = windowSizeFor(row.region);
        // Just one frame after the change: a value that lags by a frame would still be that of the
        // previous row.
        frame();
        const ImagePanel& panel = window.imagePanel();
        expectVec(panel.imageSize(), row.region, 0.5f);
        SceneWindow::SceneCrop crop = SceneWindow::sceneCrop(panel.imageSize());
        expectVec(panel.firstTextureUV(), crop.firstUV);
        expectVec(panel.secondTextureUV(), crop.secondUV);
        ImVec2 p = panel.imagePosition();
        expectVec(window.framePosition(), ImVec2(p.x + crop.offset.x, p.y + crop.offset.y));
        expectVec(window.frameSize(), ImVec2(crop.side, crop.side));
        // The 3D manipulator works within this frame's scene frame.
        EXPECT_DOUBLE_EQ(sceneState.manipulator().handlePixels(), std::clamp(crop.side * 0.12, 48.0, 160.0));
        // The image lies inside the window of this frame, not the previous one.
        EXPECT_GE(p.x, row.position.x);
        // Catches a stale position when the window moves left, as from x = 150 to x = 30, where
        // the lower bound alone would pass.
        EXPECT_LT(p.x, row.position.x + ImGui::GetStyle().WindowPadding.x + 1.0f);
        EXPECT_FALSE(imageRegion() == nullptr);
        // The image fills the content, so the window gets no scroll bar.
        EXPECT_FALSE(ImGui::FindWindowByName(window.name().c_str())->ScrollbarY);
    }
    // 400 x 200: the middle half of the texture, the frame 100 above the image.
    EXPECT_TRUE(window.imagePanel().checkerboardEnabled());
}

// One receiver for both dialog events: it counts the requests for a new project and keeps the flag
// of each request to open one.
struct DialogRequests {
    int newProject = 0;
    std::vector<bool> open;
    void onEvent(const NewProjectDialogOpenEvent&) { ++newProject; }
    void onEvent(const OpenProjectDialogOpenEvent& event) { open.push_back(event.openProject); }
};

TEST_F(SceneWindowTest, WithoutAProjectTwoCentredButtonsAskForTheDialogsAtOnce) {
    DialogRequests requests;
    // The channel is given the address of a local object, so both subscriptions are taken back at
    // the end. The checks in between are all EXPECT, which carry on after a failure and so reach
    // that point.
    events::EventChannel::subscribe<NewProjectDialogOpenEvent>(&requests);
    events::EventChannel::subscribe<OpenProjectDialogOpenEvent>(&requests);
    // A request pending from before stays unresolved: without a project nothing is resolved.
    sceneState.requestGizmoSelection(EffectObjectId(emberlume::id_t(1), EffectObjectType::node), 0);
    // No asset has been opened, so the window shows its buttons in place of the image.
    frame();
    const ImGuiStyle& style = ImGui::GetStyle();
    // The content starts below the title bar and inside the padding, the same sum that
    // windowSizeFor() uses.
    ImVec2 content(windowPosition.x + style.WindowPadding.x,
                   windowPosition.y + ImGui::GetFontSize() + 2.0f * style.FramePadding.y + style.WindowPadding.y);
    // Two buttons of one frame height each are centred in the 400 pixels of content. With a frame
    // height of 20 the upper one would start at 180, and the clicks would go to 190 and to 210
    // plus the item spacing.
    float top = content.y + 0.5f * 400.0f - ImGui::GetFrameHeight();
    float middle = content.x + 200.0f;
    click(ImVec2(middle, top + 0.5f * ImGui::GetFrameHeight()));
    EXPECT_EQ(requests.newProject, 1);
    EXPECT_TRUE(requests.open.empty());
    click(ImVec2(middle, top + 1.5f * ImGui::GetFrameHeight() + style.ItemSpacing.y));
    EXPECT_EQ(requests.newProject, 1);
    // The flag is true: this button asks to open a project.
    EXPECT_EQ(requests.open, std::vector<bool>{true});
    // Left and right of the buttons is nothing to press.
    click(ImVec2(content.x + 5.0f, top + 0.5f * ImGui::GetFrameHeight()));
    click(ImVec2(content.x + 395.0f, top + 0.5f * ImGui::GetFrameHeight()));
    EXPECT_EQ(requests.newProject, 1);
    EXPECT_EQ(requests.open.size(), 1u);
    EXPECT_EQ(sceneState.gizmoRequests().size(), 1u);
    EXPECT_FALSE(sceneState.activeObject().has_value());
    // The image's child window exists only while a project is shown.
    EXPECT_TRUE(imageRegion() == nullptr);
    events::EventChannel::unsubscribe<NewProjectDialogOpenEvent>(&requests);
    events::EventChannel::unsubscribe<OpenProjectDialogOpenEvent>(&requests);
}

// Each row plays one input on a fresh project and compares the camera before and after. The region
// is 400 x 400, so the expected values divide pixel distances by 400.
TEST_F(SceneWindowTest, MouseAndKeysOverTheImageFlyTheProjectsCamera) {
    struct Row {
        std::string name;
        bool is3d;
        std::function<void(test::SceneWindowFixture&, SelectionState&)> input;
        // Given the camera before and after.
        std::function<void(const emberlume::CameraSettings&, const emberlume::CameraSettings&)> check;
    };
    auto unchanged = [](const emberlume::CameraSettings& before, const emberlume::CameraSettings& after) {
        EXPECT_EQ(before, after);
    };
    // Builds an input that holds the right button and the given keys for exactly one frame, so a
    // key moves the camera by one step. The keys are captured by value because the returned
    // function outlives this call.
    auto held = [](std::vector<int> keys, bool withCtrl) {
        return [keys, withCtrl](test::SceneWindowFixture& f, SelectionState&) {
            auto& self = f;
            self.mouse(self.imageCentre());
            // Lets the window see the pointer over the image before the button goes down.
            self.frame();
            self.button(1, true);
            self.ctrl(withCtrl);
            for (int k : keys) {
                self.key(k, true);
            }
            self.frame();
            for (int k : keys) {
                self.key(k, false);
            }
            self.ctrl(false);
            self.button(1, false);
            self.frame();
        };
    };
    // Shift stays down from before the press until after the release, so no frame of the drag
    // counts as a plain one.
    auto shiftDrag = [](test::SceneWindowFixture& f) {
        f.shift(true);
        f.rightDrag({40, 0});
        f.shift(false);
    };
    // The distance one key moves the camera in one frame. With two keys each axis gets the full
    // step: the diagonal is not shortened.
    const double s = 0.02;
    const std::vector<Row> rows = {
        {"2D right-drag moves the view with the mouse", false,
         [](test::SceneWindowFixture& f, SelectionState&) { f.rightDrag({40, 20}); },
         [](const auto& before, const auto& after) {
             // 40 pixels to the right take the camera 0.1 to the left, and 20 pixels down take it
             // 0.05 up, so the picture goes along with the mouse.
             EXPECT_NEAR(after.position.x, before.position.x - 40.0 / 400.0, 1e-6);
             EXPECT_NEAR(after.position.y, before.position.y + 20.0 / 400.0, 1e-6);
         }},
        {"3D right-drag looks around", true,
         [](test::SceneWindowFixture& f, SelectionState&) { f.rightDrag({40, 20}); },
         [](const auto& before, const auto& after) {
             // A drag over the whole 400 pixels would turn by 90, so 40 pixels give 9 of yaw and
             // 20 give 4.5 of pitch, both subtracted.
             EXPECT_NEAR(after.yaw, before.yaw - 40.0 / 400.0 * 90.0, 1e-6);
             EXPECT_NEAR(after.pitch, before.pitch - 20.0 / 400.0 * 90.0, 1e-6);
             EXPECT_EQ(after.position, before.position);
         }},
        {"3D Shift right-drag orbits the selected node", true,
         [shiftDrag](test::SceneWindowFixture& f, SelectionState& selection) {
             // Id 0 is the group from flatAsset(), whose position is the pivot below.
             selection.selectNode(emberlume::id_t(0));
             shiftDrag(f);
         },
         [](const auto& before, const auto& after) {
             glm::dvec3 pivot(0.5, 0.0, -1.0);
             // An orbit keeps the distance to the pivot while position and yaw change.
             EXPECT_NEAR(glm::length(after.position - pivot), glm::length(before.position - pivot), 1e-9);
             EXPECT_NE(after.position, before.position);
             EXPECT_NE(after.yaw, before.yaw);
         }},
        {"3D Shift right-drag with a particle type selected moves nothing", true,
         [shiftDrag](test::SceneWindowFixture& f, SelectionState& selection) {
             // The same number as the group's id, so taking a particle type for a node would start
             // an orbit and fail the row.
             selection.selectParticleType(emberlume::id_t(0));
             shiftDrag(f);
         },
         unchanged},
        {"3D Shift right-drag with nothing selected moves nothing", true,
         [shiftDrag](test::SceneWindowFixture& f, SelectionState&) { shiftDrag(f); },
         unchanged},
        {"both buttons dragging moves nothing", false,
         [](test::SceneWindowFixture& f, SelectionState&) {
             auto& self = f;
             ImVec2 start = self.imageCentre();
             self.mouse(start);
             self.frame();
             self.button(0, true);
             // Both buttons go down in the same frame, so neither drag has a head start.
             self.button(1, true);
             self.frame();
             self.mouse(ImVec2(start.x + 40, start.y + 20));
             self.frame();
             self.button(0, false);
             self.button(1, false);
             self.frame();
         },
         unchanged},
        {"2D wheel zooms in by a step", false,
         [](test::SceneWindowFixture& f, SelectionState&) {
             auto& self = f;
             self.mouse(self.imageCentre());
             self.frame();
             // ImGui clears the wheel at the end of a frame, so only the next frame sees this step
             // and the one after adds nothing. The reciprocal of the zoom grows by 0.1: a zoom of
             // 1 would become 1 / 1.1, about 0.909.
             ImGui::GetIO().MouseWheel = 1.0f;
             self.frame();
             self.frame();
         },
         [](const auto& before, const auto& after) { EXPECT_NEAR(after.zoom, 1.0 / (0.1 + 1.0 / before.zoom), 1e-9); }},
        {"3D wheel moves forward", true,
         [](test::SceneWindowFixture& f, SelectionState&) {
             auto& self = f;
             self.mouse(self.imageCentre());
             self.frame();
             ImGui::GetIO().MouseWheel = 2.0f;
             self.frame();
             self.frame();
         },
         [](const auto& before, const auto& after) {
             // Two wheel steps of 0.1 each take the camera from z = 2 to z = 1.8, since it looks
             // along negative z.
             EXPECT_NEAR(after.position.z, before.position.z - 0.2, 1e-9);
         }},
        {"2D W and D in one frame", false, held({GLFW_KEY_W, GLFW_KEY_D}, false),
         [s](const auto& before, const auto& after) {
             // In 2D these keys lower both coordinates, while in 3D the same pair raises x and
             // lowers z.
             EXPECT_NEAR(after.position.x, before.position.x - s, 1e-9);
             EXPECT_NEAR(after.position.y, before.position.y - s, 1e-9);
         }},
        {"3D W and D in one frame", true, held({GLFW_KEY_W, GLFW_KEY_D}, false),
         [s](const auto& before, const auto& after) {
             EXPECT_NEAR(after.position.x, before.position.x + s, 1e-9);
             EXPECT_NEAR(after.position.z, before.position.z - s, 1e-9);
         }},
        {"2D A and S in one frame", false, held({GLFW_KEY_A, GLFW_KEY_S}, false),
         [s](const auto& before, const auto& after) {
             // The exact opposite of W and D in 2D.
             EXPECT_NEAR(after.position.x, before.position.x + s, 1e-9);
             EXPECT_NEAR(after.position.y, before.position.y + s, 1e-9);
         }},
        {"3D A and S in one frame", true, held({GLFW_KEY_A, GLFW_KEY_S}, false),
         [s](const auto& before, const auto& after) {
             EXPECT_NEAR(after.position.x, before.position.x - s, 1e-9);
             EXPECT_NEAR(after.position.z, before.position.z + s, 1e-9);
         }},
        {"3D E and Q cancel", true, held({GLFW_KEY_E, GLFW_KEY_Q}, false), unchanged},
        {"3D E rises", true, held({GLFW_KEY_E}, false),
         [s](const auto& before, const auto& after) { EXPECT_NEAR(after.position.y, before.position.y + s, 1e-9); }},
        {"2D E and Q do nothing", false, held({GLFW_KEY_E, GLFW_KEY_Q}, false), unchanged},
        {"Ctrl keeps the keys from flying", true, held({GLFW_KEY_W, GLFW_KEY_A, GLFW_KEY_E}, true), unchanged},
        {"keys without the right button do nothing", true,
         [](test::SceneWindowFixture& f, SelectionState&) {
             auto& self = f;
             self.mouse(self.imageCentre());
             self.frame();
             // The pointer is over the image, so the missing right button is all that keeps the
             // camera still.
             self.key(GLFW_KEY_W, true);
             self.frame();
             self.key(GLFW_KEY_W, false);
             self.frame();
         },
         unchanged},
        {"a drag beside the window does nothing", false,
         [](test::SceneWindowFixture& f, SelectionState&) {
             auto& self = f;
             // The window starts at (20, 20) with 400 x 400 of content, so both the press and the
             // movement lie outside it.
             self.mouse(ImVec2(900, 600));
             self.frame();
             self.button(1, true);
             self.frame();
             self.mouse(ImVec2(950, 650));
             self.frame();
             self.button(1, false);
             self.frame();
         },
         unchanged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Opening a new asset undoes the camera movement of the previous row. The selection and
        // the log outlive the project, so they are reset separately.
        openAsset(flatAsset(row.is3d));
        selection.deselectObject();
        log.clear();
        frame();
        // A copy, because the input changes the project's own settings.
        emberlume::CameraSettings before = camera();
        row.input(*this, selection);
        frame();
        EXPECT_TRUE(log.errors.empty());
        row.check(before, camera());
    }
}

TEST_F(SceneWindowTest, AWindowWithoutAreaTakesNoInput) {
    openAsset(flatAsset(false));
    // ImGui's default minimum size would enlarge the window and give it an area again.
    ImGui::GetStyle().WindowMinSize = ImVec2(1.0f, 1.0f);
    windowSize = windowSizeFor(ImVec2(0.0f, 0.0f));
    // Close to the window's left edge, so that only the missing area can keep the input out.
    mouse(ImVec2(windowPosition.x + 2.0f, windowPosition.y + 30.0f));
    frame();
    button(1, true);
    key(GLFW_KEY_W, true);
    frame();
    mouse(ImVec2(windowPosition.x + 30.0f, windowPosition.y + 60.0f));
    // The right button, W, a moving pointer and the wheel now act together, so a pan or a zoom
    // would show up in the log.
    ImGui::GetIO().MouseWheel = 1.0f;
    frame();
    button(1, false);
    key(GLFW_KEY_W, false);
    frame();
    EXPECT_TRUE(log.pans.empty());
    EXPECT_TRUE(log.zooms.empty());
    EXPECT_TRUE(log.errors.empty());
    // A frame computed from a zero extent must not end in a division by zero, which would give an
    // infinite or undefined position.
    EXPECT_TRUE(std::isfinite(window.framePosition().x) && std::isfinite(window.framePosition().y));
}

}
}
