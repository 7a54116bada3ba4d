/*
 * Drives single property inputs of the effect renderer with simulated mouse and keyboard and
 * checks the value stored, the computed result and the text drawn. A harness draws one input per
 * frame at a known spot; a test types, drags or clicks there and then looks at the property, which
 * the input edits by reference. Each case gets a fresh harness, so no half-finished edit carries
 * over. The localisation is global state, so the test that changes it resets it.
 */
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/localization/LocalizedString.h"
#include "editor/settings/UserSettings.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/property/EffectPropertyRenderer.h"
#include "engine/asset/EffectAsset.h"
#include "tests/support/MouseHarness.h"
#include "tests/editor/ui/property/TypedFieldInput.h"
#include "tests/engine/computegraph/PropertyTestSupport.h"

namespace lumeditor::ui {
namespace {

using emberlume::AnimatedProperty;
using emberlume::StaticProperty;
using property::EffectPropertyId;

// One renderer input alone in the widget window, at its top left corner; typed text ends with
// Enter, and every text the frame draws is captured.
class RendererHarness {
public:
    // The callback uses the renderer, which is declared after the mouse harness and so is built
    // later. No frame may run before the constructor's body, which is why the first one is drawn
    // there. The callback also holds this, so the object must stay where it is.
    explicit RendererHarness(std::function<void(const EffectPropertyRenderer&)> input)
        : harness([this, input = std::move(input)] {
              ImGui::LogToBuffer();
              input(renderer);
              // Has to be copied before LogFinish, which empties the buffer. Each frame replaces
              // the text, so it shows the latest frame only.
              shown = GImGui->LogBuffer.c_str();
              ImGui::LogFinish();
          }) {
        test::mapEditingKeys();
        // The renderer gets a pointer to the asset, which is declared before it and therefore
        // outlives it.
        renderer.effectAsset(&asset);
        harness.frame();
    }

    void type(const std::string& text) {
        test::typeIntoField(harness, [this] { harness.frame(); }, field, text);
    }

    // A point within the input, given that the input sits at the window's top left corner.
    static inline const ImVec2 field{40.0f, 8.0f};

