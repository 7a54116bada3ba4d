/*
 * Operates the editor's ImGui widgets the way a user would, with clicks, typed text and keys, and
 * checks the values they hold, the changes they report and what they draw. Tests pass a body to
 * WidgetHarness, which runs it in each frame of a gesture; the body keeps its state in captured
 * variables and records where its items lie, so that later gestures can aim at them. typeInto()
 * performs a whole typed edit, drawn() returns the vertices a widget adds and shownText() the text
 * it shows. TypedEditEnds arranges fields, buttons and windows in a fixed drawing order to test
 * what happens when the keyboard is taken from an open field.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "editor/ui/ImGuiWidgetUtil.h"
#include "tests/editor/ui/WidgetHarness.h"

namespace lumeditor::ui {
namespace {

// Holds one harness per test, so the loops over rows below share ImGui's state: a row has to leave
// no button pressed and no field open for the next one.
class EditorWidgetsTest : public ::testing::Test {
protected:
    // Double-clicks the item the body reports, types the text over the selected value and
    // presses Enter; returns how many frames reported a change.
    int typeInto(const std::function<bool()>& widget, const std::string& text, bool keyByKey = false) {
        // Sums the frames in which the widget returned true, over the whole edit including the
        // idle frames.
        int changes = 0;
        // Every widget starts at (20, 20): its first field lies under this point.
        const ImVec2 at(40.0f, 20.0f + ImGui::GetFrameHeight() * 0.5f);
        // The idle frames that follow put time between this double click and the clicks of an
        // earlier edit, which ImGui could otherwise count together.
        auto body = [&] { changes += widget() ? 1 : 0; };
        ui.frames(30, body);
        ui.doubleClick(at, body);
        if (keyByKey) {
            // With one character per frame the widget sees the unfinished texts too: "1e999"
            // passes through "1", "1e" and "1e9", which must not reach the value.
            for (char character : text) {
                ui.type(std::string(1, character), body);
            }
        } else {
            ui.type(text, body);
        }
        ui.key(finish, body);
        // Further frames catch a change that is reported late, after the key has closed the field.
        ui.frames(2, body);
        return changes;
    }

    // The key that ends the edit in typeInto(). It is a member so that a table of inputs can
    // switch it to Escape; each test starts with Enter.
    int finish = GLFW_KEY_ENTER;

    // The vertices a widget call added to the window's draw list.
    std::vector<ImDrawVert> drawn(const std::function<void()>& widget) {
        // Copied inside the frame, because the list's buffer is refilled in the next one. What a
        // widget draws into another window, such as a popup, is not included.
        std::vector<ImDrawVert> vertices;
        ui.frame([&] {
            ImDrawList* list = ImGui::GetWindowDrawList();
            int start = list->VtxBuffer.Size;
            widget();
            vertices.assign(list->VtxBuffer.Data + start, list->VtxBuffer.Data + list->VtxBuffer.Size);
        });
        return vertices;
    }

    // The text the widget rendered in one frame, through ImGui's log.
    std::string shownText(const std::function<void()>& widget) {
        // The log has to be read before LogFinish(), which empties the buffer.
        std::string text;
        ui.frame([&] {
            ImGui::LogToBuffer();
            widget();
            text = GImGui->LogBuffer.c_str();
            ImGui::LogFinish();
        });
        // Drops the line end and padding of the log. Framed fields keep the braces ImGui puts
        // around them, as in "{ 90 deg }".
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        return text;
    }

    test::WidgetHarness ui;
};

// Every numeric widget, reduced to: draw yourself, and read the value you hold.
struct NumericWidget {
    // The functions capture the test's own variables, so one loop can drive widgets that hold
    // doubles, arrays or unsigned integers. Reading all of them as double loses nothing.
    const char* name;
    std::function<bool()> draw;
    std::function<double()> value;
    std::function<void()> reset;
};

// Each of the widgets gets each of the inputs. A refused text must leave the value untouched and
// report no change, and so must a good number that is abandoned with Escape.
TEST_F(EditorWidgetsTest, NumericWidgetsRefuseTypedValuesThatAreNotFinite) {
    double fraction = 0.25;
    double angle = 30.0;
    double range = 90.0;
    double angles[2] = {10.0, 20.0};
    double ranges[2] = {45.0, 60.0};
    std::uint32_t width = 640;
    std::uint32_t height = 480;
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> presets{{256, 256}};
    const std::vector<std::string> presetNames{"256 x 256"};
    const std::vector<NumericWidget> widgets{
        {"percentage", [&] { ImGui::SetNextItemWidth(200.0f); return ImGui::DragPercentage("##p", fraction, 0.01, 0.0, 1.0, ImGuiSliderFlags_AlwaysClamp); },
         [&] { return fraction; }, [&] { fraction = 0.25; }},
        {"angle", [&] { ImGui::SetNextItemWidth(200.0f); return ImGui::DragAngle("##a", angle, 1.0, -360.0, 360.0); },
         [&] { return angle; }, [&] { angle = 30.0; }},
        {"angle, clamped", [&] { ImGui::SetNextItemWidth(200.0f); return ImGui::DragAngle("##ac", angle, 1.0, -360.0, 360.0, "%.1f", ImGuiSliderFlags_AlwaysClamp); },
         [&] { return angle; }, [&] { angle = 30.0; }},
        {"range", [&] { ImGui::SetNextItemWidth(200.0f); return ImGui::DragRange("##r", range, 1.0, 0.0, 360.0, "%.0f", ImGuiSliderFlags_AlwaysClamp); },
         [&] { return range; }, [&] { range = 90.0; }},
        {"angle pair, first", [&] { ImGui::SetNextItemWidth(400.0f); bool c = ImGui::DragAngleN("##an", angles, 2, 1.0, -360.0, 360.0); ImGui::SetCursorPos(ImVec2(0.0f, 0.0f)); return c; },
         [&] { return angles[0]; }, [&] { angles[0] = 10.0; }},
        {"range pair, first", [&] { ImGui::SetNextItemWidth(400.0f); bool c = ImGui::DragRangeN("##rn", ranges, 2, 1.0, 0.0, 360.0); ImGui::SetCursorPos(ImVec2(0.0f, 0.0f)); return c; },
         [&] { return ranges[0]; }, [&] { ranges[0] = 45.0; }},
        {"resolution width", [&] { return ImGui::ImageResolutionSelection("res", width, height, 8, 4096, presets, presetNames, 300.0f, 24.0f); },
         [&] { return static_cast<double>(width); }, [&] { width = 640; }},
    };
    struct Input {
        const char* text;
        bool keyByKey;
        int finish;
        bool changes;
    };
    // "1e999" looks like a plain number but is too large for a double and becomes infinite when
    // read, so checking the text for letters such as "nan" would not be enough.
    const Input inputs[] = {
        {"nan", false, GLFW_KEY_ENTER, false},       {"inf", false, GLFW_KEY_ENTER, false},
        {"-inf", false, GLFW_KEY_ENTER, false},      {"1e999", false, GLFW_KEY_ENTER, false},
        {"-1e999", false, GLFW_KEY_ENTER, false},    {"1e999", true, GLFW_KEY_ENTER, false},
        {"nan", true, GLFW_KEY_ENTER, false},        {"0.5", false, GLFW_KEY_ENTER, true},
        {"0.5", true, GLFW_KEY_ENTER, true},         {"0.5", true, GLFW_KEY_ESCAPE, false},
    };
    for (const auto& widget : widgets) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(widget.name) + " <- " + input.text + (input.keyByKey ? ", key by key" : "") +
                         (input.finish == GLFW_KEY_ESCAPE ? ", then Escape" : ""));
            finish = input.finish;
            // Earlier inputs may have changed the value, and the comparison with "before" needs a
            // known start.
            widget.reset();
            double before = widget.value();
            int changes = typeInto(
                [&] {
                    // Puts the first field under the fixed point that typeInto() double-clicks.
                    ImGui::SetCursorPos(ImVec2(20.0f, 20.0f));
                    return widget.draw();
                },
                input.text, input.keyByKey);
            EXPECT_TRUE(std::isfinite(widget.value()));
            // The text 0.5 differs from the start value in all widgets, even where it cannot be
            // held as typed: the width field has a minimum of 8, which is still not 640.
            if (input.changes) {
                EXPECT_NE(widget.value(), before);
                // Typed text counts once, when the edit ends.
                EXPECT_EQ(changes, 1);
            } else {
                EXPECT_EQ(widget.value(), before);
                EXPECT_EQ(changes, 0);
            }
        }
    }
}

// The integer drag reads typed text as a number and clamps it, for every data type it is
// used with: a sign never wraps an unsigned value around ("-5" once became 999 in the layer),
// an exponent is never dropped ("1e38" once became 138), a number beyond the type's range stops
// at the bound, and text that is no number keeps the value. The editor's own integer fields are
// driven with the same texts through their pages (layer, trail segments, grid sizes, octaves).
TEST_F(EditorWidgetsTest, IntegerDragsClampTypedNumbersOfEveryDataType) {
    struct Field {
        const char* name;
        ImGuiDataType type;
        std::int64_t minimum;
        std::int64_t maximum;
        // When false, null is passed for both bounds and the whole range of the type applies;
        // minimum and maximum then serve the expectation alone.
        bool bounded;
        std::int64_t start;
    };
    const Field fields[] = {
        {"unsigned 32 bits, bounded", ImGuiDataType_U32, 0, 999, true, 7},
        {"unsigned 32 bits, unbounded", ImGuiDataType_U32, 0, 4294967295LL, false, 1234},
        {"signed 32 bits", ImGuiDataType_S32, 1, 256, true, 16},
        {"signed 64 bits", ImGuiDataType_S64, -1000000, 1000000, true, 42},
    };
    struct Input {
        const char* text;
        // The number the text means; NaN for text that is no number, which keeps the value.
        double number;
    };
    const Input inputs[] = {
        {"-5", -5.0},
        {"1e38", 1e38},
        {"4294967297", 4294967297.0},
        {"abc", std::nan("")},
    };
    // Some results: "-5" becomes 0 in the unsigned fields, 1 in the signed 32-bit field and stays
    // -5 in the 64-bit one. 4294967297 is one more than 32 bits can count, so wrapping would give
    // 1, whereas the bounded unsigned field has to stop at 999 and the unbounded one at
    // 4294967295.
    for (const Field& field : fields) {
        for (const Input& input : inputs) {
            SCOPED_TRACE(std::string(field.name) + " <- " + input.text);
            // The drag takes an untyped pointer, so the variable has to have exactly the size its
            // data type says. All three are prepared, and the field's type picks the one in use.
            std::uint32_t u32 = static_cast<std::uint32_t>(field.start);
            std::int32_t s32 = static_cast<std::int32_t>(field.start);
            std::int64_t s64 = field.start;
            std::uint32_t u32Min = static_cast<std::uint32_t>(field.minimum);
            std::uint32_t u32Max = static_cast<std::uint32_t>(field.maximum);
            std::int32_t s32Min = static_cast<std::int32_t>(field.minimum);
            std::int32_t s32Max = static_cast<std::int32_t>(field.maximum);
            auto draw = [&] {
                ImGui::SetCursorPos(ImVec2(20.0f, 20.0f));
                ImGui::SetNextItemWidth(200.0f);
                switch (field.type) {
                case ImGuiDataType_U32:
                    return ImGui::DragInteger("##field", ImGuiDataType_U32, &u32, 0.1f, field.bounded ? &u32Min : nullptr,
                                              field.bounded ? &u32Max : nullptr, "%u");
                case ImGuiDataType_S32:
                    return ImGui::DragInteger("##field", ImGuiDataType_S32, &s32, 0.1f, &s32Min, &s32Max, "%d");
                default:
                    return ImGui::DragInteger("##field", ImGuiDataType_S64, &s64, 0.1f, &field.minimum, &field.maximum,
                                              "%lld");
                }
            };
            auto value = [&]() -> std::int64_t {
                switch (field.type) {
                case ImGuiDataType_U32: return u32;
                case ImGuiDataType_S32: return s32;
                default: return s64;
                }
            };
            const int changes = typeInto(draw, input.text);
            // The clamp is done in double before the conversion, because converting 1e38 straight
            // to a 64-bit integer is undefined. The bounds and whole-number inputs used here are
            // small enough for a double to hold exactly, apart from 1e38, which ends at a bound.
            const std::int64_t expected =
                std::isnan(input.number)
                    ? field.start
                    : static_cast<std::int64_t>(std::clamp(input.number, static_cast<double>(field.minimum),
                                                           static_cast<double>(field.maximum)));
            EXPECT_EQ(value(), expected);
            // A text that leads back to the start value is no edit, so it must not be reported as
            // one.
            EXPECT_EQ(changes, expected == field.start ? 0 : 1);
        }
    }
}

// A sign or an exponent typed into a bounded signed field is a number like any other.
TEST_F(EditorWidgetsTest, IntegerFieldsTakeTypedNumbersWithinTheirRange) {
    std::int64_t value = 0;
    const std::int64_t minimum = -1000;
    const std::int64_t maximum = 1000;
    // "7.6" shows that fractions are rounded to the nearest whole number, 8, and not cut to 7.
    for (auto [text, expected] : {std::pair{"-5", -5}, std::pair{"1e2", 100}, std::pair{"7.6", 8}}) {
        SCOPED_TRACE(text);
        // Back to zero, which none of the expected values equals, so a text that was ignored
        // cannot pass.
        value = 0;
        typeInto(
            [&] {
                ImGui::SetCursorPos(ImVec2(20.0f, 20.0f));
                ImGui::SetNextItemWidth(200.0f);
                // The format adds a percent sign to the shown text; the double click selects it
                // with the number, so typing replaces both.
                return ImGui::DragInteger("##value", ImGuiDataType_S64, &value, 0.1f, &minimum, &maximum, "%lld%%");
            },
            text);
        EXPECT_EQ(value, expected);
    }
}

// Width and height are clamped one by one, without keeping the proportions: 3840 x 2160 under a
// maximum of 2048 becomes 2048 x 2048, and 4 x 2 above a minimum of 8 becomes 8 x 8.
TEST_F(EditorWidgetsTest, ResolutionFieldsAndPresetsStayWithinTheBounds) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> presets{{16, 16}, {1280, 720}, {3840, 2160}, {4, 2}};
    const std::vector<std::string> names{"16 x 16", "HD 720p", "4K UHD 2160p", "tiny"};
    struct Case {
        const char* name;
        std::uint32_t maximum;
        // The preset's row in the list, used when no text is given. Rows with a text carry -1,
        // which is never looked up.
        int preset;
        // Typed into the width field, so the height keeps its 480 in these rows.
        const char* typed;
        std::uint32_t width;
        std::uint32_t height;
    };
    const Case cases[] = {
        {"720p preset", 4096, 1, nullptr, 1280, 720},
        {"4K preset", 4096, 2, nullptr, 3840, 2160},
        {"4K preset above a lower maximum", 2048, 2, nullptr, 2048, 2048},
        {"preset below the minimum", 4096, 3, nullptr, 8, 8},
        {"typed below the minimum", 4096, -1, "3", 8, 480},
        {"typed negative", 4096, -1, "-20", 8, 480},
        {"typed above the maximum", 4096, -1, "99999", 4096, 480},
        {"typed in range", 4096, -1, "1000", 1000, 480},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::uint32_t width = 640;
        std::uint32_t height = 480;
        int changes = 0;
        ImVec2 field;
        ImVec2 combo;
        auto body = [&] {
            ImGui::SetCursorPos(ImVec2(20.0f, 20.0f));
            changes += ImGui::ImageResolutionSelection("resolution", width, height, 8, row.maximum, presets, names,
                                                       300.0f, 24.0f)
                           ? 1
                           : 0;
            // The combo is the last item of the selection, which is why its centre can be read
            // here. The width field lies on the same line, so it takes its y from the combo.
            combo = test::WidgetHarness::itemCentre();
            field = ImVec2(40.0f, combo.y);
        };
        ui.frames(30, body);
        if (row.typed != nullptr) {
            ui.doubleClick(field, body);
            ui.type(row.typed, body);
            ui.key(GLFW_KEY_ENTER, body);
        } else {
            // An assertion, because the sizes below mean nothing if the list entry could not be
            // picked.
            ASSERT_TRUE(ui.pickFromCombo(combo, row.preset, body));
        }
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
        EXPECT_GE(changes, 1);
    }
}

// Two fields one above the other (X, Y) between two buttons, a window drawn before them and one
// after, and a button drawn before them that closes them. A number typed into a field is
// applied however its edit ends but Escape: Tab and Shift+Tab hand the keyboard to the other
// field within a frame, and a click on a widget drawn before the field reaches that widget
// before the field is drawn again.
class TypedEditEnds {
public:
    // The first frames record where the items are, which the gestures need before they can aim.
    // They also separate this row's clicks from those of the row before.
    explicit TypedEditEnds(test::WidgetHarness& ui) : ui(ui) { ui.frames(30, body()); }

    // The returned function captures this, so it must not be used after the object is gone. The
    // drawing order inside is what the tests rely on: an item drawn before a field handles a click
    // before the field can notice that its edit has ended.
    test::WidgetHarness::Body body() {
        return [this] {
            // The two side windows stand at x = 800, clear of the fields, so a click there changes
            // the focused window as well as the active item.
            ImGui::SetNextWindowPos(ImVec2(800.0f, 20.0f));
            ImGui::SetNextWindowSize(ImVec2(200.0f, 100.0f));
            ImGui::Begin("earlier", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            ImGui::Button("earlier button", ImVec2(150.0f, 0.0f));
            earlierButton = test::WidgetHarness::itemCentre();
            ImGui::End();
            // A button answers on release. From that frame on the fields are no longer drawn, so
            // the edit that the press interrupted has to be applied by then or it is lost.
            if (ImGui::Button("close", ImVec2(150.0f, 0.0f))) {
                shown = false;
            }
            closeButton = test::WidgetHarness::itemCentre();
            ImGui::Button("above", ImVec2(150.0f, 0.0f));
            aboveButton = test::WidgetHarness::itemCentre();
            if (shown) {
                ImGui::SetNextItemWidth(200.0f);
                // Counts are kept per field, so a change reported by the wrong field shows up as
                // well.
                xChanges += ImGui::DragDouble("##x", x, 0.1, -1000.0, 1000.0) ? 1 : 0;
                xField = test::WidgetHarness::itemCentre();
                ImGui::SetNextItemWidth(200.0f);
                yChanges += ImGui::DragDouble("##y", y, 0.1, -1000.0, 1000.0) ? 1 : 0;
                yField = test::WidgetHarness::itemCentre();
            }
            ImGui::Button("below", ImVec2(150.0f, 0.0f));
            belowButton = test::WidgetHarness::itemCentre();
            ImGui::SetNextWindowPos(ImVec2(800.0f, 200.0f));
            ImGui::SetNextWindowSize(ImVec2(200.0f, 100.0f));
            ImGui::Begin("later", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
            ImGui::Button("later button", ImVec2(150.0f, 0.0f));
            laterButton = test::WidgetHarness::itemCentre();
            ImGui::End();
        };
    }

    // A double click turns the field into a text field with its text selected.
    void edit(ImVec2 field) {
        // The idle frames keep an earlier click from being taken as part of this double click.
        ui.frames(30, body());
        ui.doubleClick(field, body());
    }
    void type(const std::string& text, bool keyByKey = false) {
        if (!keyByKey) {
            ui.type(text, body());
            return;
        }
        for (char character : text) {
            ui.type(std::string(1, character), body());
        }
    }
    void key(int glfwKey, bool shift = false) {
        // Shift is set around this one key and taken back at once, so keys sent later are not read
        // as shifted.
        ImGui::GetIO().KeyShift = shift;
        ui.key(glfwKey, body());
        ImGui::GetIO().KeyShift = false;
        // Moving the keyboard to another field takes a further frame in ImGui, and the text typed
        // next has to find that field open.
        ui.frames(2, body());
    }
    void click(ImVec2 at) {
        ui.click(at, body());
        ui.frames(2, body());
    }

    // The harness belongs to the fixture and outlives this object, so ImGui's active item and
    // focus pass from one row to the next.
    test::WidgetHarness& ui;
    // The start values double as the mark of an untouched field: the test expects a reported
    // change just where the final x is not 0.0 or the final y is not -0.5.
    double x = 0.0;
    double y = -0.5;
    int xChanges = 0;
    int yChanges = 0;
    bool shown = true;
    // Recorded anew in each frame by the body. The centres of the two fields stay at their last
    // value once the fields are closed.
    ImVec2 xField;
    ImVec2 yField;
    ImVec2 closeButton;
    ImVec2 aboveButton;
    ImVec2 belowButton;
    ImVec2 earlierButton;
    ImVec2 laterButton;
};

TEST_F(EditorWidgetsTest, TypedNumbersAreAppliedHoweverTheEditEndsButEscape) {
    struct Row {
        const char* name;
        // Receives the freshly built fields and performs the whole edit, including the way it
        // ends.
        std::function<void(TypedEditEnds&)> gesture;
        double x;
        double y;
    };
    // The rows come in three groups: ends that must apply the number, Escape, which must drop it,
    // and texts that are not finite, which must be dropped however the edit ends. The last row
    // mixes them: a refused X must not keep Tab from opening Y, where 4 is then accepted.
    const std::vector<Row> rows{
        {"X, Enter", [](TypedEditEnds& t) { t.edit(t.xField); t.type("12.5"); t.key(GLFW_KEY_ENTER); }, 12.5, -0.5},
        {"X, Tab, Y, Tab",
         [](TypedEditEnds& t) {
             t.edit(t.xField);
             t.type("12.5");
             t.key(GLFW_KEY_TAB);
             t.type("-3.25");
             t.key(GLFW_KEY_TAB);
         },
         12.5, -3.25},
        {"X, Tab, Y, Enter",
         [](TypedEditEnds& t) {
             t.edit(t.xField);
             t.type("12.5");
             t.key(GLFW_KEY_TAB);
             t.type("-3.25");
             t.key(GLFW_KEY_ENTER);
         },
         12.5, -3.25},
        {"key by key: X, Tab, Y, Enter",
         [](TypedEditEnds& t) {
             t.edit(t.xField);
             t.type("5.5", true);
             t.key(GLFW_KEY_TAB);
             t.type("6.5", true);
             t.key(GLFW_KEY_ENTER);
         },
         5.5, 6.5},
        {"Y, Shift+Tab", [](TypedEditEnds& t) { t.edit(t.yField); t.type("2.5"); t.key(GLFW_KEY_TAB, true); }, 0.0, 2.5},
        {"Y, Shift+Tab, X, Enter",
         [](TypedEditEnds& t) {
             t.edit(t.yField);
             t.type("2.5");
             t.key(GLFW_KEY_TAB, true);
             t.type("7");
             t.key(GLFW_KEY_ENTER);
         },
         7.0, 2.5},
        {"Y, a click on the field above it", [](TypedEditEnds& t) { t.edit(t.yField); t.type("2.5"); t.click(t.xField); },
         0.0, 2.5},
        {"Y, a click on a button drawn before", [](TypedEditEnds& t) { t.edit(t.yField); t.type("2.5"); t.click(t.aboveButton); },
         0.0, 2.5},
        {"Y, a click on a button drawn after", [](TypedEditEnds& t) { t.edit(t.yField); t.type("2.5"); t.click(t.belowButton); },
         0.0, 2.5},
        {"Y, a click in a window drawn before",
         [](TypedEditEnds& t) { t.edit(t.yField); t.type("2.5"); t.click(t.earlierButton); }, 0.0, 2.5},
        {"Y, a click in a window drawn after",
         [](TypedEditEnds& t) { t.edit(t.yField); t.type("2.5"); t.click(t.laterButton); }, 0.0, 2.5},
        {"Y, a click on empty space", [](TypedEditEnds& t) { t.edit(t.yField); t.type("2.5"); t.click(ImVec2(600.0f, 400.0f)); },
         0.0, 2.5},
        {"X, the fields closed by a button drawn before them",
         [](TypedEditEnds& t) { t.edit(t.xField); t.type("12.5"); t.click(t.closeButton); }, 12.5, -0.5},
        {"X, Escape", [](TypedEditEnds& t) { t.edit(t.xField); t.type("12.5"); t.key(GLFW_KEY_ESCAPE); }, 0.0, -0.5},
        {"X, Escape, then Tab", [](TypedEditEnds& t) {
             t.edit(t.xField); t.type("12.5"); t.key(GLFW_KEY_ESCAPE); t.key(GLFW_KEY_TAB); }, 0.0, -0.5},
        {"X 1e999 key by key, Tab", [](TypedEditEnds& t) { t.edit(t.xField); t.type("1e999", true); t.key(GLFW_KEY_TAB); },
         0.0, -0.5},
        {"X nan key by key, a click on a button drawn before",
         [](TypedEditEnds& t) { t.edit(t.xField); t.type("nan", true); t.click(t.aboveButton); }, 0.0, -0.5},
        {"Y inf, a click in a window drawn before",
         [](TypedEditEnds& t) { t.edit(t.yField); t.type("inf"); t.click(t.earlierButton); }, 0.0, -0.5},
        {"X 1e999, Tab, Y 4, Tab",
         [](TypedEditEnds& t) {
             t.edit(t.xField);
             t.type("1e999", true);
             t.key(GLFW_KEY_TAB);
             t.type("4");
             t.key(GLFW_KEY_TAB);
         },
         0.0, 4.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // New fields for each row give new values and counters, but their ImGui ids are the same
        // as before, so a field left open would carry over into this row.
        TypedEditEnds fields(ui);
        row.gesture(fields);
        EXPECT_EQ(fields.x, row.x);
        EXPECT_EQ(fields.y, row.y);
        // Each field reports its edit once, when it ends, and nothing when it keeps its value.
        EXPECT_EQ(fields.xChanges, row.x != 0.0 ? 1 : 0);
        EXPECT_EQ(fields.yChanges, row.y != -0.5 ? 1 : 0);
        // Tab leaves the next field open; the next row starts with none.
        fields.key(GLFW_KEY_ESCAPE);
    }
}

TEST_F(EditorWidgetsTest, AngleDialsShowDegreesWithANeedleThatWrapsAround) {
    // The needle is the last quad drawn; it runs from the dial's centre towards its tip.
    auto needleDirection = [&](double degrees) {
        // The limits of -1000 and 1000 leave 450 and -90 as they are, so the wrapping seen here is
        // the dial's own.
        std::vector<ImDrawVert> vertices = drawn([&] {
            ImGui::SetNextItemWidth(200.0f);
            ImGui::DragAngle("##angle", degrees, 1.0, -1000.0, 1000.0, "%.0f deg");
        });
        // An EXPECT, since GoogleTest's ASSERT macros return without a value and this function has
        // to return a direction.
        EXPECT_GE(vertices.size(), 4u);
        // The quad's first and last vertices sit beside the centre; its middle two at the tip.
        const ImDrawVert* quad = vertices.data() + vertices.size() - 4;
        ImVec2 base((quad[0].pos.x + quad[3].pos.x) * 0.5f, (quad[0].pos.y + quad[3].pos.y) * 0.5f);
        ImVec2 tip((quad[1].pos.x + quad[2].pos.x) * 0.5f, (quad[1].pos.y + quad[2].pos.y) * 0.5f);
        // Dividing by the length leaves a pure direction, so the expected values do not depend on
        // the size of the dial.
        float length = std::hypot(tip.x - base.x, tip.y - base.y);
        return ImVec2((tip.x - base.x) / length, (tip.y - base.y) / length);
    };
    struct Case {
        const char* name;
        double degrees;
        ImVec2 direction;
    };
    // With y growing downwards, a needle at angle a points to (-sin a, -cos a): 90 gives (-1, 0),
    // which is left, and 450 is 360 + 90 and gives the same.
    const Case cases[] = {
        {"0 points up", 0.0, {0.0f, -1.0f}},
        {"90 turns counter-clockwise to the left", 90.0, {-1.0f, 0.0f}},
        {"180 points down", 180.0, {0.0f, 1.0f}},
        {"270 points right", 270.0, {1.0f, 0.0f}},
        {"360 wraps to up", 360.0, {0.0f, -1.0f}},
        {"-90 wraps to 270", -90.0, {1.0f, 0.0f}},
        {"450 wraps to 90", 450.0, {-1.0f, 0.0f}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ImVec2 direction = needleDirection(row.degrees);
        // A deviation of 0.05 is about three degrees, far less than the quarter turns between the
        // cases.
        EXPECT_NEAR(direction.x, row.direction.x, 0.05f);
        EXPECT_NEAR(direction.y, row.direction.y, 0.05f);
    }
    // The field shows the degrees it holds, in the caller's format.
    double degrees = 90.0;
    // The braces come from ImGui's log and are not part of the field's text.
    EXPECT_EQ(shownText([&] {
                  ImGui::SetNextItemWidth(200.0f);
                  ImGui::DragAngle("##shown", degrees, 1.0, -360.0, 360.0, "%.0f deg");
              }),
              "{ 90 deg }");
    double fraction = 0.25;
    EXPECT_EQ(shownText([&] {
                  ImGui::SetNextItemWidth(200.0f);
                  ImGui::DragPercentage("##percent", fraction, 0.01, 0.0, 1.0);
              }),
              "{ 25% }");
}

// A range up to half a turn is one sector, and a wider one is split in two, since ImGui's convex
// fill cannot draw a sector wider than half a turn. Zero and negative ranges draw no sector, and
// 400 is shown as a full disc.
TEST_F(EditorWidgetsTest, RangeDialsShowASectorOfTheRangeCentredUpwards) {
    // Sector vertices after the dial's circle: the arc's points, then the centre.
    struct Case {
        const char* name;
        double degrees;
        int sectors;
        double span;
    };
    const Case cases[] = {
        {"zero", 0.0, 0, 0.0},        {"negative", -30.0, 0, 0.0},  {"ninety", 90.0, 1, 90.0},
        {"two seventy", 270.0, 2, 270.0}, {"beyond a turn", 400.0, 2, 360.0},
    };
    const auto draw = [&](double degrees, float width) {
        return drawn([&] {
            ImGui::SetNextItemWidth(width);
            // A format without digits keeps the text's geometry the same for every value.
            ImGui::DragRange("##range", degrees, 1.0, -1000.0, 1000.0, "range");
        });
    };
    // A range of zero draws the field and the empty dial alone. Its vertex count is where the
    // sectors begin in the other cases.
    const std::size_t circleOnly = draw(0.0, 200.0f).size();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<ImDrawVert> vertices = draw(row.degrees, 200.0f);
        // An arc of 32 segments has 33 points, and the centre closes it.
        constexpr std::size_t sectorVertices = 33 + 1;
        ASSERT_EQ(vertices.size(), circleOnly + sectorVertices * static_cast<std::size_t>(row.sectors));
        if (row.sectors == 0) {
            continue;
        }
        // The centre closes each sector; every other vertex is on the rim. Angles are measured
        // from straight up, positive to the right.
        ImVec2 centre = vertices[circleOnly + sectorVertices - 1].pos;
        // Both start at straight up, the middle of the range, and widen as rim points are found on
        // either side.
        double leftmost = 0.0;
        double rightmost = 0.0;
        for (std::size_t i = circleOnly; i < vertices.size(); ++i) {
            // Skips the centre, the last of each 34 vertices; it has no direction of its own.
            if ((i - circleOnly) % sectorVertices == sectorVertices - 1) {
                continue;
            }
            // The arguments are swapped against the usual order, horizontal first and upward
            // second, so that zero is straight up: a point directly to the right gives atan2(r, 0)
            // = 90.
            double angle =
                std::atan2(vertices[i].pos.x - centre.x, centre.y - vertices[i].pos.y) * 180.0 / std::numbers::pi;
            leftmost = std::min(leftmost, angle);
            rightmost = std::max(rightmost, angle);
        }
        if (row.span >= 360.0) {
            // A full disc: rim points reach straight down from both sides, within one segment.
            EXPECT_GT(rightmost, 180.0 - 360.0 / 32.0);
            EXPECT_LT(leftmost, -180.0 + 360.0 / 32.0);
        } else {
            // The difference is the width of the range and the sum shows whether it is centred: 90
            // degrees should reach from -45 to 45, giving 90 and 0.
            EXPECT_NEAR(rightmost - leftmost, row.span, 0.5);
            EXPECT_NEAR(rightmost + leftmost, 0.0, 0.5);
        }
    }
    // A field no wider than three frame heights has no dial.
    double angle = 45.0;
    std::size_t narrowAngle = drawn([&] {
        ImGui::SetNextItemWidth(ImGui::GetFrameHeight() * 3.0f);
        ImGui::DragAngle("##narrow", angle, 1.0, 0.0, 360.0);
    }).size();
    // The plain drag has the same id, width, value and format, so a dial would be the difference
    // between the two counts.
    std::size_t plainDrag = drawn([&] {
        ImGui::SetNextItemWidth(ImGui::GetFrameHeight() * 3.0f);
        ImGui::DragScalar("##narrow", ImGuiDataType_Double, &angle, 1.0f, nullptr, nullptr, "%.1f deg");
    }).size();
    EXPECT_EQ(narrowAngle, plainDrag);
}

// A pick is identified by its row, not by its text, so equal names stay apart. Picking the row
// that is already current closes the list without reporting a change.
TEST_F(EditorWidgetsTest, CombosReportOnlyAPickOfAnotherItem) {
    struct Case {
        const char* name;
        // With no index there is nowhere to store a pick, so the combo must return false even
        // though a row was clicked; the unused variable stays 0.
        bool nullIndex;
        int current;
        int picked;
        int expectedIndex;
        int changes;
    };
    // Two items of the same name are two rows: the second can be picked.
    const std::vector<std::string> items{"Fire", "Smoke", "Smoke", "Spark##x"};
    // ImGui hides what follows ## in a label and uses it for the id. The item "Spark##x" checks
    // that such a name can still be picked like the others.
    const Case cases[] = {
        {"another item", false, 0, 1, 1, 1},
        {"the second of two equal names", false, 1, 2, 2, 1},
        {"the first of two equal names", false, 2, 1, 1, 1},
        {"the current item", false, 1, 1, 1, 0},
        {"a name holding ##", false, 0, 3, 3, 1},
        {"no index", true, 0, 2, 0, 0},
    };
    // One icon for each item, in the same order.
    const std::vector<std::string> icons{"[F]", "[S]", "[S]", "[X]"};
    for (bool withIcons : {false, true}) {
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (withIcons ? ", with icons" : ""));
            int current = row.current;
            int changes = 0;
            ImVec2 combo;
            auto body = [&] {
                ImGui::SetCursorPos(ImVec2(20.0f, 20.0f));
                ImGui::SetNextItemWidth(200.0f);
                // The preview text is given by the test, so it does not depend on the index,
                // whether null or not.
                int* index = row.nullIndex ? nullptr : &current;
                bool picked = withIcons ? ImGui::ComboWithIcons("##icons", index, "shown preview", items, icons)
                                        : ImGui::Combo("##combo", index, "shown preview", items);
                changes += picked ? 1 : 0;
                combo = test::WidgetHarness::itemCentre();
            };
            ui.frames(30, body);
            // Fails here if the row could not be clicked, as the cases that expect no change would
            // otherwise pass without a pick.
            ASSERT_TRUE(ui.pickFromCombo(combo, row.picked, body));
            EXPECT_EQ(current, row.expectedIndex);
            EXPECT_EQ(changes, row.changes);
        }
    }
}

// Uses the combos that build their preview from the index. An index outside the list, or none at
// all, has to give an empty preview and must not read past the items or the icons; index 2 is the
// first one beyond a list of two.
TEST_F(EditorWidgetsTest, ComboPreviewsFollowTheCurrentIndex) {
    const std::vector<std::string> items{"Fire", "Smoke"};
    const std::vector<std::string> icons{"[F]", "[S]"};
    struct Case {
        const char* name;
        int index;
        bool nullIndex;
        std::string plain;
        std::string withIcons;
    };
    const Case cases[] = {
        {"inside", 1, false, "Smoke", "[S]  Smoke"},
        {"negative", -1, false, "", ""},
        {"equal to the length", 2, false, "", ""},
        {"far beyond", 99, false, "", ""},
        {"no index", 0, true, "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A copy, so the widgets get an index they may write to while the table stays constant.
        int index = row.index;
        int* pointer = row.nullIndex ? nullptr : &index;
        // An empty preview logs nothing at all.
        auto logged = [](const std::string& preview) { return preview.empty() ? preview : "{ " + preview + " }"; };
        EXPECT_EQ(shownText([&] { ImGui::Combo("##c", pointer, items); }), logged(row.plain));
        EXPECT_EQ(shownText([&] { ImGui::ComboWithIcons("##i", pointer, items, icons); }), logged(row.withIcons));
    }
}

// The fill shows the state and the number of presses shows whether the click counted. A toggled
// button keeps its active colour under the pointer, where a plain one turns to the hover colour.
TEST_F(EditorWidgetsTest, ButtonsRespectTheirEnabledAndToggledStates) {
    struct Case {
        const char* name;
        bool enabled;
        bool toggled;
        int presses;
        ImGuiCol fill;
    };
    const Case cases[] = {
        {"enabled", true, false, 1, ImGuiCol_ButtonHovered},
        {"disabled", false, false, 0, ImGuiCol_Button},
        {"toggled", true, true, 1, ImGuiCol_ButtonActive},
        {"toggled but disabled", false, true, 0, ImGuiCol_ButtonActive},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        int presses = 0;
        ImVec2 at;
        ImU32 fill = 0;
        auto body = [&] {
            ImGui::SetCursorPos(ImVec2(20.0f, 20.0f));
            ImDrawList* list = ImGui::GetWindowDrawList();
            int start = list->VtxBuffer.Size;
            presses += ImGui::ToggleButton("Toggle", row.toggled, row.enabled, ImVec2(80.0f, 30.0f)) ? 1 : 0;
            at = test::WidgetHarness::itemCentre();
            // The background is the first thing the button draws, so the first new vertex carries
            // the fill colour.
            fill = list->VtxBuffer.Size > start ? list->VtxBuffer[start].col : 0;
        };
        ui.frames(30, body);
        ui.click(at, body);
        // One more frame with the button released and the pointer on it, so that the colour
        // checked is that of hovering and not that of being held.
        ui.moveTo(at, body);
        EXPECT_EQ(presses, row.presses);
        ImVec4 expected = ImGui::GetStyleColorVec4(row.fill);
        if (!row.enabled) {
            // ImGui fades disabled items by scaling the alpha of their colours, so the expected
            // fill is scaled alike.
            expected.w *= ImGui::GetStyle().DisabledAlpha;
        }
        EXPECT_EQ(fill, ImGui::ColorConvertFloat4ToU32(expected));
    }
}

// The flag and the return value differ: the flag is set from the press to the release, while the
// result becomes true once the held pointer has moved.
TEST_F(EditorWidgetsTest, DragButtonsDragOnlyFromAPressOnThem) {
    bool dragging = false;
    // One result per frame, so back() is that of the latest gesture step.
    std::vector<bool> results;
    ImVec2 at;
    auto body = [&] {
        ImGui::SetCursorPos(ImVec2(20.0f, 20.0f));
        results.push_back(ImGui::DragButton("Drag", &dragging, true, ImVec2(60.0f, 30.0f)));
        at = test::WidgetHarness::itemCentre();
    };
    // Frames without input, needed to learn the button's centre before the pointer is sent there.
    ui.frames(2, body);
    ui.moveTo(at, body);
    ui.press(body);
    EXPECT_TRUE(dragging);
    EXPECT_FALSE(results.back());
    ui.moveTo(ImVec2(at.x + 40.0f, at.y + 40.0f), body);
    EXPECT_TRUE(results.back());
    EXPECT_TRUE(dragging);
    ui.release(body);
    EXPECT_FALSE(results.back());
    EXPECT_FALSE(dragging);
    // A press elsewhere dragged over the button starts nothing.
    ui.moveTo(ImVec2(400.0f, 400.0f), body);
    ui.press(body);
    ui.moveTo(ImVec2(at.x, at.y), body);
    ui.moveTo(ImVec2(at.x + 2.0f, at.y), body);
    ui.release(body);
    // Starts as true, so the false expected below has to come from the call. Without a flag there
    // is no place to remember a drag, and none is reported.
    bool nullFlag = true;
    ui.frame([&] { nullFlag = ImGui::DragButton("Null", nullptr); });
    EXPECT_FALSE(nullFlag);
}

TEST_F(EditorWidgetsTest, TabButtonsDrawOneTurnedGlyphPerCharacter) {
    struct Case {
        const char* name;
        // The bytes are written as hex escapes. One literal is split before its "e", because a hex
        // escape takes in all hex digits that follow and "e" is one.
        const char* label;
        const char* sameGlyphCount;
    };
    // "Ä" is two bytes of UTF-8 but one glyph, like "A".
    const Case cases[] = {
        {"accented", "\xc3\x84rger", "Arger"},
        {"accent in the middle", "Gr\xc3\xb6\xc3\x9f" "e", "Grosse"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::size_t accented = drawn([&] { ImGui::TabButton(row.label, false); }).size();
        std::size_t plain = drawn([&] { ImGui::TabButton(row.sameGlyphCount, false); }).size();
        EXPECT_EQ(accented + (std::string(row.sameGlyphCount).size() - ImTextCountCharsFromUtf8(row.label, nullptr)) * 4,
                  plain);
    }
    // The first glyph's quad carries the texture coordinates of that character's glyph.
    std::vector<ImDrawVert> vertices = drawn([&] { ImGui::TabButton("\xc3\x84", false); });
    // The lookup without fallback returns null for a character the font lacks, so a missing glyph
    // fails here instead of being compared with a replacement.
    const ImFontGlyph* glyph = ImGui::GetFont()->FindGlyphNoFallback(0xC4);
    ASSERT_NE(glyph, nullptr);
    ASSERT_GE(vertices.size(), 4u);
    // The text is drawn last, so the final four vertices are the glyph, even if the button has
    // drawn a background.
    const ImDrawVert* quad = vertices.data() + vertices.size() - 4;
    // Corners 0 and 2 are opposite each other. Their texture coordinates stay those of the upright
    // glyph, as turning moves the positions alone.
    EXPECT_EQ(quad[0].uv.x, glyph->U0);
    EXPECT_EQ(quad[0].uv.y, glyph->V0);
    EXPECT_EQ(quad[2].uv.x, glyph->U1);
    EXPECT_EQ(quad[2].uv.y, glyph->V1);
    // Turned a quarter counter-clockwise: the glyph's width runs up the screen.
    EXPECT_NEAR(quad[0].pos.y - quad[1].pos.y, glyph->X1 - glyph->X0, 0.01f);
}

// The wait belongs to one item and one visit: moving to another item, or leaving and returning,
// starts it from zero.
TEST_F(EditorWidgetsTest, ItemTooltipsWaitForTheHoverDelay) {
    ImVec2 first;
    ImVec2 second;
    auto body = [&] {
        ImGui::SetCursorPos(ImVec2(20.0f, 20.0f));
        ImGui::Button("First", ImVec2(80.0f, 30.0f));
        first = test::WidgetHarness::itemCentre();
        ImGui::ItemTooltip("First", "the first button");
        ImGui::Button("Second", ImVec2(80.0f, 30.0f));
        second = test::WidgetHarness::itemCentre();
        ImGui::ItemTooltip("Second", "the second button");
    };
    // ImGui gives its first tooltip window this name and keeps the window after it was shown once,
    // so finding it is not enough; Active tells whether it was part of the latest frame.
    auto tooltipShown = [] {
        ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        return tooltip != nullptr && tooltip->Active;
    };
    ui.frame(body);
    // Converts the delay in seconds to whole frames, rounded up, so that the test follows if the
    // delay or the frame time is changed.
    const int delayFrames = static_cast<int>(std::ceil(ImGui::itemTooltipDelay / ImGui::GetIO().DeltaTime));
    ui.moveTo(first, body);
    // Moving the pointer has already used at least a frame, so this stops just short of the delay.
    // The three frames after the check carry it past.
    ui.frames(delayFrames - 2, body);
    EXPECT_FALSE(tooltipShown());
    ui.frames(3, body);
    EXPECT_TRUE(tooltipShown());
    // The width is tied to the font size, not to the length of this short text.
    EXPECT_EQ(ImGui::FindWindowByName("##Tooltip_00")->Size.x, 30.0f * ImGui::GetFontSize());
    // Another item starts its own wait.
    ui.moveTo(second, body);
    EXPECT_FALSE(tooltipShown());
    ui.frames(delayFrames + 1, body);
    EXPECT_TRUE(tooltipShown());
    // Leaving and coming back starts the wait again.
    ui.moveTo(ImVec2(400.0f, 400.0f), body);
    ui.moveTo(second, body);
    EXPECT_FALSE(tooltipShown());
}

// The pivot is the pointer's place in the image as a fraction, less one half, so the centre is
// zero. The image is 160 pixels wide from x = 40: the pointer at (80, 160) gives 40 / 160 - 0.5 =
// -0.25 and 120 / 160 - 0.5 = 0.25.
TEST_F(EditorWidgetsTest, PivotsFollowThePointerWithinTheImage) {
    struct Case {
        const char* name;
        ImVec2 pointer;
        // Beyond the image the fraction is held at its edge: x = 210 would give 170 / 160, which
        // is cut to 1 and becomes 0.5, and y = 25 lies above the image and becomes -0.5.
        ImVec2 pivot;
        bool setting;
    };
    // A 200 x 200 frame at (20, 20): the image covers (40, 40) to (200, 200).
    const Case cases[] = {
        {"centre", {120.0f, 120.0f}, {0.0f, 0.0f}, true},
        {"top left corner", {40.0f, 40.0f}, {-0.5f, -0.5f}, true},
        {"a quarter in", {80.0f, 160.0f}, {-0.25f, 0.25f}, true},
        {"beyond the image, inside the frame", {210.0f, 25.0f}, {0.5f, -0.5f}, true},
        {"outside the frame", {400.0f, 400.0f}, {0.1f, 0.1f}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // No case inside the frame expects 0.1, so an unchanged pivot is recognised, as it should
        // be for the press outside.
        ImVec2 pivot(0.1f, 0.1f);
        bool setting = false;
        auto body = [&] {
            ImGui::SetCursorPos(ImVec2(20.0f, 20.0f));
            setting = ImGui::ImagePivot("pivot", nullptr, ImVec2(200.0f, 200.0f), ImVec2(0.0f, 0.0f),
                                        ImVec2(1.0f, 1.0f), 8.0f, pivot);
        };
        ui.moveTo(row.pointer, body);
        ui.press(body);
        EXPECT_EQ(setting, row.setting);
        EXPECT_NEAR(pivot.x, row.pivot.x, 1e-4f);
        EXPECT_NEAR(pivot.y, row.pivot.y, 1e-4f);
        // Without the release the next row would begin with the button still held, and its press
        // would be no new click.
        ui.release(body);
    }
}

TEST_F(EditorWidgetsTest, ImagesWithoutATextureAreOpaqueBlack) {
    std::vector<ImDrawVert> vertices = drawn([] {
        ImGui::ImageOnCheckerboard(nullptr, ImVec2(64.0f, 32.0f), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                                   ImVec4(1.0f, 1.0f, 1.0f, 1.0f), 8.0f);
    });
    ASSERT_GE(vertices.size(), 4u);
    // The tint passed in is white, so the black has to come from the missing texture.
    EXPECT_EQ(vertices[0].col, 0xff000000u);
    // Inset by one pixel inside the border, and no checkerboard grey anywhere.
    EXPECT_NEAR(vertices[2].pos.x - vertices[0].pos.x, 62.0f, 0.01f);
    for (const ImDrawVert& vertex : vertices) {
        // These are the two greys of the checkerboard, the light base and the dark cells.
        EXPECT_NE(vertex.col, 0xff666666u);
        EXPECT_NE(vertex.col, 0xff404040u);
    }
}

// The item has two labels of different length and shows one at a time. Its width has to allow for
// the longer one in both states, or the menu would change size when toggled.
TEST_F(EditorWidgetsTest, ToggleMenuItemsKeepOneWidth) {
    float widthOn = 0.0f;
    float widthOff = 0.0f;
    bool toggled = true;
    auto body = [&] {
        if (ImGui::BeginMenuBar()) {
            ImGui::EndMenuBar();
        }
        // The group gathers the label and the shortcut into one item, so that the size read after
        // EndGroup() covers both.
        ImGui::BeginGroup();
        ImGui::MenuItemToggle("Pause", "Play long", toggled, "Space");
        ImGui::EndGroup();
        (toggled ? widthOn : widthOff) = ImGui::GetItemRectSize().x;
    };
    // ImGui aligns the columns of a menu with widths collected in the frame before, so a few
    // frames pass until the size has settled.
    ui.frames(3, body);
    toggled = false;
    ui.frames(3, body);
    EXPECT_GT(widthOn, 0.0f);
    // Compared exactly: both states have to arrive at the same width by the same sum, not merely a
    // similar one.
    EXPECT_EQ(widthOn, widthOff);
    EXPECT_EQ(shownText([&] { ImGui::MenuItemToggle("Pause", "Play long", true, nullptr); }), "Pause");
    EXPECT_EQ(shownText([&] { ImGui::MenuItemToggle("Pause", "Play long", false, nullptr); }), "Play long");
}

// If the arc were closed there would be a thirtieth quad and 120 vertices instead of 116.
TEST_F(EditorWidgetsTest, TheSpinnerIsAnOpenArcOfThirtyPoints) {
    std::vector<ImDrawVert> vertices = drawn([] { ImGui::Spinner(10.0f, 0xffffffff, 2.0f); });
    // An open polyline of 30 points: 29 segments of one quad each.
    EXPECT_EQ(vertices.size(), 29u * 4u);
}

}
}
