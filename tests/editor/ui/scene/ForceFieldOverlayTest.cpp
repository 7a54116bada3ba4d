/*
 * Checks how force fields are added, edited and drawn in the scene window. Each test builds an
 * asset, opens it in an OverlayScene, sends mouse input through the driver and compares the
 * resulting asset, the undo count or the drawn vertices. The arrow tests rest on one relation,
 * length = 0.5 * ln(strength + 1), and use it in both directions. Where an edit is undone, the
 * JSON taken before the drag must come back unchanged.
 */
#include <gtest/gtest.h>

// GLEW before anything that includes the system OpenGL header.
#include "tests/editor/ui/scene/OverlaySceneFixture.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/ui/scene/ForceFieldOverlay.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/AttractionField.h"
#include "engine/effect/NoiseField.h"

namespace lumeditor::ui {
namespace {

using test::OverlayScene;

// A single acceleration field at (0.1, 0, 0), turned by 30 degrees and of strength 1. Its position
// is off the origin, so a test that forgot to subtract the origin would fail.
emberlume::EffectAsset fieldScene(bool is3d) {
    emberlume::EffectAsset asset;
    asset.effect() = emberlume::Effect(is3d);
    if (is3d) {
        asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 2.0);
    }
    auto& field = asset.effect().sceneGraph().add<emberlume::AccelerationField>(emberlume::id_t());
    emberlume::Curve<glm::dvec3> position;
    position.addPoint(0.0, glm::dvec3(0.1, 0.0, 0.0));
    field.position().keyframes(position);
    emberlume::Curve<glm::dvec3> direction;
    // The angles are in degrees and x turns about world z, counter-clockwise from straight up: 30
    // gives an arrow towards (-sin 30, cos 30) = (-0.5, 0.87).
    direction.addPoint(0.0, glm::dvec3(30.0, 0.0, 0.0));
    field.accelerationDirection().keyframes(direction);
    emberlume::Curve<double> strength;
    strength.addPoint(0.0, 1.0);
    field.strength().keyframes(strength);
    return asset;
}

// The field is the first node added in each scene that is looked up by this id.
constexpr emberlume::id_t fieldId{0};

// The first two rows add a field in 2D and in 3D; the other two take away Ctrl or the right button
// and must leave the graph as it was.
TEST(ForceFieldOverlayTest, CtrlAndARightClickAddsAnAttractionFieldUnderTheMouse) {
    struct Row {
        std::string name;
        bool is3d;
        bool ctrl;
        int button;
        // The count after the click, with the field of fieldScene included: 2 means one was added,
        // 1 means none.
        std::size_t nodes;
    };
    const std::vector<Row> rows = {
        {"2D", false, true, 1, 2u},
        {"3D", true, true, 1, 2u},
        {"without Ctrl", false, false, 1, 1u},
        {"a left click", false, true, 0, 1u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OverlayScene scene(fieldScene(row.is3d));
        // A point away from the existing field at (0.1, 0), so the click does not land on its
        // handles.
        ImVec2 at = scene.screen(glm::dvec3(-0.4, -0.3, 0.0));
        // Ctrl is held around the click alone and let go before the graph is read.
        scene.ctrl(row.ctrl);
        scene.driver.click(at, row.button);
        scene.ctrl(false);
        const auto& graph = scene.driver.asset().effect().sceneGraph();
        // Ends the test on a mismatch, because atIndex(1) below needs a second node.
        ASSERT_EQ(graph.count(), row.nodes);
        if (row.nodes == 1u) {
            continue;
        }
        // Index 0 is the field that was there before. The pointer form of dynamic_cast gives null
        // for any other class, which the next line reports.
        const auto* added = dynamic_cast<const emberlume::AttractionField*>(&graph.atIndex(1));
        ASSERT_NE(added, nullptr);
        glm::dvec3 position = added->position().keyframes().at(0.0);
        // The same pixel taken back to the world, as the reference for the place where the new
        // field should lie.
        glm::dvec3 nearPoint = scene.domain().screenToWorld(at, 0.0);
        if (row.is3d) {
            // In 3D the field is put 1 unit away from the reference point. The distance alone
            // would allow a whole sphere, so the projection back to the clicked pixel also pins it
            // to the line of sight.
            EXPECT_NEAR(glm::length(position - nearPoint), 1.0, 1e-9);
            ImVec2 back = scene.domain().worldToScreen(position);
            EXPECT_NEAR(back.x, at.x, 0.01f);
            EXPECT_NEAR(back.y, at.y, 0.01f);
        } else {
            EXPECT_NEAR(position.x, nearPoint.x, 1e-9);
            EXPECT_NEAR(position.y, nearPoint.y, 1e-9);
            EXPECT_EQ(position.z, 0.0);
        }
        // The added node must be one undo step, not one for the node and another for its position.
        EXPECT_EQ(scene.undoCount(), 1u);
    }
}

// The tip is grabbed in 2D and moved to a new place; the angle and the strength that come out are
// compared with values worked out from the final mouse pixel.
TEST(ForceFieldOverlayTest, DraggingTheArrowTipSetsDirectionAndStrengthInOneUndoEntry) {
    OverlayScene scene(fieldScene(false));
    scene.selection.selectNode(fieldId);
    scene.driver.frame();
    // Taken after the selection and a first frame, so the comparison at the end covers the drag
    // alone.
    const std::string before = scene.json();
    const glm::dvec3 origin(0.1, 0.0, 0.0);
    // For strength 1 this is 0.5 * ln 2, about 0.347. With the 30 degree turn the tip lies near
    // (-0.073, 0.300), which is where the press has to go.
    double length = ForceFieldOverlay::strengthToDistance(1.0);
    double angle = glm::radians(30.0);
    glm::dvec3 tip = origin + length * glm::dvec3(-std::sin(angle), std::cos(angle), 0.0);
    ImVec2 from = scene.screen(tip);
    ImVec2 to = scene.screen(origin + glm::dvec3(0.3, 0.3, 0.0));
    scene.driver.press(from);
    // Four moves between press and release, so the single undo entry expected below shows that
    // they were merged.
    for (int step = 1; step <= 4; ++step) {
        float t = static_cast<float>(step) / 4.0f;
        // Rounded down to whole pixels, as is the end point used for the expected values, so both
        // speak of the same place.
        scene.driver.moveTo(ImVec2(std::floor(from.x + (to.x - from.x) * t), std::floor(from.y + (to.y - from.y) * t)));
    }
    scene.driver.release();

    // The vector from the field to the final pixel, converted back to world units. It is roughly
    // (0.3, 0.3), differing by the part lost to rounding.
    glm::dvec3 v = scene.world(ImVec2(std::floor(to.x), std::floor(to.y))) - origin;
    const auto& field =
        dynamic_cast<const emberlume::AccelerationField&>(scene.driver.asset().effect().sceneGraph().at(fieldId));
    // An angle of 0 points up and grows counter-clockwise, hence -x first and y second. For (0.3,
    // 0.3) that is atan2(-0.3, 0.3), or -45 degrees.
    EXPECT_NEAR(field.accelerationDirection().keyframes().at(0.0).x, glm::degrees(std::atan2(-v.x, v.y)), 1e-6);
    // The length relation turned round. A length of 0.424 gives exp(0.849) - 1, a strength of
    // about 1.34.
    EXPECT_NEAR(field.strength().keyframes().at(0.0), std::exp(2.0 * glm::length(glm::dvec2(v))) - 1.0, 1e-6);
    EXPECT_EQ(scene.undoCount(), 1u);
    scene.driver.project().undo();
    EXPECT_EQ(scene.json(), before);
}

// Drags the x arrow of the handle at the tip in a 3D effect and rebuilds the tip from the edited
// direction and strength. Each scale runs the same drag and must meet the same expectations.
TEST(ForceFieldOverlay3dTest, DraggingTheTipGizmoTurnsTheArrowAndSetsItsStrength) {
    // Also for a flat field (a scale of 0), whose angles are read with that axis guarded: read
    // as NaN, they put the tip handle nowhere.
    struct Row {
        std::string name;
        glm::dvec3 scale;
    };
    const std::vector<Row> rows = {
        {"unit scale", {1.0, 1.0, 1.0}}, {"flat in z", {1.0, 1.0, 0.0}}, {"flat in x", {0.0, 1.0, 1.0}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from fieldScene and replaces what would complicate the sums: the camera stands
        // further back, the field sits at the origin and its arrow points straight up.
        emberlume::EffectAsset asset = fieldScene(true);
        asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 5.0);
        auto& field = dynamic_cast<emberlume::AccelerationField&>(asset.effect().sceneGraph().at(fieldId));
        emberlume::Curve<glm::dvec3> origin;
        origin.addPoint(0.0, glm::dvec3(0.0));
        field.position().keyframes(origin);
        emberlume::Curve<glm::dvec3> up;
        up.addPoint(0.0, glm::dvec3(0.0));
        field.accelerationDirection().keyframes(up);
        emberlume::Curve<double> strength;
        // Gives an arrow of 0.5 * ln 11, about 1.2 units, long enough for its tip to clear the
        // rings; an assertion below confirms that in pixels.
        strength.addPoint(0.0, 10.0);
        field.strength().keyframes(strength);
        emberlume::Curve<glm::dvec3> scale;
        scale.addPoint(0.0, row.scale);
        field.scale().keyframes(scale);
        OverlayScene scene(asset);
        // The field itself shows rotation rings, while the handle at the tip still moves.
        scene.sceneState.gizmoType(GizmoType3d::rotation);
        scene.selection.selectNode(fieldId);
        scene.driver.frame();
        const std::string before = scene.json();

        glm::dvec3 tip(0.0, ForceFieldOverlay::strengthToDistance(10.0), 0.0);
        ImVec2 tipOnScreen = scene.screen(tip);
        ImVec2 centre = scene.screen(glm::dvec3(0.0));
        // Clear of the field's own rotation rings, which would take the press first.
        ASSERT_GT(centre.y - tipOnScreen.y,
                  static_cast<float>(scene.sceneState.manipulator().handlePixels()) + 30.0f);
        // 30 pixels to the right of the tip lies on the x arrow of its handle, so the drag is held
        // to the x axis.
        ImVec2 grip(tipOnScreen.x + 30.0f, tipOnScreen.y);
        scene.driver.drag(grip, {ImVec2(grip.x + 40.0f, grip.y), ImVec2(grip.x + 80.0f, grip.y)});

        const auto& edited = dynamic_cast<const emberlume::AccelerationField&>(
            scene.driver.asset().effect().sceneGraph().at(fieldId));
        // Inverts strengthToDistance, giving the arrow's length from the stored strength.
        double length = 0.5 * std::log(edited.strength().keyframes().at(0.0) + 1.0);
        // The unturned arrow points along y, so turning (0, 1, 0) by the stored angles gives its
        // direction. Times the length this is the tip, as the field lies at the origin.
        glm::dvec3 arrow =
            rotationMatrix(edited.accelerationDirection().keyframes().at(0.0)) * glm::dvec3(0.0, 1.0, 0.0);
        glm::dvec3 newTip = length * arrow;
        // Moved along x alone, in steps of the translation snap (0.1), the tip keeps its height
        // (the manipulator works in single precision).
        EXPECT_NEAR(newTip.y, tip.y, 1e-6);
        EXPECT_NEAR(newTip.z, 0.0, 1e-6);
        // More than half a snap step, so a drag that left the tip in place fails; the next check
        // would accept 0.
        EXPECT_GT(newTip.x, 0.05);
        EXPECT_NEAR(newTip.x / 0.1, std::round(newTip.x / 0.1), 1e-5);
        EXPECT_EQ(scene.undoCount(), 1u);
        scene.driver.project().undo();
        EXPECT_EQ(scene.json(), before);
    }
}

// Vertices of the frame just drawn in exactly that colour, near the point when one is given
// (within a few pixels).
int drawnIn(ImU32 color, std::optional<ImVec2> near = std::nullopt) {
    // Counts vertices of one exact colour, so other things drawn at the same spot in another
    // colour do not disturb the result.
    int count = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int list = 0; data != nullptr && list < data->CmdListsCount; ++list) {
        for (const ImDrawVert& vertex : data->CmdLists[list]->VtxBuffer) {
            // Without a point both differences are 0, so the distance test passes and the colour
            // alone decides.
            const float dx = near ? vertex.pos.x - near->x : 0.0f;
            const float dy = near ? vertex.pos.y - near->y : 0.0f;
            // 36 is 6 pixels squared, which spares a square root.
            count += vertex.col == color && dx * dx + dy * dy <= 36.0f ? 1 : 0;
        }
    }
    return count;
}

// Pairs finite and infinite fields of a kind. An infinite one must not show its area, and the 2D
// rows also look for what has to remain, the centre disc or the arrow, so drawing nothing at all
// would fail.
TEST(ForceFieldOverlayTest, AnInfiniteFieldDrawsNoAreaButItsCentreAndArrow) {
    enum class Kind { attraction, noise, acceleration };
    struct Row {
        std::string name;
        bool is3d;
        Kind kind;
        bool infinite;
        // Where the selected field's drawing is looked for; anywhere when empty.
        std::optional<glm::dvec3> probe;
        bool drawn;
    };
    // About 0.347 for strength 1. The barb is looked for 0.05 to the left of the tip and 0.05
    // below it, near (-0.05, 0.297).
    const double tip = ForceFieldOverlay::strengthToDistance(1.0);
    const std::vector<Row> rows = {
        {"2D attraction: its circle", false, Kind::attraction, false, glm::dvec3(-0.5, 0.0, 0.0), true},
        {"2D infinite attraction: no circle", false, Kind::attraction, true, glm::dvec3(-0.5, 0.0, 0.0), false},
        {"2D infinite attraction: the centre disc", false, Kind::attraction, true, glm::dvec3(0.0), true},
        {"2D noise: its rectangle", false, Kind::noise, false, glm::dvec3(-0.5, -0.5, 0.0), true},
        {"2D infinite noise: no rectangle", false, Kind::noise, true, glm::dvec3(-0.5, -0.5, 0.0), false},
        {"2D infinite noise: the centre disc", false, Kind::noise, true, glm::dvec3(0.0), true},
        {"2D infinite acceleration: no rectangle", false, Kind::acceleration, true, glm::dvec3(-0.5, -0.5, 0.0),
         false},
        {"2D infinite acceleration: the arrow's barb", false, Kind::acceleration, true,
         glm::dvec3(-0.05, tip - 0.05, 0.0), true},
        {"3D attraction", true, Kind::attraction, false, std::nullopt, true},
        {"3D infinite attraction: nothing", true, Kind::attraction, true, std::nullopt, false},
        {"3D noise", true, Kind::noise, false, std::nullopt, true},
        {"3D infinite noise: nothing", true, Kind::noise, true, std::nullopt, false},
        {"3D infinite acceleration: the arrow", true, Kind::acceleration, true, std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::EffectAsset asset;
        asset.effect() = emberlume::Effect(row.is3d);
        if (row.is3d) {
            asset.cameraSettings().position = glm::dvec3(0.0, 0.0, 5.0);
        }
        auto& graph = asset.effect().sceneGraph();
        // Held by the base class, so position, scale and the infinite flag are set once below for
        // all three kinds.
        emberlume::ForceField* field = nullptr;
        switch (row.kind) {
        case Kind::attraction:
            field = &graph.add<emberlume::AttractionField>(emberlume::id_t());
            break;
        case Kind::noise:
            field = &graph.add<emberlume::NoiseField>(emberlume::id_t());
            break;
        case Kind::acceleration: {
            // Only this kind needs a strength here: it fixes the arrow's length, on which the
            // barb's probe point depends.
            auto& acceleration = graph.add<emberlume::AccelerationField>(emberlume::id_t());
            emberlume::Curve<double> strength;
            strength.addPoint(0.0, 1.0);
            acceleration.strength().keyframes(strength);
            field = &acceleration;
            break;
        }
        }
        emberlume::Curve<glm::dvec3> position;
        position.addPoint(0.0, glm::dvec3(0.0));
        field->position().keyframes(position);
        emberlume::Curve<glm::dvec3> scale;
        // With unit scale the area reaches from -0.5 to 0.5, so the probe (-0.5, 0) lies on the
        // circle and (-0.5, -0.5) on the rectangle's corner.
        scale.addPoint(0.0, glm::dvec3(1.0));
        field->scale().keyframes(scale);
        field->infinite(row.infinite);
        OverlayScene scene(asset);
        // The search below is for the selected colour, so the field has to be selected before the
        // frame is drawn.
        scene.selection.selectNode(fieldId);
        scene.driver.frame();
        std::optional<ImVec2> near;
        if (row.probe) {
            near = scene.domain().worldToScreen(*row.probe);
        }
        // Whether anything was found is compared with the row, so this one line checks both
        // presence and absence.
        EXPECT_EQ(drawnIn(ForceFieldOverlay::selectedColor, near) > 0, row.drawn);
    }
}

}
}
