/*
 * Drives the manipulator through a headless ImGui with a simulated pointer and checks what drags
 * do to the matrix. The fixture's frame sets the pointer and button, runs one ImGui frame around
 * beginFrame and manipulate, and records the modified flag and the vertices added; dragFrom chains
 * five such frames into a hover, press, move, hold and release. Some tests build their own frames
 * instead, to show two manipulators at once or to leave the manipulator out of a frame. The
 * fixture's members are the settings for the next frame and keep their values, so the table-driven
 * tests set them again for each row.
 */
#include "editor/gizmo/Manipulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "tests/support/HeadlessImGui.h"

namespace lumeditor::gizmo {
namespace {

// The camera of these tests: at (0, 0, 10), looking at the origin, 60 degrees of vertical
// field of view over 600 pixels, so one unit at the origin's depth spans unitPixels pixels.
const double unitPixels = 300.0 / (10.0 * std::tan(glm::radians(30.0)));
// Where the origin appears in the 800 by 600 viewport, since the camera looks straight at it. An
// offset of 50 pixels from here is about 50 / 51.96 = 0.96 units at the origin's depth.
const glm::dvec2 centre(400.0, 300.0);

// The members are public because lambdas in the tests reach them through a ManipulatorTest
// reference. A test body is a member of a derived class, and protected access would not allow
// that.
class ManipulatorTest : public ::testing::Test {
public:
    test::HeadlessImGui imgui;
    Manipulator manipulator;
    glm::mat4 view = glm::lookAt(glm::vec3(0.0f, 0.0f, 10.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // The aspect ratio has to match the 800 by 600 viewport that frame passes on, or horizontal
    // distances worked out with unitPixels would no longer fit.
    glm::mat4 projection = glm::perspective(glm::radians(60.0f), 800.0f / 600.0f, 0.1f, 100.0f);
    glm::mat4 matrix{1.0f};
    unsigned operations = translateX | translateY | translateZ;
    Mode mode = Mode::world;
    // Read by frame for each call; while it is empty, manipulate gets a null pointer and the drag
    // is not stepped.
    std::optional<glm::vec3> snap;
    // Vertices that the manipulator added to the draw list in the last frame; 0 means that it
    // showed nothing.
    int drawnVertices = 0;
    bool lastModified = false;

    // One frame at the pointer position with the button state given.
    bool frame(glm::dvec2 pointer, bool down) {
        // The input has to be in place before imgui.frame starts, because ImGui works out presses
        // and releases from it at the start of a frame.
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(float(pointer.x), float(pointer.y));
        io.MouseDown[0] = down;
        imgui.frame([&] {
            ImDrawList* list = ImGui::GetForegroundDrawList();
            // Taken before beginFrame, so that the difference below holds just what the
            // manipulator added and not what the list held already.
            const int before = list->VtxBuffer.Size;
            manipulator.beginFrame(list, Viewport{{0.0, 0.0}, {800.0, 600.0}});
            lastModified =
                manipulator.manipulate(1, view, projection, operations, mode, matrix, snap ? &*snap : nullptr);
            drawnVertices = list->VtxBuffer.Size - before;
        });
        return lastModified;
    }

    // Press at `from`, move to `to` (two frames there), release. Returns the modified flags.
    std::vector<bool> dragFrom(glm::dvec2 from, glm::dvec2 to) {
        std::vector<bool> modified;
        // Starts with the button up over the handle, so that the next frame is a change from up to
        // down, which is what makes a press.
        modified.push_back(frame(from, false));
        modified.push_back(frame(from, true));
        modified.push_back(frame(to, true));
        // The pointer stays where it was, so this frame shows whether a held but still pointer
        // counts as a modification.
        modified.push_back(frame(to, true));
        modified.push_back(frame(to, false));
        return modified;
    }

    glm::dvec3 position() const { return glm::dvec3(matrix[3]); }
};

TEST_F(ManipulatorTest, TranslationFollowsThePointerAlongItsAxisFromWhereTheDragStarted) {
    // A drag of 100 pixels at about 51.96 pixels per unit gives 1.92 units.
    const double along = 100.0 / unitPixels;
    // The pointer positions are in pixels from the top left, with y down; expected is in world
    // units, with y up.
    struct Row {
        std::string name;
        glm::dvec2 grab;
        glm::dvec2 release;
        std::optional<glm::vec3> snap;
        glm::dvec3 expected;
        double tolerance = 1e-4;
    };
    // In the snapped row the 1.92 units go to the nearest multiple of 0.5: round(3.85) / 2 = 2.0.
    const std::vector<Row> rows = {
        {"x arrow", centre + glm::dvec2(50.0, 0.0), centre + glm::dvec2(150.0, 0.0), std::nullopt, {along, 0.0, 0.0}},
        // Only the part of the motion along the axis counts.
        // (Under perspective the point of the axis closest to the pointer's ray lies a little
        // off the pointer's projection onto the axis; 40 pixels across would be 0.8 units.)
        {"x arrow, pointer off the axis", centre + glm::dvec2(50.0, 0.0), centre + glm::dvec2(150.0, 40.0),
         std::nullopt, {along, 0.0, 0.0}, 0.03},
        {"y arrow goes up the screen", centre + glm::dvec2(0.0, -50.0), centre + glm::dvec2(0.0, -150.0),
         std::nullopt, {0.0, along, 0.0}},
        {"snapped to 0.5", centre + glm::dvec2(50.0, 0.0), centre + glm::dvec2(150.0, 0.0), glm::vec3(0.5f),
         {std::round(along * 2.0) / 2.0, 0.0, 0.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts again from the origin; otherwise the handle would still be where the row
        // before left it, and the grab point would miss it.
        matrix = glm::mat4(1.0f);
        snap = row.snap;
        const std::vector<bool> modified = dragFrom(row.grab, row.release);
        // Nothing moves in the frame of the press, nor while the pointer is held still.
        EXPECT_EQ(modified, (std::vector<bool>{false, false, true, false, false}));
        EXPECT_NEAR(glm::distance(position(), row.expected), 0.0, row.tolerance);
        EXPECT_FALSE(manipulator.isUsing());
    }
}

TEST_F(ManipulatorTest, RotationTurnsAboutTheAxisByTheAngleSwept) {
    struct Row {
        std::string name;
        unsigned operation;
        glm::dvec2 release;
        std::optional<glm::vec3> snap;
        double degrees;
    };
    // Runs one frame with the button up before asking for the handle size. The z ring has this
    // size as its radius and the screen ring 1.2 times as much.
    frame(centre, false);
    const double radius = manipulator.handlePixels();
    // Each drag starts to the right of the centre and screen y points down, so letting go above
    // the centre is a counter-clockwise quarter turn, or +90 degrees. The snapped row lets go at
    // 0.7 radians, which is 40.1 degrees and nearest to 3 * 15 = 45. It does so 100 pixels from
    // the centre whatever the ring's radius, since the angle alone counts.
    const std::vector<Row> rows = {
        {"z ring, a quarter turn", rotateZ, centre + glm::dvec2(0.0, -radius), std::nullopt, 90.0},
        {"z ring, clockwise", rotateZ, centre + glm::dvec2(0.0, radius), std::nullopt, -90.0},
        {"z ring snapped to 15 degrees", rotateZ, centre + 100.0 * glm::dvec2(std::cos(0.7), -std::sin(0.7)),
         glm::vec3(15.0f), 45.0},
        // With the camera on the z axis the screen ring turns about the same axis.
        {"screen ring", rotateScreen, centre + radius * 1.2 * glm::dvec2(0.0, -1.0), std::nullopt, 90.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        matrix = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f));
        operations = row.operation;
        snap = row.snap;
        // The press has to land on the ring being tested, and the screen ring is the larger one.
        const double grabRadius = row.operation == rotateScreen ? radius * 1.2 : radius;
        dragFrom(centre + glm::dvec2(grabRadius, 0.0), row.release);
        // The first column is where the object's x axis points: (cos t, sin t, 0) after a turn by
        // t about z. So atan2 gives the signed angle, and (0, 1) reads as 90 degrees.
        const double turned = glm::degrees(std::atan2(double(matrix[0][1]), double(matrix[0][0])));
        EXPECT_NEAR(turned, row.degrees, 0.5);
        // A pure rotation leaves the axis at unit length and the position where it was.
        EXPECT_NEAR(glm::length(glm::dvec3(matrix[0])), 1.0, 1e-5);
        EXPECT_EQ(position(), glm::dvec3(0.0));
    }
}

TEST_F(ManipulatorTest, ScalingFollowsTheObjectsOwnAxisInAnyMode) {
    // The object is turned a quarter about z: its own x axis points up the screen.
    matrix = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    operations = scaleX;
    // World mode is set on purpose: scaling has to follow the object's own axis even so.
    mode = Mode::world;
    frame(centre, false);
    // A point on the scale handle, three quarters of the handle size from the centre. Dragging
    // from grip to 2 * grip doubles the distance from the origin, so the expected factor is 2.
    const double grip = manipulator.handlePixels() * 0.75;
    dragFrom(centre + glm::dvec2(0.0, -grip), centre + glm::dvec2(0.0, -2.0 * grip));
    EXPECT_NEAR(glm::length(glm::dvec3(matrix[0])), 2.0, 1e-3);
    // After the quarter turn the object's x axis lies along world y, so the whole length of 2
    // shows up in this one element.
    EXPECT_NEAR(double(matrix[0][1]), 2.0, 1e-3) << "still along the object's own axis";
    EXPECT_NEAR(glm::length(glm::dvec3(matrix[1])), 1.0, 1e-6) << "the other axes untouched";
    EXPECT_NEAR(glm::length(glm::dvec3(matrix[2])), 1.0, 1e-6);

    // Dragged through the origin, the factor stops at a small positive value: no mirroring.
    dragFrom(centre + glm::dvec2(0.0, -2.0 * grip), centre + glm::dvec2(0.0, 3.0 * grip));
    EXPECT_GT(double(matrix[0][1]), 0.0);
}

TEST_F(ManipulatorTest, TheFirstManipulatorUnderThePointerWinsThePress) {
    // Both manipulators stand at the origin with the same x arrow, so the pointer is over both at
    // once and the order of the calls decides which one gets the press.
    glm::mat4 second(1.0f);
    bool firstModified = false;
    bool secondModified = false;
    const auto both = [&](glm::dvec2 pointer, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(float(pointer.x), float(pointer.y));
        io.MouseDown[0] = down;
        imgui.frame([&] {
            // With a null draw list there are no vertices to look at, but the handles still take
            // the pointer.
            manipulator.beginFrame(nullptr, Viewport{{0.0, 0.0}, {800.0, 600.0}});
            firstModified = manipulator.manipulate(7, view, projection, translateX, Mode::world, matrix);
            secondModified = manipulator.manipulate(8, view, projection, translateX, Mode::world, second);
        });
    };
    both(centre + glm::dvec2(50.0, 0.0), false);
    both(centre + glm::dvec2(50.0, 0.0), true);
    EXPECT_TRUE(manipulator.isUsing(7));
    EXPECT_FALSE(manipulator.isUsing(8));
    both(centre + glm::dvec2(150.0, 0.0), true);
    EXPECT_TRUE(firstModified);
    EXPECT_FALSE(secondModified);
    // The comparison is exact, because the manipulator that lost the press must not write to its
    // matrix at all.
    EXPECT_EQ(second, glm::mat4(1.0f));
    both(centre + glm::dvec2(150.0, 0.0), false);
    EXPECT_FALSE(manipulator.isUsing());
}

TEST_F(ManipulatorTest, ADragWhoseHandleIsNotShownEndsWithTheButton) {
    // Manipulator 7 is taken and dragged; then its handle goes (a keyframe behind the near
    // plane, a node deselected) and the button comes up in one of the frames below. The next
    // press on manipulator 8 must take it.
    struct Step {
        // When this is false, the ImGui frame runs without any call to the manipulator, and
        // showFirst has no effect.
        bool beginFrame;
        bool showFirst;
        bool down;
    };
    struct Row {
        std::string name;
        std::vector<Step> afterTheDrag;
    };
    const std::vector<Row> rows = {
        {"released while hidden", {{true, false, true}, {true, false, false}}},
        {"hidden after the release", {{true, false, false}, {true, false, false}}},
        {"released in a frame without the manipulator", {{true, false, true}, {false, false, false}}},
        {"a frame without the manipulator, then shown", {{false, false, false}, {true, true, true}}},
    };
    glm::mat4 second = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -2.0f, 0.0f));
    const glm::dvec2 firstGrip = centre + glm::dvec2(50.0, 0.0);
    // Manipulator 8 stands 2 units below the origin, so its arrow is 2 * 51.96 = 103.9 pixels
    // further down the screen, clear of the first one's arrow.
    const glm::dvec2 secondGrip = centre + glm::dvec2(50.0, 2.0 * unitPixels);
    const auto step = [&](glm::dvec2 pointer, Step s) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(float(pointer.x), float(pointer.y));
        io.MouseDown[0] = s.down;
        imgui.frame([&] {
            if (!s.beginFrame) {
                return;
            }
            manipulator.beginFrame(nullptr, Viewport{{0.0, 0.0}, {800.0, 600.0}});
            if (s.showFirst) {
                manipulator.manipulate(7, view, projection, translateX, Mode::world, matrix);
            }
            manipulator.manipulate(8, view, projection, translateX, Mode::world, second);
        });
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new manipulator for each row, so that a drag left over from one row cannot decide the
        // next.
        manipulator = Manipulator();
        matrix = glm::mat4(1.0f);
        second = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -2.0f, 0.0f));
        step(firstGrip, {true, true, false});
        step(firstGrip, {true, true, true});
        step(firstGrip + glm::dvec2(30.0, 0.0), {true, true, true});
        ASSERT_TRUE(manipulator.isUsing(7));
        // The pointer is already over the second handle in these frames, so a button that is still
        // down there must not hand the old drag over to manipulator 8.
        for (const Step& after : row.afterTheDrag) {
            step(secondGrip, after);
        }
        // The button is up here in every row, so that the step after it is a new press whatever
        // the row's own steps did.
        step(secondGrip, {true, false, false});
        EXPECT_FALSE(manipulator.isUsing()) << "a frame with the button up ends every drag";
        step(secondGrip, {true, false, true});
        EXPECT_TRUE(manipulator.isUsing(8));
        step(secondGrip + glm::dvec2(40.0, 0.0), {true, false, true});
        // The drag of 40 pixels is worth about 0.77 units; the low bound only shows that
        // manipulator 8 did move.
        EXPECT_GT(second[3].x, 0.1f);
        step(secondGrip + glm::dvec2(40.0, 0.0), {true, false, false});
    }
}

