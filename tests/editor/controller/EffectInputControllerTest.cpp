/*
 * Sends effect-input edits through the controller and examines the project they leave behind. A
 * case queues events on EventChannel and calls dispatch, after which an edit shows as an undoable
 * command and a raised flag, or as an entry in `errors`. Except for the test of free ids and
 * names, which fills its own table, the cases start from the two inputs of openWithInputs. The
 * fixture's clock is moved by hand where the merging of successive edits matters.
 */
#include <gtest/gtest.h>

#include "editor/controller/EffectInputController.h"
#include "editor/events/EventChannel.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::EffectAsset;
using emberlume::EffectInput;
using emberlume::VariantValue;
using events::EventChannel;

// Inputs 0 "Input0" (a number) and 2 "Input2" (a bool), leaving id 1 free.
class EffectInputControllerTest : public test::ControllerTest {
protected:
    void openWithInputs() {
        openSample();
        auto& inputs = project().effectAsset().effect().inputs();
        inputs[0] = EffectInput("Input0", VariantValue::Float(1.5));
        inputs[2] = EffectInput("Input2", VariantValue::Bool(true));
    }
    // at() throws for an id that is not in the map, where operator[] would add an empty input and
    // hide the failure.
    const EffectInput& input(const EffectAsset& a, unsigned id) { return a.effect().inputs().at(id); }

    EffectInputController controller{state};
};

TEST_F(EffectInputControllerTest, EveryEventOfTheTableBecomesOneUndoableCommand) {
    // Ids 0 and 2 are taken, so the add row expects id 1, and the name Input1 because Input0 and
    // Input2 are in use. Removing, renaming and setting name their target by id, which ends the
    // command text after a '#'; adding has no such suffix.
    const std::vector<test::EditRow> rows = {
        {"add takes the first free id and name",
         [] { EventChannel::queue(ui::EffectInputAddEvent{VariantValue::type_float3}); },
         "action_add (label_effectinput)", false,
         [this](const EffectAsset& a) {
             EXPECT_EQ(input(a, 1).name(), "Input1");
             EXPECT_EQ(input(a, 1).value(), VariantValue(VariantValue::type_float3));
         }},
        {"remove", [] { EventChannel::queue(ui::EffectInputRemoveEvent{2}); }, "action_remove (label_effectinput)#2",
         false, [](const EffectAsset& a) { EXPECT_EQ(a.effect().inputs().count(2), 0u); },
         [] { EventChannel::queue(ui::EffectInputRemoveEvent{0}); }},
        {"rename", [] { EventChannel::queue(ui::EffectInputNameEvent{0, "Speed"}); },
         "action_rename (label_effectinput)#0", false,
         [this](const EffectAsset& a) { EXPECT_EQ(input(a, 0).name(), "Speed"); }},
        {"set value, type included", [] { EventChannel::queue(ui::EffectInputSetValueEvent{2, VariantValue::Int(7)}); },
         "action_set (label_effectinput)#2", true,
         [this](const EffectAsset& a) {
             EXPECT_EQ(input(a, 2).value(), VariantValue::Int(7));
             EXPECT_EQ(input(a, 2).name(), "Input2");
         }},
    };
    test::expectEditRows(
        rows, controller, [this] { openWithInputs(); }, [this]() -> project::EffectProject& { return project(); },
        clock, errors);
}

TEST_F(EffectInputControllerTest, EveryEditRaisesTheInputsChangedFlagButNeverTheRendererFlag) {
    const std::vector<std::pair<std::string, std::function<void()>>> rows = {
        {"add", [] { EventChannel::queue(ui::EffectInputAddEvent{VariantValue::type_bool}); }},
        {"remove", [] { EventChannel::queue(ui::EffectInputRemoveEvent{0}); }},
        {"rename", [] { EventChannel::queue(ui::EffectInputNameEvent{0, "x"}); }},
        {"set", [] { EventChannel::queue(ui::EffectInputSetValueEvent{0, VariantValue::Float(2.0)}); }},
    };
    for (const auto& [name, post] : rows) {
        SCOPED_TRACE(name);
        openWithInputs();
        // Cleared after the sample is opened and filled, so that a flag seen below can only come
        // from the posted edit.
        project().resetModificationFlags();
        post();
        controller.dispatch();
        EXPECT_TRUE(project().propertyUpdateNeeded());
        EXPECT_FALSE(project().rendererUpdateNeeded());
    }
}

