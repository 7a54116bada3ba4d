/*
 * Checks that UI events for force fields become undoable commands on the effect asset, or errors
 * that leave it alone. Two table tests hand their rows to expectEdits and expectRefusals, while
 * the others work by hand: they queue an event on EventChannel, call controller.dispatch(), then
 * read the asset, the undo count and the errors list. Nothing may be checked before dispatch,
 * since that call is what handles the queued events. The errors list carries over from one
 * dispatch to the next within a test, so loops clear it before each row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "editor/controller/ForceFieldController.h"
#include "editor/events/EventChannel.h"
#include "editor/project/AccelerationGridCells.h"
#include "editor/project/ResourceHash.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::AccelerationField;
using emberlume::AnimatedProperty;
using emberlume::DragField;
using emberlume::EffectAsset;
using emberlume::ForceField;
using emberlume::ForceFieldType;
using emberlume::NoiseField;
using emberlume::StaticProperty;
using emberlume::VectorField;
using events::EventChannel;
using test::nodeAs;
using test::post;

// The base class is constructed before the members, so state already exists when controller is
// built from it. GoogleTest makes a new fixture object for each test, so each one begins with its
// own controller.
class ForceFieldControllerTest : public test::ControllerTest {
protected:
    ForceFieldController controller{state};
};

// Builds the command name expected after a property edit. Property "p" on node 3 gives "action_set
// p (label_forcefield)#3". The node id is part of the name, so a command that hit the wrong node
// fails the comparison. Adding a field and changing its type use names without an id and don't go
// through here.
std::string forceFieldSetName(const std::string& property, unsigned id) {
    return "action_set " + property + " (label_forcefield)#" + std::to_string(id);
}

// Each row pairs an event with the command name it must produce and a check on the resulting
// asset. Supporting a new event means adding a row here; a wrong target type or value belongs in
// the refusal table below.
TEST_F(ForceFieldControllerTest, EveryEventOfTheTableBecomesOneUndoableCommand) {
    // Shared by the rows that need some plain value. 0.5 has an exact binary form, as do 0.125 and
    // 0.375 further down, so the checks can compare doubles with EXPECT_EQ and need no tolerance.
    const AnimatedProperty<double> half(0.5);
    const std::vector<test::EditRow> rows = {
        {"add under a parent", post(ui::ForceFieldAddEvent{ForceFieldType::noise, glm::dvec3(1, 2, 3), test::rootGroup}),
         "action_add (label_forcefield)", false,
         [](const EffectAsset& a) {
             // 12 is the id a newly created node gets in this fixture. The rows that create a node
             // all expect it, so a row must not see nodes left by an earlier one. Adding a node to
             // the fixture would shift this number.
             EXPECT_EQ(nodeAs<ForceField>(a, 12).forceFieldType(), ForceFieldType::noise);
             EXPECT_EQ(nodeAs<ForceField>(a, 12).position().at(0.0), glm::dvec3(1, 2, 3));
             EXPECT_EQ(nodeAs<ForceField>(a, 12).parentId(), emberlume::id_t(test::rootGroup));
         }},
        {"add under a missing parent goes to the top",
         post(ui::ForceFieldAddEvent{ForceFieldType::drag, glm::dvec3(0), test::missingNode}),
         "action_add (label_forcefield)", false,
         [](const EffectAsset& a) { EXPECT_FALSE(nodeAs<DragField>(a, 12).parentId().valid()); }},
        {"change type", post(ui::ForceFieldTypeEvent{test::attraction, ForceFieldType::vector}),
         "action_changetype (label_forcefield)", false,
         [](const EffectAsset& a) {
             // Changing the type replaces the node: the old id disappears from the scene graph and
             // a new node appears under id 12 with the old name. That is why the second event of
             // this row targets 12, as test::attraction no longer exists by then.
             EXPECT_FALSE(a.effect().sceneGraph().contains(test::attraction));
             EXPECT_EQ(nodeAs<VectorField>(a, 12).name(), "Attraction");
         },
         post(ui::ForceFieldTypeEvent{12, ForceFieldType::drag})},
        {"infinite", post(ui::ForceFieldInfiniteEvent{test::noise, true}),
         forceFieldSetName("property_force_infinite", test::noise), false,
         [](const EffectAsset& a) { EXPECT_TRUE(nodeAs<ForceField>(a, test::noise).infinite()); }},
        {"exclusion list", post(ui::ForceFieldExclusionListEvent{test::drag, {1}}),
         forceFieldSetName("property_force_exclusionlist", test::drag), false,
         [](const EffectAsset& a) {
             EXPECT_EQ(nodeAs<ForceField>(a, test::drag).exclusionSet(), std::set<emberlume::id_t>{1});
         }},
        {"strength", post(ui::ForceFieldStrengthEvent{test::attraction, AnimatedProperty<double>(9.0)}),
         forceFieldSetName("property_force_strength", test::attraction), true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<ForceField>(a, test::attraction).strength().at(0.0), 9.0); }},
        {"acceleration direction",
         post(ui::ForceFieldAccelerationDirectionEvent{test::acceleration,
                                                       AnimatedProperty<glm::dvec3>(glm::dvec3(0, 0, -1))}),
         forceFieldSetName("property_force_acceleration_direction", test::acceleration), true,
         [](const EffectAsset& a) {
             EXPECT_EQ(nodeAs<AccelerationField>(a, test::acceleration).accelerationDirection().at(0.0),
                       glm::dvec3(0, 0, -1));
         }},
        {"acceleration arrow: direction and strength as one edit",
         post(ui::ForceFieldAccelerationArrowEvent{test::acceleration,
                                                   AnimatedProperty<glm::dvec3>(glm::dvec3(45, 0, 0)),
                                                   AnimatedProperty<double>(7.0)}),
         forceFieldSetName("property_force_acceleration_direction", test::acceleration), true,
         [](const EffectAsset& a) {
             // One event sets two properties, yet the row expects a single command, named after
             // the direction alone. Both values are checked because the command name says nothing
             // about the strength.
             const auto& field = nodeAs<AccelerationField>(a, test::acceleration);
             EXPECT_EQ(field.accelerationDirection().at(0.0), glm::dvec3(45, 0, 0));
             EXPECT_EQ(field.strength().at(0.0), 7.0);
         }},
        {"acceleration direction variance",
         post(ui::ForceFieldAccelerationDirectionVarianceEvent{test::acceleration, half}),
         forceFieldSetName("property_force_acceleration_direction_variance", test::acceleration), true,
         [](const EffectAsset& a) {
             EXPECT_EQ(nodeAs<AccelerationField>(a, test::acceleration).accelerationDirectionVariance().at(0.0), 0.5);
         }},
        {"acceleration strength variance",
         post(ui::ForceFieldAccelerationStrengthVarianceEvent{test::acceleration, half}),
         forceFieldSetName("property_force_acceleration_strength_variance", test::acceleration), true,
         [](const EffectAsset& a) {
             EXPECT_EQ(nodeAs<AccelerationField>(a, test::acceleration).accelerationStrengthVariance().at(0.0), 0.5);
         }},
        {"acceleration grid", post(ui::ForceFieldAccelerationGridEvent{test::acceleration, 2, 3, 1}),
         forceFieldSetName("property_force_acceleration_grid", test::acceleration), true,
         [](const EffectAsset& a) {
             const auto& field = nodeAs<AccelerationField>(a, test::acceleration);
             // The grid of 2 x 3 x 1 must hold 6 cells, and the direction and strength lists must
             // each have one entry per cell.
             EXPECT_EQ(field.accelerationGridSizeX() * field.accelerationGridSizeY() * field.accelerationGridSizeZ(), 6);
             // ASSERT rather than EXPECT: a list of the wrong size ends the check here, before the
             // loop below indexes cells 0 to 5 out of range.
             ASSERT_EQ(field.accelerationDirectionGrid().size(), 6u);
             ASSERT_EQ(field.accelerationStrengthGrid().size(), 6u);
             for (std::size_t cell = 0; cell < 6; ++cell) {
                 for (int axis = 0; axis < 3; ++axis) {
                     // Cell values lie in the half-open range from -1 to 1, since they come from
                     // 2u - 1 with u in [0, 1). So -1 is allowed and 1 is not.
                     EXPECT_GE(field.accelerationDirectionGrid()[cell][axis], -1.0);
                     EXPECT_LT(field.accelerationDirectionGrid()[cell][axis], 1.0);
                 }
                 EXPECT_GE(field.accelerationStrengthGrid()[cell], -1.0);
                 EXPECT_LT(field.accelerationStrengthGrid()[cell], 1.0);
             }
         }},
        {"vector filter", post(ui::ForceFieldVectorFieldFilterEvent{test::vectorField, VectorField::Filter::linear}),
         forceFieldSetName("property_force_vector_filter", test::vectorField), false,
         [](const EffectAsset& a) {
             EXPECT_EQ(nodeAs<VectorField>(a, test::vectorField).vectorFieldFilter(), VectorField::Filter::linear);
         }},
        {"vector tightness", post(ui::ForceFieldVectorFieldTightnessEvent{test::vectorField, half}),
         forceFieldSetName("property_force_vector_tightness", test::vectorField), true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<VectorField>(a, test::vectorField).tightness().at(0.0), 0.5); }},
        {"noise octaves", post(ui::ForceFieldNoiseOctavesEvent{test::noise, StaticProperty<std::int64_t>(6)}),
         forceFieldSetName("property_force_noise_octaves", test::noise), true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<NoiseField>(a, test::noise).noiseOctaves().baseValue(), 6); }},
        {"noise frequency", post(ui::ForceFieldNoiseFrequencyEvent{test::noise, half}),
         forceFieldSetName("property_force_noise_frequency", test::noise), true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<NoiseField>(a, test::noise).noiseFrequency().at(0.0), 0.5); }},
        {"noise persistence", post(ui::ForceFieldNoisePersistenceEvent{test::noise, half}),
         forceFieldSetName("property_force_noise_persistence", test::noise), true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<NoiseField>(a, test::noise).noisePersistence().at(0.0), 0.5); }},
        {"noise lacunarity", post(ui::ForceFieldNoiseLacunarityEvent{test::noise, half}),
         forceFieldSetName("property_force_noise_lacunarity", test::noise), true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<NoiseField>(a, test::noise).noiseLacunarity().at(0.0), 0.5); }},
        {"noise animated", post(ui::ForceFieldNoiseAnimatedEvent{test::noise, true}),
         forceFieldSetName("property_force_noise_animated", test::noise), true,
         [](const EffectAsset& a) { EXPECT_TRUE(nodeAs<NoiseField>(a, test::noise).noiseAnimated()); }},
        {"noise time scale", post(ui::ForceFieldNoiseAnimationTimeScaleEvent{test::noise, StaticProperty<double>(3.0)}),
         forceFieldSetName("property_force_noise_animation_time_scale", test::noise), true,
         [](const EffectAsset& a) {
             EXPECT_EQ(nodeAs<NoiseField>(a, test::noise).noiseAnimationTimeScale().baseValue(), 3.0);
         }},
        {"noise time base", post(ui::ForceFieldNoiseAnimationTimeBaseEvent{test::noise, StaticProperty<double>(4.0)}),
         forceFieldSetName("property_force_noise_animation_time_base", test::noise), true,
         [](const EffectAsset& a) {
             EXPECT_EQ(nodeAs<NoiseField>(a, test::noise).noiseAnimationTimeBase().baseValue(), 4.0);
         }},
        {"drag velocity influence",
         post(ui::ForceFieldDragVelocityInfluenceEvent{test::drag, StaticProperty<double>(0.125)}),
         forceFieldSetName("property_force_drag_velocity_influence", test::drag), true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<DragField>(a, test::drag).velocityInfluence().baseValue(), 0.125); }},
        {"drag size influence", post(ui::ForceFieldDragSizeInfluenceEvent{test::drag, StaticProperty<double>(0.375)}),
         forceFieldSetName("property_force_drag_size_influence", test::drag), true,
         [](const EffectAsset& a) { EXPECT_EQ(nodeAs<DragField>(a, test::drag).sizeInfluence().baseValue(), 0.375); }},
    };
    expectEdits(rows, controller);
}

// Each row holds an event, the expected error title and a piece of the expected message. The grid
// event on the noise field uses the valid size 1 x 1 x 1, so only the node's type can cause its
// refusal. Sizes are judged per axis: -2 x -3 x 1 has the harmless product 6 but is still refused,
// and the message names x, the first bad axis. 101 is just past the largest side, as 100 is
// accepted in the budget test.
TEST_F(ForceFieldControllerTest, EventsNamingNoFieldOfTheRightKindOrABadGridAreRefused) {
    const std::string failed = project::EffectProject::modifyErrorTitle;
    expectRefusals(
        {
            {"strength of a missing node", post(ui::ForceFieldStrengthEvent{test::missingNode, {}}), failed, "40"},
            {"noise octaves of a drag field",
             post(ui::ForceFieldNoiseOctavesEvent{test::drag, StaticProperty<std::int64_t>(2)}), failed, ""},
            {"infinite of a collider", post(ui::ForceFieldInfiniteEvent{test::planeCollider, true}), failed, ""},
            {"grid of a noise field", post(ui::ForceFieldAccelerationGridEvent{test::noise, 1, 1, 1}), failed, ""},
            {"grid size zero", post(ui::ForceFieldAccelerationGridEvent{test::acceleration, 2, 0, 1}), failed,
             "size y 0"},
            {"grid size negative", post(ui::ForceFieldAccelerationGridEvent{test::acceleration, -2, -3, 1}), failed,
             "size x -2"},
            {"grid size above the limit", post(ui::ForceFieldAccelerationGridEvent{test::acceleration, 1, 1, 101}),
             failed, "101"},
        },
        controller);
}

TEST_F(ForceFieldControllerTest, GridCellsContinueOneSequenceStartingFromTheDefaultSeed) {
    // A second engine, started from the same seed, predicts the cells. It lives outside the loop
    // on purpose: the second grid must carry on where the first stopped, not start over.
    std::mt19937 expected(std::mt19937::default_seed);
    // Must match the controller's formula and its number of random bits exactly, as the results
    // are compared without tolerance. Drawing 53 bits from a 32-bit engine takes two engine
    // outputs per value, so another precision would shift every later number.
    auto draw = [&expected] { return 2.0 * std::generate_canonical<double, 53>(expected) - 1.0; };
    for (auto size : {glm::ivec3(1, 1, 1), glm::ivec3(2, 1, 2)}) {
        SCOPED_TRACE(size.x * size.y * size.z);
        EventChannel::queue(ui::ForceFieldAccelerationGridEvent{test::acceleration, size.x, size.y, size.z});
        controller.dispatch();
        const auto& field = nodeAs<AccelerationField>(asset(), test::acceleration);
        // The order of draws is part of the expectation: x, y, z for each cell in turn, and only
        // then the strengths of all cells. The 1 x 1 x 1 grid uses 3 + 1 = 4 draws, and the 2 x 1
        // x 2 grid uses the next 12 + 4 = 16.
        for (const auto& direction : field.accelerationDirectionGrid()) {
            EXPECT_EQ(direction.x, draw());
            EXPECT_EQ(direction.y, draw());
            EXPECT_EQ(direction.z, draw());
        }
        for (double strength : field.accelerationStrengthGrid()) {
            EXPECT_EQ(strength, draw());
        }
    }
    EXPECT_TRUE(errors.empty());
}

// The warning of a file that ends early was once dropped: no warning list was passed.
TEST_F(ForceFieldControllerTest, AVectorFieldThatEndsEarlyIsImportedAndItsWarningLogged) {
    emberlume::test::ScratchFolder folder;
    auto file = folder.path() / "short.fga";
    // The header promises 3 cells but only two follow. The stream is a temporary, destroyed at the
    // end of this statement, so the file is flushed and closed before the import reads it.
    std::ofstream(file) << "3,1,1\n1,0,0\n0,1,0";
    // Must exist before dispatch, or the lines logged during the import would be missed.
    emberlume::test::DefaultLogCapture capture;
    EventChannel::queue(ui::ForceFieldVectorFieldResourceEvent{test::vectorField, file});
    controller.dispatch();
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    const auto lines = capture.lines();
    for (const std::string expected : {"debug|Reading vector field data with dimension 3x1x1",
                                       "warning|Reached end of file while loading vector field, vector field data may "
                                       "be incomplete"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    const auto id = nodeAs<VectorField>(asset(), test::vectorField).vectorFieldResourceId();
    // The cell missing from the file is filled with zeros, so the field still has the 3 cells its
    // header declares.
    EXPECT_EQ(asset().effect().resources().vectorField(id).field().cells(),
              (std::vector<glm::dvec3>{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}));
}

TEST_F(ForceFieldControllerTest, VectorFieldFilesAreImportedUnderAHashedIdOrReportedWithoutACommand) {
    emberlume::test::ScratchFolder folder;
    auto file = folder.path() / "wind.fga";
    std::ofstream(file) << "2, 1, 1\n1, 0, 0\n0, 1, 0\n";
    // The resource id is the file name followed directly by the hash in decimal. The hash is taken
    // after the file has been written.
    const std::string id = "wind.fga" + std::to_string(assets::ResourceHash(file)());

    EventChannel::queue(ui::ForceFieldVectorFieldResourceEvent{test::vectorField, file});
    controller.dispatch();
    ASSERT_TRUE(errors.empty()) << errors.front().message;
    EXPECT_EQ(nodeAs<VectorField>(asset(), test::vectorField).vectorFieldResourceId(), id);
    ASSERT_EQ(asset().effect().resources().vectorFields().count(id), 1u);
    EXPECT_EQ(asset().effect().resources().vectorField(id).name(), "wind.fga");
    EXPECT_EQ(newestCommand(), forceFieldSetName("property_force_vector_resource", test::vectorField));

    // A second field loading the same file shares the id; resource edits never merge.
    EventChannel::queue(ui::ForceFieldVectorFieldResourceEvent{test::attraction, file});
    EventChannel::queue(ui::ForceFieldVectorFieldResourceEvent{test::vectorField, file});
    controller.dispatch();
    // Of the three events so far, two made commands: the first import and its repeat on the same
    // vector field. The repeat counts although the id stays the same. The event for the attraction
    // field adds an error and no command.
    EXPECT_EQ(undoCount(), 2u);
    ASSERT_EQ(errors.size(), 1u) << "an attraction field is not a vector field";
    EXPECT_EQ(asset().effect().resources().vectorFields().size(), 1u);

    struct Case {
        std::string name;
        std::filesystem::path path;
    };
    std::ofstream(folder.path() / "broken.fga") << "x, y\n";
    // Has a well-formed header, and running out of data is only a warning, so the extension is
    // what gets this file refused.
    std::ofstream(folder.path() / "wind.txt") << "2, 1, 1\n";
    for (const Case& row : {Case{"missing file", folder.path() / "none.fga"},
                            Case{"unparsable file", folder.path() / "broken.fga"},
                            Case{"unsupported extension", folder.path() / "wind.txt"}}) {
        SCOPED_TRACE(row.name);
        errors.clear();
        // A snapshot of the whole asset as JSON reveals a partial change, such as a leftover
        // resource, that the undo count alone would not show.
        std::string before = test::json(asset());
        auto commands = undoCount();
        EventChannel::queue(ui::ForceFieldVectorFieldResourceEvent{test::vectorField, row.path});
        controller.dispatch();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().title, ForceFieldController::vectorFieldErrorTitle);
        EXPECT_FALSE(errors.front().message.empty());
        EXPECT_EQ(undoCount(), commands);
        EXPECT_EQ(test::json(asset()), before);
    }
}

// Each grid of 100 cells a side was accepted on its own, so a few of them made an effect whose
// text no file may hold: the cells of all grids together are bounded by what a file holds.
TEST_F(ForceFieldControllerTest, AGridThatWouldPassTheEffectsCellBudgetIsRefused) {
    // Sets up the scene directly, without events, so the extra fields add no commands. The first
    // one brings 100 x 100 x 100 = 1000000 cells.
    auto& scene = project().effectAsset().effect().sceneGraph();
    scene.add<AccelerationField>(scene.at(test::acceleration).parentId()).accelerationGrid(100, 100, 100);
    const std::string limit = std::to_string(project::maxEditableGridCells);
    struct Row {
        const char* name;
        glm::ivec3 size;
        // Empty means the grid must be accepted; otherwise it is a piece of the expected message.
        std::string error;
    };
    // The rows build on each other, so their order matters. The first brings the total to 2000000
    // cells, the next would reach 3000000 and is refused, and 100 x 100 x 88 adds 880000 for
    // 2880000. The last row replaces those 880000 cells with 890000, so the message says 2890000:
    // the edited field's old grid is not counted alongside its new one.
    const Row rows[] = {
        {"one more field of the largest grid", {100, 100, 100}, ""},
        {"a field past the budget", {100, 100, 100}, "The acceleration grids of the effect would hold 3000000 "
                                                     "cells, more than the limit of " + limit},
        {"the cells the budget leaves, to the layer", {100, 100, 88}, ""},
        {"one layer more", {100, 100, 89}, "2890000"},
    };
    const auto second = scene.add<AccelerationField>(scene.at(test::acceleration).parentId()).id();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        const auto before = undoCount();
        // Compares pointers, not text, which works because both sides come from the same array.
        // Only the first row edits the fixture's own field; the others all resize the second added
        // one.
        const auto target = row.name == rows[0].name ? test::acceleration : second;
        EventChannel::queue(ui::ForceFieldAccelerationGridEvent{target, row.size.x, row.size.y, row.size.z});
        controller.dispatch();
        if (row.error.empty()) {
            // The streamed message is evaluated only if the check fails, and then errors has a
            // first entry to read.
            EXPECT_TRUE(errors.empty()) << errors.front().message;
            EXPECT_EQ(undoCount(), before + 1);
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors.front().message.find(row.error), std::string::npos) << errors.front().message;
            EXPECT_EQ(undoCount(), before);
        }
    }
    std::uint64_t total = 0;
    for (const auto& node : scene) {
        // The scene holds nodes of several kinds; the cast gives null for those that are not
        // acceleration fields, and they are skipped.
        if (const auto* field = dynamic_cast<const AccelerationField*>(node.get())) {
            total += field->accelerationStrengthGrid().size();
        }
    }
    // 1000000 + 1000000 + 880000: the refused last row left the accepted grid in place.
    EXPECT_EQ(total, 2880000u);
}

}
}