    test::MouseHarness harness;
    emberlume::EffectAsset asset;
    SelectionState selection;
    settings::UserSettings settings;
    EffectPropertyRenderer renderer{selection, settings};
    std::string shown;
};

// Static inputs show and edit the base value and keep the result in step with the stored
// compute output; typed values stay inside the metadata's bounds.
TEST(EffectPropertyRendererTest, StaticInputsEditTheBaseValueWithinTheBounds) {
    struct Row {
        std::string name;
        EffectPropertyId id;
        std::string typed;
        double base;
        double result;
    };
    // Motion path force: 0 to 1000, multiplied by an output of 3.
    const std::vector<Row> rows = {
        {"base under a multiplying graph", EffectPropertyId::particleMotionPathForce, "4", 4.0, 12.0},
        {"typed past the maximum", EffectPropertyId::particleMotionPathForce, "5000", 1000.0, 3000.0},
        {"typed below the minimum", EffectPropertyId::particleMotionPathForce, "-2", 0.0, 0.0},
        {"infinity refused", EffectPropertyId::particleMotionPathForce, "1e999", 2.0, 6.0},
        // The particle type list's row has no range (0 to 0): ImGui would not clamp at all.
        {"range without width", EffectPropertyId::emitterParticleTypes, "5", 0.0, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StaticProperty<double> property(2.0, emberlume::test::graphReadingInput(),
                                        emberlume::ComputeOutputOperation::multiply);
        // Stores 3 as the graph's output, so the result is 2 * 3 = 6 before anything is typed. An
        // edit replaces the base only: typing 4 gives 12, and 5000 stops at 1000 and gives 3000.
        property.input(emberlume::test::drive(emberlume::VariantValue::Float(3.0)));
        ASSERT_EQ(property.result(), 6.0);
        int edits = 0;
        RendererHarness harness([&](const EffectPropertyRenderer& renderer) {
            edits += renderer.PropertyInput(row.id, property) ? 1 : 0;
        });
        if (row.id == EffectPropertyId::particleMotionPathForce) {
            // The input shows the base value 2, although the result is 6.
            EXPECT_NE(harness.shown.find("2"), std::string::npos) << harness.shown;
        }
        harness.type(row.typed);
        EXPECT_EQ(property.baseValue(), row.base);
        EXPECT_EQ(property.result(), row.result);
        // A base still at 2 marks the refused row, which must report no edit. The others report
        // exactly one, however many frames the typing takes.
        EXPECT_EQ(edits, row.base == 2.0 ? 0 : 1);
    }
}

// Integer inputs use the metadata's range truncated to integers and move by 0.1 per pixel.
TEST(EffectPropertyRendererTest, IntegerInputsStopAtTheirBounds) {
    struct Row {
        std::string name;
        std::string typed;
        std::int64_t expected;
    };
    // Noise octaves: 1 to 16.
    const std::vector<Row> rows = {
        {"inside", "7", 7},
        {"above", "40", 16},
        {"below", "-5", 1},
        {"not a number keeps the value", "x", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StaticProperty<std::int64_t> octaves(4);
        RendererHarness harness(
            [&](const EffectPropertyRenderer& renderer) { renderer.PropertyInput(EffectPropertyId::forceNoiseOctaves, octaves); });
        harness.type(row.typed);
        EXPECT_EQ(octaves.baseValue(), row.expected);
        EXPECT_EQ(octaves.result(), row.expected);
    }
    // A new property and harness, so that the drag starts from 4 and not from a typed value.
    StaticProperty<std::int64_t> octaves(4);
    RendererHarness harness(
        [&](const EffectPropertyRenderer& renderer) { renderer.PropertyInput(EffectPropertyId::forceNoiseOctaves, octaves); });
    // From x = 40 to 400 is 360 pixels, worth about 36 steps at 0.1 each. That would lead from 4
    // to about 40, so the value has to stop at 16.
    harness.harness.drag(RendererHarness::field, {ImVec2(60.0f, 8.0f), ImVec2(100.0f, 8.0f), ImVec2(400.0f, 8.0f)});
    EXPECT_EQ(octaves.baseValue(), 16);
}

// The "infinite" display kind reads as the localised word below zero, and a "%" in the
// translation is shown as it stands, never taken as a conversion.
TEST(EffectPropertyRendererTest, NegativeSizesReadAsInfinite) {
    // The languages are shared by the whole process, so entries left by another test are dropped
    // first.
    localization::LocalizedString::reset();
    localization::LocalizedString::addLanguage("test", {{"label_infinite", "100% infinite %s"}});
    localization::LocalizedString::activeLanguage("test");
    // Every percent sign is doubled, so that formatting the text gives back the translation and
    // "%s" asks for no argument.
    EXPECT_EQ(EffectPropertyRenderer::infiniteFormat(), "100%% infinite %%s");

    AnimatedProperty<double> size(-1.0);
    RendererHarness harness(
        [&](const EffectPropertyRenderer& renderer) { renderer.PropertyInput(EffectPropertyId::particleInitialSize, size); });
    EXPECT_NE(harness.shown.find("100% infinite %s"), std::string::npos) << harness.shown;
    // The input refers to this variable, so the same harness shows the new value, but only once
    // another frame has been drawn.
    size = AnimatedProperty<double>(0.25);
    harness.harness.frame();
    EXPECT_NE(harness.shown.find("0.25"), std::string::npos) << harness.shown;
    EXPECT_EQ(harness.shown.find("infinite"), std::string::npos) << harness.shown;
    // The checks above are EXPECTs, which don't end the test, so this clean-up runs even after a
    // failure.
    localization::LocalizedString::reset();
}

TEST(EffectPropertyRendererTest, TheTriggerComboListsTriggersByIdAfterTheNoneEntry) {
    struct Row {
        std::string name;
        emberlume::id_t stored;
        int pick;
        emberlume::id_t expected;
    };
    // The picks count lines of the list: 0 is none, 1 is "a" with id 2, and 2 is "b" with id 5.
    const std::vector<Row> rows = {
        {"pick b", emberlume::id_t(), 2, emberlume::id_t(5u)},
        {"pick a", emberlume::id_t(5u), 1, emberlume::id_t(2u)},
        {"pick none", emberlume::id_t(2u), 0, emberlume::id_t()},
        {"unknown id shows none, picking a", emberlume::id_t(7u), 1, emberlume::id_t(2u)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::id_t trigger = row.stored;
        RendererHarness harness([&](const EffectPropertyRenderer& renderer) {
            renderer.TriggerPropertyInput(EffectPropertyId::nodeStartTrigger, trigger);
        });
        // Added with the larger id first, so that the list's order can't come from the order of
        // insertion. The harness has already drawn a frame without them; the next one picks them
        // up.
        harness.asset.effect().triggers()[emberlume::id_t(5u)] = emberlume::Trigger("b");
        harness.asset.effect().triggers()[emberlume::id_t(2u)] = emberlume::Trigger("a");
        harness.harness.click(RendererHarness::field);
        // Gives the opened list a frame to take its size and place before they are read.
        harness.harness.frame();
        ImGuiWindow* popup = GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack.back().Window;
        ASSERT_NE(popup, nullptr);
        // The widget window's zero item spacing holds inside its popups as well.
        const float line = ImGui::GetTextLineHeight();
        // Half a line more reaches the middle of the entry: with a line height of 16, pick 2 is 40
        // pixels below the start of the list.
        harness.harness.click(ImVec2(popup->Pos.x + 20.0f, popup->DC.CursorStartPos.y + line * (static_cast<float>(row.pick) + 0.5f)));
        EXPECT_EQ(trigger, row.expected);
    }
}

}
}
