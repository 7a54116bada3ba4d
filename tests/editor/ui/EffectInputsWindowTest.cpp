/*
 * Drives the effect inputs window with synthetic pointer and keyboard input and checks the outcome
 * in the asset, the recorded events, the undo names and ImGui's popup stack. The fixture
 * recomputes the ImGui ids of the value editors, scans down the window for the heights at which
 * those ids answer, and derives the click positions from them. The window must therefore have been
 * shown before a position is asked for. The tests run further frames after their input, so that
 * menus are laid out and queued events are handled before the checks.
 */
#include "tests/editor/ui/BrowserScene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editor/events/EffectInputEvents.h"
#include "editor/ui/EffectInputsWindow.h"
#include "editor/ui/Icons.h"

namespace lumeditor::ui {
namespace {

using emberlume::VariantValue;
using test::MenuProbe;
using test::RowLayout;

// Keys of the asset's input map. The tests address inputs by these and not by name, because beta
// and betaAgain carry the same name and only the id tells them apart.
struct InputIds {
    static constexpr unsigned int speed2 = 0;
    static constexpr unsigned int speed10 = 1;
    static constexpr unsigned int alpha = 2;
    static constexpr unsigned int beta = 3;
    static constexpr unsigned int direction = 4;
    static constexpr unsigned int unnamed = 5;
    static constexpr unsigned int betaAgain = 6;
};

// Names chosen so that byte order differs from id order, from case-blind order and from
// numeric order: "" < "Alpha" < "beta" = "beta" < "dir" < "speed10" < "speed2".
emberlume::EffectAsset inputAsset() {
    // The base asset brings no inputs of its own, so the seven set below are the whole list.
    emberlume::EffectAsset asset = test::browserAsset();
    auto& inputs = asset.effect().inputs();
    inputs[InputIds::speed2] = emberlume::EffectInput("speed2", VariantValue::Float(1.0));
    inputs[InputIds::speed10] = emberlume::EffectInput("speed10", VariantValue::Float(2.0));
    // Stored in 64 bits, beyond what the field edits.
    inputs[InputIds::alpha] = emberlume::EffectInput("Alpha", VariantValue::Int(std::int64_t{1} << 40));
    inputs[InputIds::beta] = emberlume::EffectInput("beta", VariantValue::Bool(false));
    // Three different components, so a drag on the first can be told from a change to the others.
    inputs[InputIds::direction] = emberlume::EffectInput("dir", VariantValue::Float3(glm::dvec3(1.0, 2.0, 3.0)));
    inputs[InputIds::unnamed] = emberlume::EffectInput("", VariantValue::Float2(glm::dvec2(0.0)));
    inputs[InputIds::betaAgain] = emberlume::EffectInput("beta", VariantValue::Float4(glm::dvec4(0.0)));
    return asset;
}

// The inputs window at the origin, 360 x 460, over a real project.
class Inputs {
public:
    // The asset can be replaced, as the add-menu test does to start without inputs.
    explicit Inputs(const emberlume::EffectAsset& asset = inputAsset()) : driver(asset) {
        driver.show(window, ImVec2(360.0f, 460.0f));
    }

    // Looked up by name on each call. ImGui returns null for a window it has not seen yet, and the
    // callers here use the result unchecked.
    ImGuiWindow* imguiWindow() { return ImGui::FindWindowByName(window.name().c_str()); }
    // The seed comes from the input's id, so the two rows named "beta" still have different ImGui
    // ids. The table name must match the one the window gives its table.
    ImGuiID rowSeed(unsigned int inputId) {
        return RowLayout::tableRowSeed(imguiWindow(), "effect_inputs_table", inputId);
    }
    // The value editor of a scalar input, or the first component of a vector input.
    ImGuiID valueId(unsigned int inputId) {
        const VariantValue& value = driver.asset().effect().inputs().at(inputId).value();
        ImGuiID scalar = ImHashStr("##value", 0, rowSeed(inputId));
        // Relies on the order of the type enumeration: bool, int and float must stand before
        // type_float2, and the vector types from there on.
        if (value.type() < VariantValue::type_float2) {
            return scalar;
        }
        // Rebuilds the id ImGui gives a component of a multi-component field: the label is pushed,
        // then the component's index as an int, and the component's own field has an empty label.
        int component = 0;
        return ImHashStr("", 0, ImHashData(&component, sizeof(component), scalar));
    }
    // Each value editor's line, from the pointer moving down the left end of the cells.
    std::map<unsigned int, float> valueLines() {
        // ImGui ids cannot be turned back into input ids, so the reverse map is filled along with
        // the list to be searched for.
        std::vector<ImGuiID> ids;
        std::map<ImGuiID, unsigned int> inputOf;
        for (const auto& [id, input] : driver.asset().effect().inputs()) {
            ids.push_back(valueId(id));
            inputOf[ids.back()] = id;
        }
        std::map<unsigned int, float> lines;
        ImGuiWindow* w = imguiWindow();
        // Only editors the pointer really meets are returned. An input whose row is not drawn is
        // missing from the result, which the test without a project relies on.
        for (const auto& [id, y] : RowLayout::scanColumn(driver, w, w->DC.CursorStartPos.x + 8.0f, ids)) {
            lines[inputOf[id]] = y;
        }
        return lines;
    }
    // Each call scans the window again, so the position follows rows that have moved. An input
    // without a visible row makes at() throw.
    ImVec2 valueAt(unsigned int inputId) { return ImVec2(imguiWindow()->DC.CursorStartPos.x + 8.0f, valueLines().at(inputId)); }
    // The name stands on the line above the value.
    ImVec2 nameAt(unsigned int inputId) {
        ImVec2 value = valueAt(inputId);
        return ImVec2(value.x + 4.0f, value.y - RowLayout::frameHeight() - ImGui::GetStyle().ItemSpacing.y);
    }

