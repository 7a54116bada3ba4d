/*
 * Drives the image effect controller from the outside: each test queues UI events on the event
 * channel, lets the controller dispatch them, and then looks at the asset's effect list, the undo
 * history, the reported errors or the project's update flags. Effects are addressed by their
 * position in the list, so the tests depend on a known starting order, which the fixture writes
 * directly into the opened project. The edit and refusal tables leave dispatching to shared
 * helpers, which receive functions for reopening and reaching the project.
 */
#include <gtest/gtest.h>

#include "editor/controller/ImageEffectController.h"
#include "editor/events/EventChannel.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using emberlume::EffectAsset;
using emberlume::ImageEffect;
using emberlume::ImageEffectSettings;
using events::EventChannel;

// Reduces the list to its type names in order, so one comparison checks count, order and
// duplicates together. Visibility and parameters are not part of the result and need their own
// checks.
std::vector<std::string> types(const EffectAsset& asset) {
    std::vector<std::string> names;
    for (const auto& effect : asset.imageEffectSettings().effects) {
        names.push_back(effect.type());
    }
    return names;
}

class ImageEffectControllerTest : public test::ControllerTest {
protected:
    // Runs once before the first test of this suite. The tests take front() and back() of the
    // loaded type list, which is undefined on an empty vector, so the collection has to be filled
    // by then.
    static void SetUpTestSuite() { ImageEffectSettings::loadEffectCollection(); }

    // Three effects X, Y and Z, told apart by their type names.
    void openWithThreeEffects() {
        openSample();
        auto& effects = project().effectAsset().imageEffectSettings().effects;
        // Only Z starts hidden. That makes a flag that travels with a move visible to a test, and
        // lets both hiding X and showing Z be real changes. The assignment bypasses the controller
        // and replaces whatever list the sample had.
        effects = {ImageEffect("X", {}, true), ImageEffect("Y", {}, true), ImageEffect("Z", {}, false)};
    }

    // The returned function captures the fixture by pointer, so it may only be called while the
    // current test is running.
    std::function<void()> reopen() {
        return [this] { openWithThreeEffects(); };
    }
    // The project is looked up on each call instead of being held across a reopen. The explicit
    // return type matters: without it the lambda would return a copy of the project, not the one
    // being edited.
    std::function<project::EffectProject&()> opened() {
        return [this]() -> project::EffectProject& { return project(); };
    }

    // Built after the base fixture's members and destroyed before them, so the state it is
    // constructed with outlives it.
    ImageEffectController controller{state};
};

TEST_F(ImageEffectControllerTest, EveryEventOfTheTableBecomesOneUndoableCommand) {
    const auto& firstType = ImageEffectSettings::effectCollection.effectTypes().front();
    // Positions in the rows refer to X, Y, Z at 0, 1, 2. Where a second event is given, it fits
    // the list the first one left: after moving 0 to 1, the follow-up moves 1 back to 0.
    const std::vector<test::EditRow> rows = {
        {"add appends the type's defaults, visible",
         [&] { EventChannel::queue(ui::ImageEffectAddEvent{firstType.name}); },
         "action_add (label_imageeffect)", false,
         [&](const EffectAsset& a) {
             // Three effects plus the new one make four. The assertion leaves only this lambda
             // when it fails, before back() is read.
             ASSERT_EQ(a.imageEffectSettings().effects.size(), 4u);
             const ImageEffect expected(firstType);
             EXPECT_EQ(a.imageEffectSettings().effects.back(), expected);
             EXPECT_TRUE(a.imageEffectSettings().effects.back().visible());
         }},
        {"remove the first", [] { EventChannel::queue(ui::ImageEffectRemoveEvent{0}); },
         "action_remove (label_imageeffect)", false,
         [](const EffectAsset& a) { EXPECT_EQ(types(a), (std::vector<std::string>{"Y", "Z"})); },
         [] { EventChannel::queue(ui::ImageEffectRemoveEvent{0}); }},
        {"move down", [] { EventChannel::queue(ui::ImageEffectMoveEvent{0, 1}); },
         "action_sort (label_imageeffect)", false,
         [](const EffectAsset& a) { EXPECT_EQ(types(a), (std::vector<std::string>{"Y", "X", "Z"})); },
         [] { EventChannel::queue(ui::ImageEffectMoveEvent{1, 0}); }},
        {"move up takes the flag along", [] { EventChannel::queue(ui::ImageEffectMoveEvent{2, 1}); },
         "action_sort (label_imageeffect)", false,
         [](const EffectAsset& a) {
             EXPECT_EQ(types(a), (std::vector<std::string>{"X", "Z", "Y"}));
             // Moving 2 to 1 puts the hidden Z at position 1. Had only the types been swapped and
             // the flags left in place, this entry would show Y's visible flag.
             EXPECT_FALSE(a.imageEffectSettings().effects[1].visible());
         },
         [] { EventChannel::queue(ui::ImageEffectMoveEvent{1, 2}); }},
        {"parameters replaced whole",
         [] { EventChannel::queue(ui::ImageEffectParameterEvent{1, {emberlume::VariantParameter::Value::FloatValue(2.5)}}); },
         "action_configure (label_imageeffect)", true,
         [](const EffectAsset& a) {
             // Y starts without parameters, so the size check also protects the access to the
             // first element below.
             ASSERT_EQ(a.imageEffectSettings().effects[1].parameters().size(), 1u);
             EXPECT_EQ(a.imageEffectSettings().effects[1].parameters()[0], emberlume::VariantParameter::Value::FloatValue(2.5));
         }},
        {"hide", [] { EventChannel::queue(ui::ImageEffectVisibilityEvent{0, false}); },
         "action_changevisibility (label_imageeffect)", true,
         [](const EffectAsset& a) { EXPECT_FALSE(a.imageEffectSettings().effects[0].visible()); }},
    };
    test::expectEditRows(rows, controller, reopen(), opened(), clock, errors);
}