TEST_F(EffectInputControllerTest, NewInputsTakeTheLowestFreeIdAndTheFirstFreeName) {
    struct Row {
        std::string name;
        std::vector<std::pair<unsigned, std::string>> existing;
        unsigned expectedId;
        std::string expectedName;
    };
    // Id and name are searched independently. With the names swapped, ids 0 and 1 and both names
    // are taken, which gives id 2 and Input2. With id 0 named Input5, the lowest free id is 1 but
    // the first free name is Input0, so the two numbers differ.
    const std::vector<Row> rows = {
        {"empty table", {}, 0, "Input0"},
        {"gap at 1", {{0, "Input0"}, {2, "Input2"}}, 1, "Input1"},
        {"names swapped", {{0, "Input1"}, {1, "Input0"}}, 2, "Input2"},
        {"renamed input frees its name", {{0, "Input5"}}, 1, "Input0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openSample();
        for (const auto& [id, name] : row.existing) {
            project().effectAsset().effect().inputs()[id] = EffectInput(name, VariantValue::Float(0.0));
        }
        EventChannel::queue(ui::EffectInputAddEvent{VariantValue::type_bool});
        controller.dispatch();
        // Asserted first because input() throws on an absent id.
        ASSERT_EQ(asset().effect().inputs().count(row.expectedId), 1u);
        EXPECT_EQ(input(asset(), row.expectedId).name(), row.expectedName);
        EXPECT_EQ(input(asset(), row.expectedId).value(), VariantValue::Bool(false));
    }
}

TEST_F(EffectInputControllerTest, ValueEditsOfDifferentInputsStaySeparateUndoSteps) {
    openWithInputs();
    EventChannel::queue(ui::EffectInputSetValueEvent{0, VariantValue::Float(2.0)});
    controller.dispatch();
    clock.advance(0.1);
    EventChannel::queue(ui::EffectInputSetValueEvent{2, VariantValue::Bool(false)});
    controller.dispatch();
    clock.advance(0.1);
    // This second edit of input 2 comes 0.1 s after the first and joins it, while the edit of
    // input 0 stays on its own: three edits, two undo steps. One undo therefore takes input 2 past
    // the false in between, back to the true it started with, and leaves input 0 at 2.0.
    EventChannel::queue(ui::EffectInputSetValueEvent{2, VariantValue::Bool(true)});
    controller.dispatch();
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(undoCount(), 2u);
    project().undo();
    EXPECT_EQ(input(asset(), 0).value(), VariantValue::Float(2.0));
    EXPECT_EQ(input(asset(), 2).value(), VariantValue::Bool(true));
}

TEST_F(EffectInputControllerTest, RequestsForMissingInputsAreRefusedAndCreateNothing) {
    const std::string failed = project::EffectProject::modifyErrorTitle;
    // The ids 1, 7 and 9 are all absent from the inputs that openWithInputs creates.
    const std::vector<test::RefusalRow> rows = {
        {"rename", [] { EventChannel::queue(ui::EffectInputNameEvent{1, "Ghost"}); }, failed, "1"},
        {"set value", [] { EventChannel::queue(ui::EffectInputSetValueEvent{7, VariantValue::Int(1)}); }, failed, "7"},
        {"remove", [] { EventChannel::queue(ui::EffectInputRemoveEvent{9}); }, failed, "9"},
    };
    test::expectRefusalRows(
        rows, controller, [this] { openWithInputs(); }, [this]() -> project::EffectProject& { return project(); },
        errors);
}


// Removals are applied before value edits, so a value for an input removed in the same frame
// finds nothing and is refused instead of bringing back a nameless input.
TEST_F(EffectInputControllerTest, ValueAfterRemovalInTheSameFrameIsRefused) {
    openWithInputs();
    // Queued before the removal on purpose: the outcome must depend on the order in which the
    // controller handles the kinds of event, not on the order of posting. The removal gives the
    // single undo step, the value edit the single error.
    EventChannel::queue(ui::EffectInputSetValueEvent{2, VariantValue::Int(1)});
    EventChannel::queue(ui::EffectInputRemoveEvent{2});
    controller.dispatch();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().title, project::EffectProject::modifyErrorTitle);
    EXPECT_EQ(undoCount(), 1u);
    EXPECT_EQ(newestCommand(), "action_remove (label_effectinput)#2");
    EXPECT_EQ(asset().effect().inputs().count(2), 0u);
}

}
}