    // Declared before the window, so it is built first and destroyed last.
    test::EditorDriver driver;
    EffectInputsWindow window;
};

TEST(EffectInputsWindowTest, InputsAreListedByTheBytesOfTheirNames) {
    Inputs inputs;
    // Keyed by height, the map yields the rows from top to bottom. Two editors found at the same
    // height would collapse into one and leave the list of names too short.
    std::map<float, unsigned int> byHeight;
    for (const auto& [id, y] : inputs.valueLines()) {
        byHeight[y] = id;
    }
    std::vector<std::string> names;
    for (const auto& [y, id] : byHeight) {
        names.push_back(inputs.driver.asset().effect().inputs().at(id).name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"", "Alpha", "beta", "beta", "dir", "speed10", "speed2"}));
}

// Each value is edited by its type; a drag is one set-value event per frame and one undo entry.
TEST(EffectInputsWindowTest, ValuesAreEditedByTypeWithinTheirRanges) {
    // A dragBy of zero stands for a plain click, which is what a checkbox needs.
    struct Row {
        std::string name;
        unsigned int input;
        float dragBy;
        std::function<bool(const VariantValue&)> expected;
    };
    const std::vector<Row> rows = {
        {"a number dragged right grows", InputIds::speed2, 40.0f,
         [](const VariantValue& v) { return v.type() == VariantValue::type_float && v.valueFloat() > 1.0; }},
        {"an integer beyond 32 bits is edited from the 32-bit limit", InputIds::alpha, -40.0f,
         [](const VariantValue& v) {
             // The stored 2^40 is far above the limit, so a result just below the limit shows that
             // the drag started from the limit and not from the stored value.
             return v.type() == VariantValue::type_int && v.valueInt() < EffectInputsWindow::integerLimit &&
                    v.valueInt() > EffectInputsWindow::integerLimit - 100;
         }},
        {"a vector's first component", InputIds::direction, 40.0f,
         [](const VariantValue& v) {
             return v.type() == VariantValue::type_float3 && v.valueFloat3().x > 1.0 && v.valueFloat3().y == 2.0;
         }},
        {"a checkbox toggles", InputIds::beta, 0.0f,
         [](const VariantValue& v) { return v.type() == VariantValue::type_bool && v.valueBool(); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Inputs inputs;
        test::EventRecorder<EffectInputSetValueEvent> values;
        // Taken before any input, so the undo at the end can be compared with the whole asset and
        // not just the edited value.
        const std::string before = test::assetJson(inputs.driver.asset());
        ImVec2 at = inputs.valueAt(row.input);
        if (row.dragBy == 0.0f) {
            inputs.driver.click(at);
        } else {
            // Two pointer positions, at half and at full distance, make the drag span several
            // frames, yet the undo check below still expects one entry.
            inputs.driver.drag(at, {ImVec2(at.x + row.dragBy * 0.5f, at.y), ImVec2(at.x + row.dragBy, at.y)});
        }
        inputs.driver.frame();
        ASSERT_FALSE(values.events.empty());
        for (const auto& event : values.events) {
            EXPECT_EQ(event.inputId, emberlume::id_t(row.input));
        }
        EXPECT_TRUE(row.expected(inputs.driver.asset().effect().inputs().at(row.input).value()));
        EXPECT_EQ(inputs.driver.undoNames().size(), 1u);
        inputs.driver.project().undo();
        EXPECT_TRUE(test::assetJson(inputs.driver.asset()) == before);
    }
}

// Typed text that is not a finite number changes nothing and sends nothing.
TEST(EffectInputsWindowTest, TypedValuesThatAreNotFiniteAreRefused) {
    struct Row {
        std::string name;
        unsigned int input;
        std::string typed;
    };
    // 1e999 is beyond the range of a double and overflows to infinity when parsed, so it reaches
    // the same refusal as the literal words.
    const std::vector<Row> rows = {
        {"nan into a number", InputIds::speed2, "nan"},
        {"1e999 into a number", InputIds::speed10, "1e999"},
        {"inf into a vector component", InputIds::direction, "inf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Inputs inputs;
        test::EventRecorder<EffectInputSetValueEvent> values;
        const std::string before = test::assetJson(inputs.driver.asset());
        // A double click turns the drag field into a text field with its text selected.
        inputs.driver.doubleClick(inputs.valueAt(row.input));
        inputs.driver.type(row.typed);
        inputs.driver.key(GLFW_KEY_ENTER);
        inputs.driver.frame();
        EXPECT_TRUE(values.events.empty());
        EXPECT_TRUE(test::assetJson(inputs.driver.asset()) == before);
    }
}

TEST(EffectInputsWindowTest, TheAddMenuAddsAnInputOfTheChosenType) {
    struct Row {
        const char* key;
        VariantValue::Type type;
    };
    // The keys are looked up as interface texts and need not match the enumerators: "type_integer"
    // gives type_int and "type_number" gives type_float.
    const std::vector<Row> rows = {
        {"type_bool", VariantValue::type_bool},     {"type_integer", VariantValue::type_int},
        {"type_number", VariantValue::type_float},  {"type_float2", VariantValue::type_float2},
        {"type_float3", VariantValue::type_float3}, {"type_float4", VariantValue::type_float4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        Inputs inputs(test::browserAsset());
        test::EventRecorder<EffectInputAddEvent> adds;
        ImGuiWindow* w = inputs.imguiWindow();
        // A point inside the add button, at the top left of the window's content.
        inputs.driver.click(ImVec2(w->DC.CursorStartPos.x + 10.0f, w->DC.CursorStartPos.y + 5.0f));
        inputs.driver.frame();
        ImGuiWindow* menu = RowLayout::topPopup();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(MenuProbe::click(inputs.driver, menu, MenuProbe::labelId(menu, MenuProbe::text(row.key))));
        ASSERT_EQ(adds.events.size(), 1u);
        EXPECT_EQ(adds.events[0].valueType, row.type);
        const auto& added = inputs.driver.asset().effect().inputs();
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added.begin()->second.value().type(), row.type);
        EXPECT_EQ(inputs.driver.undoNames().size(), 1u);
    }
}

// A right click on a name opens the input's menu; it renames as typed (also to a name in use)
// and closes when its input goes, by an undo or a removal elsewhere.
TEST(EffectInputsWindowTest, TheContextMenuActsOnItsInputAndGoesWithIt) {
    Inputs inputs;
    // Mouse button 1 is the right one in ImGui.
    inputs.driver.click(inputs.nameAt(InputIds::speed10), 1);
    inputs.driver.frame();
    ImGuiWindow* menu = RowLayout::topPopup();
    ASSERT_NE(menu, nullptr);
    ImVec2 field(menu->DC.CursorStartPos.x + 20.0f, menu->DC.CursorStartPos.y + 0.5f * RowLayout::frameHeight());
    inputs.driver.click(field);
    // With the caret at the end, two backspaces turn "speed10" into "speed", and the typed "2"
    // makes "speed2", a name already in use.
    inputs.driver.key(GLFW_KEY_END);
    inputs.driver.key(GLFW_KEY_BACKSPACE);
    inputs.driver.key(GLFW_KEY_BACKSPACE);
    inputs.driver.type("2");
    // The bottom left corner lies within the menu, so the click leaves the text field without
    // counting as a click outside, which would close the popup.
    inputs.driver.click(ImVec2(menu->Pos.x + 2.0f, menu->Pos.y + menu->Size.y - 2.0f));
    ASSERT_TRUE(MenuProbe::click(inputs.driver, menu, MenuProbe::labelId(menu, MenuProbe::text("label_apply"))));
    EXPECT_EQ(inputs.driver.asset().effect().inputs().at(InputIds::speed10).name(), "speed2");
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);

    // Both "speed2" inputs are listed; the menu of one of them goes when it is removed.
    EXPECT_EQ(inputs.valueLines().size(), 7u);
    inputs.driver.click(inputs.nameAt(InputIds::speed10), 1);
    inputs.driver.frame();
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    inputs.driver.project().undo();
    // The event is queued and not applied on the spot, so frames have to run before the checks.
    events::EventChannel::queue(EffectInputRemoveEvent{InputIds::speed10});
    inputs.driver.frame();
    inputs.driver.frame();
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    EXPECT_FALSE(inputs.driver.asset().effect().inputs().contains(InputIds::speed10));
}

TEST(EffectInputsWindowTest, WithoutAProjectOnlyADisabledAddButtonIsShown) {
    Inputs inputs;
    // Only the window loses its asset. The driver keeps its own, so valueLines below still
    // searches for all seven editors and must find none.
    inputs.window.effectAsset(nullptr);
    inputs.driver.frame();
    ImGuiWindow* w = inputs.imguiWindow();
    // The same spot opens the menu in the add-menu test.
    inputs.driver.click(ImVec2(w->DC.CursorStartPos.x + 10.0f, w->DC.CursorStartPos.y + 5.0f));
    inputs.driver.frame();
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    EXPECT_TRUE(inputs.valueLines().empty());
}

}
}