TEST_F(ImageEffectControllerTest, EverySuccessfulEditRebuildsTheRenderer) {
    const std::vector<std::function<void()>> posts = {
        [] { EventChannel::queue(ui::ImageEffectRemoveEvent{1}); },
        [] { EventChannel::queue(ui::ImageEffectMoveEvent{0, 2}); },
        [] { EventChannel::queue(ui::ImageEffectVisibilityEvent{2, true}); },
        [] { EventChannel::queue(ui::ImageEffectParameterEvent{0, {}}); },
    };
    // Reopening on each pass restores the three entries, so the positions stay valid although the
    // first post removes one. The last post gives X an empty parameter list, which it already has,
    // and a renderer rebuild is still expected.
    for (std::size_t i = 0; i < posts.size(); ++i) {
        SCOPED_TRACE(i);
        openWithThreeEffects();
        // Clears what opening and filling the project may have flagged, so a flag seen after the
        // dispatch comes from the event.
        project().resetModificationFlags();
        posts[i]();
        controller.dispatch();
        EXPECT_TRUE(project().rendererUpdateNeeded());
        EXPECT_FALSE(project().propertyUpdateNeeded());
    }
}

TEST_F(ImageEffectControllerTest, BadTypesAndPositionsAreRefused) {
    const std::string failed = project::EffectProject::modifyErrorTitle;
    // With three effects the last valid position is 2. The two move rows put the bad index 3 once
    // in the target and once in the source, so both ends of a move are checked.
    const std::vector<test::RefusalRow> rows = {
        {"unknown type", [] { EventChannel::queue(ui::ImageEffectAddEvent{"effect_Invert"}); }, failed,
         "Image effect type not found"},
        {"move past the end", [] { EventChannel::queue(ui::ImageEffectMoveEvent{2, 3}); }, failed, "3"},
        {"move from past the end", [] { EventChannel::queue(ui::ImageEffectMoveEvent{3, 2}); }, failed, "3"},
        {"remove past the end", [] { EventChannel::queue(ui::ImageEffectRemoveEvent{3}); }, failed, "3"},
        {"parameters past the end", [] { EventChannel::queue(ui::ImageEffectParameterEvent{7, {}}); }, failed, "7"},
        {"visibility past the end", [] { EventChannel::queue(ui::ImageEffectVisibilityEvent{9, false}); }, failed,
         "9"},
        {"more parameters than a file holds",
         [] {
             // Position 1 exists, so only the parameter count can cause the refusal: 64 + 1 = 65
             // values, one above the limit.
             EventChannel::queue(ui::ImageEffectParameterEvent{
                 1, std::vector<emberlume::VariantParameter::Value>(ImageEffect::maxStoredParameterCount + 1,
                                                                    emberlume::VariantParameter::Value::IntValue(1))});
         },
         failed, "65 exceeds the maximum of 64"},
    };
    test::expectRefusalRows(rows, controller, reopen(), opened(), errors);
}

TEST_F(ImageEffectControllerTest, TwoAddsOfOneTypeGiveTwoEntriesInOrder) {
    const auto& typeName = ImageEffectSettings::effectCollection.effectTypes().back().name;
    EventChannel::queue(ui::ImageEffectAddEvent{typeName});
    EventChannel::queue(ui::ImageEffectAddEvent{typeName});
    controller.dispatch();
    // The list holds just the two new entries, so this test relies on a project that starts
    // without image effects. Two undo entries show that equal adds in one dispatch are not folded
    // together.
    EXPECT_EQ(types(asset()), (std::vector<std::string>{typeName, typeName}));
    EXPECT_EQ(undoCount(), 2u);
}

}
}