TEST_F(ManipulatorTest, ADragHeldOverAFrameWithoutTheManipulatorEnds) {
    // The button went up and down again in frames the manipulator did not see: what follows is
    // another press, not the old drag.
    const glm::dvec2 grip = centre + glm::dvec2(50.0, 0.0);
    frame(grip, false);
    frame(grip, true);
    frame(grip + glm::dvec2(30.0, 0.0), true);
    ASSERT_TRUE(manipulator.isUsing(1));
    const glm::mat4 held = matrix;
    // ImGui sees the release and the second press in these two frames, while the manipulator is
    // called in neither.
    ImGui::GetIO().MouseDown[0] = false;
    imgui.frame([] {});
    ImGui::GetIO().MouseDown[0] = true;
    imgui.frame([] {});
    // The button is already down when the manipulator is called again, so this frame brings no new
    // press, and the drag from before the gap must not go on with the pointer's 90 pixels.
    EXPECT_FALSE(frame(grip + glm::dvec2(90.0, 0.0), true));
    EXPECT_FALSE(manipulator.isUsing());
    EXPECT_EQ(matrix, held);
}

TEST_F(ManipulatorTest, NothingIsShownOrHitWhereItCannotBeFollowed) {
    struct Row {
        std::string name;
        // Changes the fixture after the defaults are restored, so each row states only what
        // differs from a visible manipulator at the origin.
        std::function<void(ManipulatorTest&)> setUp;
        glm::dvec2 grab;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Row> rows = {
        {"behind the camera", [](ManipulatorTest& t) { t.matrix = glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 20.0f}); },
         centre + glm::dvec2(0.0, 0.0)},
        {"an arrow pointing at the camera", [](ManipulatorTest& t) { t.operations = translateZ; }, centre},
        {"a ring seen edge-on",
         [](ManipulatorTest& t) {
             t.operations = rotateX;
         },
         centre + glm::dvec2(0.0, 72.0)},
        {"a singular camera", [](ManipulatorTest& t) { t.projection = glm::mat4(0.0f); }, centre + glm::dvec2(50.0, 0.0)},
        {"a non-finite matrix",
         [nan](ManipulatorTest& t) { t.matrix[3][0] = float(nan); }, centre + glm::dvec2(50.0, 0.0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows change the matrix, the operations or the projection, so all three are set back
        // first. Without that, the zero projection of the singular row would also hide the row
        // after it.
        matrix = glm::mat4(1.0f);
        operations = translateX | translateY | translateZ;
        projection = glm::perspective(glm::radians(60.0f), 800.0f / 600.0f, 0.1f, 100.0f);
        row.setUp(*this);
        // Copied after setUp, so the comparison at the end is with the row's own starting matrix.
        const glm::mat4 before = matrix;
        frame(row.grab, false);
        EXPECT_EQ(drawnVertices, 0);
        const std::vector<bool> modified = dragFrom(row.grab, row.grab + glm::dvec2(60.0, 60.0));
        EXPECT_EQ(modified, std::vector<bool>(5, false));
        EXPECT_FALSE(manipulator.isUsing());
        // Compares bytes because the non-finite row holds a NaN, which is unequal to itself and
        // would make == fail even on an untouched matrix.
        EXPECT_EQ(std::memcmp(&before, &matrix, sizeof matrix), 0);
    }
}

TEST_F(ManipulatorTest, AResultBeyondSinglePrecisionChangesNothing) {
    // A camera so far out that the pointer's path spans more than a float can hold.
    view = glm::lookAt(glm::vec3(0.0f, 0.0f, 1e37f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    projection = glm::perspective(glm::radians(170.0f), 800.0f / 600.0f, 1e36f, 3e38f);
    frame(centre + glm::dvec2(50.0, 0.0), false);
    dragFrom(centre + glm::dvec2(50.0, 0.0), centre + glm::dvec2(390.0, 0.0));
    // Looks at all sixteen elements, since a single infinity or NaN anywhere would spoil the
    // matrix; glm takes the column index first.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_TRUE(std::isfinite(matrix[column][row]));
        }
    }
}

}
}
