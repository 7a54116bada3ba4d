// GLEW (through the GL test context) before GLFW's key codes.
#include "tests/support/GlTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "editor/events/EditorRequestEvents.h"
#include "editor/events/EventChannel.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/platform/Window.h"
#include "editor/property/EffectPropertyMetadata.h"
#include "editor/ui/Icons.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/graph/KeyframeClipboard.h"
#include "editor/ui/graph/KeyframeEditorWindow.h"
#include "tests/support/EditorDriver.h"
#include "tests/editor/ui/graph/KeyframeEditorLayout.h"
#include "tests/editor/ui/graph/TimelineLayout.h"
#include "tests/editor/ui/property/TypedFieldInput.h"

namespace lumeditor::ui {
namespace {

using emberlume::Curve;
using emberlume::CurveInterpolation;
using property::EffectPropertyId;

// The timeline's scene, with a particle type whose lifespan has two keyframes and whose
// colour has one.
emberlume::EffectAsset editorAsset() {
    emberlume::EffectAsset asset = test::timelineAsset();
    // The first particle type is also the one that the fixture's particleType() returns, so the
    // two lifespan keyframes set here are those that selectLifespan() shows.
    auto& type = *asset.effect().particleTypes().begin();
    emberlume::AnimatedProperty<double> lifespan;
    lifespan.keyframes(Curve<double>({{0.1, 2.0}, {0.9, 4.0}}, {}, CurveInterpolation::linear));
    type.lifespan() = lifespan;
    return asset;
}

// The keyframe editor at the origin, 700 x 420 unless told otherwise, over a real project,
// with the editor-wide selection. GLFW is started (through a hidden window) for the system
// clipboard.
class KeyframeEditorFixture {
public:
    // The body runs after all members are built, so the window already exists when the driver is
    // given it, although it is declared after the driver.
    explicit KeyframeEditorFixture(ImVec2 size = ImVec2(700.0f, 420.0f)) { driver.show(window, size); }

    // The object is selected before its property. The frame at the end lays the window out with
    // the new property; layout() and the coordinates taken from it read what that frame left
    // behind.
    void selectEmitterPosition() {
        selection.selectNode(test::emitterId);
        selection.selectAnimatedProperty(EffectPropertyId::nodePosition, emitter().position());
        driver.frame();
    }
    // A test that takes graph coordinates must also set propertyShown to the lifespan, because
    // graphPoint() scales by that property's range and not by what the window shows.
    void selectLifespan() {
        selection.selectParticleType(particleType().id());
        selection.selectAnimatedProperty(EffectPropertyId::particleLifespan, particleType().lifespan());
        driver.frame();
    }
    void selectColor() {
        selection.selectParticleType(particleType().id());
        selection.selectAnimatedProperty(EffectPropertyId::particleColor, particleType().color());
        driver.frame();
    }

    // Looked up in the project's asset at each call, so an expectation after an edit or an undo
    // sees the stored state and not the window's own copy of the curve.
    const emberlume::Node& emitter() { return driver.asset().effect().sceneGraph().at(test::emitterId); }
    const emberlume::ParticleType& particleType() { return *driver.asset().effect().particleTypes().begin(); }

    template <typename T>
    const Curve<T>& curve() const {
        // T must be the value type of the shown property: std::get throws if the window holds a
        // curve of another type. The result refers into the window, so a test that compares before
        // and after takes a copy first.
        return std::get<Curve<T>>(window.curve());
    }

    // Built anew at each call from the last frame and the current zoom and offset. A point taken
    // before zooming or panning no longer marks the same keyframe afterwards.
    test::KeyframeEditorLayout layout() const { return test::KeyframeEditorLayout::of(window, propertyShown); }
    ImGuiWindow* imguiWindow() const { return layout().window; }
    float contentLeft() const { return layout().contentLeft(); }
    static float fontSize() { return ImGui::GetFontSize(); }
    float toolBarY() const { return layout().toolBarY(); }
    ImVec2 graphPoint(double position, double value) const { return layout().graphPoint(position, value); }
    // The left edge of the tool bar control after `widths`, each followed by its spacing.
    float toolBarX(const std::vector<float>& widths) const {
        // The tool bar starts two font sizes into the content, level with the left edge of the
        // plot. An empty list gives the left edge of the first control.
        float x = contentLeft() + 2.0f * fontSize();
        for (float width : widths) {
            x += width;
        }
        return x;
    }
    static float buttonWidth(const char* label) {
        return ImGui::CalcTextSize(label).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    }
    // The x of the middle of a curve tool button, counted from the interpolation combo.
    float curveToolX(int buttonIndex) const {
        float inner = ImGui::GetStyle().ItemInnerSpacing.x;
        float spacing = ImGui::GetStyle().ItemSpacing.x;
        // These are the controls in front of the buttons: an item of 1.5 font sizes, the value
        // field of 6, another item of 1.5 and the interpolation combo of 3. The widths must follow
        // the window's tool bar, or the clicks land on a neighbour.
        std::vector<float> widths = {1.5f * fontSize() + inner, 6.0f * fontSize() + inner, 1.5f * fontSize() + spacing,
                                     3.0f * fontSize() + 2.0f * spacing};
        // The index picks the tool: 0 adds a keyframe, 1 removes the selected one and 2 resets the
        // curve. For index 2 the loop adds the widths of the first two buttons, and half of the
        // third is added at the end.
        const char* buttons[] = {icons::keyPlus, icons::keyMinus, icons::eraserVariant};
        for (int i = 0; i < buttonIndex; ++i) {
            widths.push_back(buttonWidth(buttons[i]) + spacing);
        }
        return toolBarX(widths) + 0.5f * buttonWidth(buttons[buttonIndex]);
    }

    // One frame with the key down and one with it up, so that two calls with the same key are two
    // presses and not one held key. Ctrl is set both as the modifier and as a held key, and both
    // are cleared again so that the next call starts without it.
    void key(int key, bool ctrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeysDown[GLFW_KEY_LEFT_CONTROL] = ctrl;
        io.KeysDown[key] = true;
        driver.frame();
        io.KeysDown[key] = false;
        io.KeysDown[GLFW_KEY_LEFT_CONTROL] = false;
        io.KeyCtrl = false;
        driver.frame();
    }
    // A click on empty plot space focuses the window without changing the curve.
    void focus() { driver.click(graphPoint(0.05, 4.5)); }

    // Members are built in this order and destroyed in reverse. The GL context comes first so that
    // it is there before the driver and the window and outlives them.
    emberlume::test::GlTestContext gl{16, 16};
    test::EditorDriver driver{editorAsset()};
    SelectionState selection;
    KeyframeEditorWindow window;
    test::EventRecorder<KeyframesUpdatedEvent> keyframes;
    // Tells layout() which property's range scales the graph. It does not select anything: a test
    // that shows another property sets this and makes the selection.
    EffectPropertyId propertyShown = EffectPropertyId::nodePosition;
};

TEST(KeyframeEditorWindowTest, SelectionEventsFillAndEmptyTheWindow) {
    KeyframeEditorFixture editor;
    EXPECT_FALSE(editor.window.canCopy());
    // Without a curve the cursor is at -1, outside the positions 0 to 1 that a keyframe can have.
    EXPECT_EQ(editor.window.cursorPosition(), -1.0);

    editor.selectEmitterPosition();
    EXPECT_TRUE(editor.window.canCopy());
    EXPECT_EQ(editor.window.cursorPosition(), 0.5);
    // A position has three components, of which a 2D effect shows two.
    EXPECT_EQ(editor.window.shownGraphCount(), 2u);
    EXPECT_EQ(editor.curve<glm::dvec3>(), editor.emitter().position().keyframes());

    // The curve has three keyframes, so index 7 is lowered to the last one, 2.
    editor.window.selectKeyframe(7);
    EXPECT_EQ(editor.window.selectedKeyframe(), 2u);
    // An update replaces the curve and keeps the selection and the view.
    emberlume::AnimatedProperty<glm::dvec3> updated;
    // One keyframe instead of three: the selected index 2 now points past the end until the next
    // frame corrects it.
    updated.keyframes(Curve<glm::dvec3>({{0.25, glm::dvec3(2.0)}}, {}, CurveInterpolation::linear));
    events::EventHandlerQueue<AnimatedPropertyUpdateEvent>::instance().broadcast(
        AnimatedPropertyUpdateEvent{property::AnimatedPropertyVariant(updated)});
    EXPECT_EQ(editor.curve<glm::dvec3>(), updated.keyframes());
    EXPECT_EQ(editor.window.selectedKeyframe(), 2u);
    // The next frame finds keyframe 2 gone and lowers the selection to the last one.
    ASSERT_NO_THROW(editor.driver.frame());
    EXPECT_EQ(editor.window.selectedKeyframe(), 0u);

    struct Row {
        std::string name;
        std::function<void()> clear;
    };
    const std::vector<Row> rows = {
        {"deselection", [&] { editor.selection.deselectProperty(); }},
        {"static property", [&] {
             // Selecting a property that has no keyframes must empty the window just as a
             // deselection does, or the old curve would stay editable under the new selection.
             editor.selection.selectStaticProperty(EffectPropertyId::nodeLifetime,
                                                   emberlume::StaticProperty<double>(1.0));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row emptied the window, so the curve and a selected keyframe are set up
        // again; otherwise the expectations below would hold without the row doing anything.
        editor.selectEmitterPosition();
        editor.window.selectKeyframe(1);
        row.clear();
        editor.driver.frame();
        EXPECT_FALSE(editor.window.canCopy());
        EXPECT_EQ(editor.window.selectedKeyframe(), std::nullopt);
        EXPECT_EQ(editor.window.cursorPosition(), -1.0);
        // Without a curve there is nothing to select, so the call must leave the selection empty
        // instead of storing index 1.
        editor.window.selectKeyframe(1);
        EXPECT_EQ(editor.window.selectedKeyframe(), std::nullopt);
    }
}

TEST(KeyframeEditorWindowTest, ADragInTheGraphIsOneUndoEntry) {
    KeyframeEditorFixture editor;
    editor.selectEmitterPosition();
    Curve<glm::dvec3> before = editor.emitter().position().keyframes();
    // The middle keyframe, (0.5, x = 1).
    ImVec2 start = editor.graphPoint(0.5, 1.0);
    editor.driver.press(start);
    // Each move is followed by an update of the curve, so the drag sends three events, while the
    // project joins them into one undo entry.
    editor.driver.moveTo(editor.graphPoint(0.55, 1.5));
    editor.driver.moveTo(editor.graphPoint(0.6, 2.0));
    editor.driver.moveTo(editor.graphPoint(0.65, 2.5));
    editor.driver.release();
    editor.driver.frame();

    ASSERT_TRUE(editor.driver.errors.empty()) << editor.driver.errors.front().message;
    EXPECT_EQ(editor.keyframes.events.size(), 3u);
    for (const auto& event : editor.keyframes.events) {
        EXPECT_FALSE(event.refreshProperty);
        EXPECT_EQ(event.propertyId, EffectPropertyId::nodePosition);
    }
    const auto& stored = editor.emitter().position().keyframes();
    // The window's curve and the project's must agree after the drag: the events are what carries
    // the change from one to the other.
    EXPECT_EQ(stored, editor.curve<glm::dvec3>());
    // The mouse moves by pixels, so the result is compared with a tolerance: on a graph about 680
    // pixels wide, 0.005 is a little over 3 pixels.
    EXPECT_NEAR(stored.points()[1].position, 0.65, 0.005);
    EXPECT_NEAR(stored.points()[1].value.x, 2.5, 0.05);
    EXPECT_EQ(editor.driver.undoNames().size(), 1u);
    // One undo must lead back past all three moves to the curve from before the press, not to the
    // state after the second move.
    editor.driver.project().undo();
    EXPECT_EQ(editor.emitter().position().keyframes(), before);
}

TEST(KeyframeEditorWindowTest, ToolBarAddsRemovesAndResetsKeyframes) {
    KeyframeEditorFixture editor;
    editor.selectEmitterPosition();
    float y = editor.toolBarY();

    // The cursor stands at 0.5 where a keyframe lies: the older one is selected.
    editor.driver.click(ImVec2(editor.curveToolX(0), y));
    ASSERT_EQ(editor.curve<glm::dvec3>().points().size(), 4u);
    // Of two keyframes at one position, the new one goes behind the old one: index 1 is still the
    // old keyframe, and index 2, checked next, is the new one.
    EXPECT_EQ(editor.window.selectedKeyframe(), 1u);
    EXPECT_EQ(editor.curve<glm::dvec3>().points()[2].position, 0.5);
    // The new keyframe takes the curve's cached sample there.
    EXPECT_NEAR(editor.curve<glm::dvec3>().points()[2].value.x, 1.0, 0.01);

    // Add is disabled now; remove takes the selected keyframe. Edits more than a second
    // apart are entries of their own.
    editor.driver.clock.advance(2.0);
    editor.driver.click(ImVec2(editor.curveToolX(0), y));
    EXPECT_EQ(editor.curve<glm::dvec3>().points().size(), 4u);
    editor.driver.click(ImVec2(editor.curveToolX(1), y));
    EXPECT_EQ(editor.curve<glm::dvec3>().points().size(), 3u);
    // Removing clears the selection instead of passing it on to a neighbour, so a second click on
    // remove does not take another keyframe.
    EXPECT_EQ(editor.window.selectedKeyframe(), std::nullopt);

    // Reset of a position (range -5 to 5): one keyframe at the range's middle.
    editor.driver.clock.advance(2.0);
    editor.driver.click(ImVec2(editor.curveToolX(2), y));
    ASSERT_EQ(editor.curve<glm::dvec3>().points().size(), 1u);
    EXPECT_EQ(editor.curve<glm::dvec3>().points()[0].position, 0.5);
    EXPECT_EQ(editor.curve<glm::dvec3>().points()[0].value, glm::dvec3(0.0));
    EXPECT_EQ(editor.emitter().position().keyframes(), editor.curve<glm::dvec3>());
    // The three entries are the add, the remove and the reset. The click on the disabled add
    // button must leave none.
    EXPECT_EQ(editor.driver.undoNames().size(), 3u);
}

TEST(KeyframeEditorWindowTest, ResetPutsTheKeyframeInTheVisibleRange) {
    struct Row {
        std::string name;
        int wheelLines;
        double expected;
    };
    // Lifespans run from 0 to 10; zoomed in four times the visible top is 2.5.
    const std::vector<Row> rows = {{"zoom 1", 0, 5.0}, {"zoom 4", 20, 2.5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KeyframeEditorFixture editor;
        editor.propertyShown = EffectPropertyId::particleLifespan;
        editor.selectLifespan();
        ImVec2 middle = editor.graphPoint(0.5, 5.0);
        // The second row relies on these 20 lines reaching a value zoom of 4, which puts the
        // visible top at 10 / 4 = 2.5. If the zoom step or its limit changes, the row has to
        // change too.
        for (int i = 0; i < row.wheelLines; ++i) {
            editor.driver.wheel(middle, 1.0f);
        }
        EXPECT_LE(editor.window.viewZoom().y, KeyframeEditorWindow::maxZoom);
        editor.driver.click(ImVec2(editor.curveToolX(2), editor.toolBarY()));
        ASSERT_EQ(editor.curve<double>().points().size(), 1u);
        EXPECT_EQ(editor.curve<double>().points()[0].position, 0.5);
        // The keyframe goes to the middle of the property's range, 5, if that is visible. Zoomed
        // in, 5 lies above the visible top of 2.5, so the keyframe is put at the top.
        EXPECT_NEAR(editor.curve<double>().points()[0].value, row.expected, 1e-12);
    }
    // A colour is reset to one in all four components. It needs a fixture of its own, since those
    // above lived only as long as their row.
    KeyframeEditorFixture editor;
    editor.propertyShown = EffectPropertyId::particleColor;
    editor.selectColor();
    editor.driver.click(ImVec2(editor.curveToolX(2), editor.toolBarY()));
    ASSERT_EQ(editor.curve<glm::dvec4>().points().size(), 1u);
    EXPECT_EQ(editor.curve<glm::dvec4>().points()[0].value, glm::dvec4(1.0));
}

TEST(KeyframeEditorWindowTest, WheelZoomStopsAtItsLimits) {
    KeyframeEditorFixture editor;
    editor.selectEmitterPosition();
    ImVec2 middle = editor.graphPoint(0.25, 0.0);
    // More steps than the way from zoom 1 to the limit takes. The exact comparison below shows
    // that the zoom ends on the limit itself, on both axes, and not on the last step before it.
    for (int i = 0; i < 30; ++i) {
        editor.driver.wheel(middle, 1.0f);
    }
    EXPECT_EQ(editor.window.viewZoom(), glm::dvec2(KeyframeEditorWindow::maxZoom));
    // Going down takes more steps than going up did, because this way leads from the largest zoom
    // through 1 to the smallest.
    for (int i = 0; i < 40; ++i) {
        editor.driver.wheel(middle, -1.0f);
    }
    EXPECT_EQ(editor.window.viewZoom(), glm::dvec2(KeyframeEditorWindow::minZoom));
}

TEST(KeyframeEditorWindowTest, ShortcutsStepAndRemoveKeyframesOnlyWhenTheyCan) {
    KeyframeEditorFixture editor;
    // Nothing is selected yet, so there is no curve to step through or to remove from, and the
    // keys must send no event.
    editor.key(GLFW_KEY_DELETE);
    editor.key(GLFW_KEY_RIGHT);
    EXPECT_TRUE(editor.keyframes.events.empty());

    editor.selectEmitterPosition();
    // The shortcuts need the window to be focused. This comes after the selection because focus()
    // clicks a point of the graph.
    editor.focus();
    // An arrow key moves an existing selection but does not start one.
    editor.key(GLFW_KEY_RIGHT);
    EXPECT_EQ(editor.window.selectedKeyframe(), std::nullopt);
    editor.window.selectKeyframe(0);
    // Stepping stops at both ends and does not wrap round: left from keyframe 0 stays at 0, and
    // further down right from keyframe 2 stays at 2.
    editor.key(GLFW_KEY_LEFT);
    EXPECT_EQ(editor.window.selectedKeyframe(), 0u);
    editor.key(GLFW_KEY_RIGHT);
    editor.key(GLFW_KEY_RIGHT);
    EXPECT_EQ(editor.window.selectedKeyframe(), 2u);
    // Stepping takes the cursor along to the selected keyframe, here the last one at position 1.
    EXPECT_EQ(editor.window.cursorPosition(), 1.0);
    editor.key(GLFW_KEY_RIGHT);
    EXPECT_EQ(editor.window.selectedKeyframe(), 2u);
    editor.key(GLFW_KEY_DELETE);
    EXPECT_EQ(editor.curve<glm::dvec3>().points().size(), 2u);
    // Delete cleared the selection, so a keyframe has to be selected again before the key can
    // remove another.
    editor.window.selectKeyframe(0);
    editor.key(GLFW_KEY_DELETE);
    ASSERT_EQ(editor.curve<glm::dvec3>().points().size(), 1u);
    // The last keyframe stays.
    editor.window.selectKeyframe(0);
    editor.key(GLFW_KEY_DELETE);
    EXPECT_EQ(editor.curve<glm::dvec3>().points().size(), 1u);
}

TEST(KeyframeEditorWindowTest, CopyAndPasteRestoreACurveBitForBit) {
    KeyframeEditorFixture editor;
    // The values lose bits if they are written with too few digits: 0.1 + 0.2 is not 0.3 but needs
    // 0.30000000000000004, and 1e300 and -2.5e-300 need their exponents. There are two control
    // points for each keyframe, so two keyframes carry four.
    Curve<glm::dvec3> awkward({{0.1 + 0.2, glm::dvec3(1.0 / 3.0, -2.5e-300, 1e300)}, {0.7, glm::dvec3(0.0, 0.1, 7.0)}},
                              {glm::dvec3(0.1), glm::dvec3(-1.0 / 7.0), glm::dvec3(2.0), glm::dvec3(3.0)},
                              CurveInterpolation::bezier);
    // The curve is put into the project before the property is selected, because the selection
    // hands the window the curve it then shows.
    editor.driver.project().modifyEffect("action_set", "", {}, [&awkward](emberlume::Effect& effect) {
        effect.sceneGraph().at(test::emitterId).position().keyframes(awkward);
    });
    editor.selectEmitterPosition();
    editor.focus();
    editor.key(GLFW_KEY_C, true);
    std::string text = platform::Window::clipboardString();
    // rfind with position 0 can match at the start of the text alone, so this tests the beginning
    // without searching the rest.
    EXPECT_EQ(text.rfind("3 {\"interpolation\":\"bezier\",\"points\":[[0.30000000000000004,{\"x\":", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // The blank at index 1 ends the count, so the search starts at index 2: the JSON itself must
    // contain no blank.
    EXPECT_EQ(text.find(' ', 2), std::string::npos);

    // The reset gives the window and the project another curve; without it, a paste that did
    // nothing would pass.
    editor.driver.click(ImVec2(editor.curveToolX(2), editor.toolBarY()));
    ASSERT_NE(editor.curve<glm::dvec3>(), awkward);
    // The reset was recorded as well, and the count below is to cover the paste alone.
    editor.keyframes.events.clear();
    editor.key(GLFW_KEY_V, true);
    EXPECT_EQ(editor.curve<glm::dvec3>(), awkward);
    // paste() broadcasts, and the frame's change broadcasts the same curve again.
    ASSERT_EQ(editor.keyframes.events.size(), 2u);
    EXPECT_EQ(std::get<Curve<glm::dvec3>>(editor.keyframes.events[0].curve), awkward);
    EXPECT_EQ(std::get<Curve<glm::dvec3>>(editor.keyframes.events[1].curve), awkward);
    EXPECT_EQ(editor.emitter().position().keyframes(), awkward);
}

TEST(KeyframeEditorWindowTest, PastedTextsThatAreNoCurveChangeNothing) {
    // A parser that calls itself for each bracket could run out of stack on 100000 levels. The
    // text must be refused by an ordinary error that paste() handles.
    std::string deep = "3 {\"points\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string many = "3 {\"points\":[";
    for (int i = 0; i < 5000; ++i) {
        many += std::string(i == 0 ? "" : ",") + "[0.5,1.0]";
    }
    many += "]}";
    struct Row {
        std::string name;
        std::string text;
        // Whether the paste button is offered. That depends on the count in front alone, so the
        // rows that begin with 3 are offered although their paste fails.
        bool offered;
    };
    const std::vector<Row> rows = {
        {"another component count", "1 {\"points\":[[0.5,1.0]]}", false},
        {"no JSON", "3 points", true},
        {"no points", "3 {\"interpolation\":\"linear\"}", true},
        {"point of the wrong shape", "3 {\"points\":[0.5]}", true},
        {"position above 1", "3 {\"points\":[[1.5,{\"x\":1.0}]]}", true},
        {"negative position", "3 {\"points\":[[-0.1,{\"x\":1.0}]]}", true},
        {"infinite value", "3 {\"points\":[[0.5,{\"x\":1e999}]]}", true},
        {"infinite control value", "3 {\"points\":[[0.5,{\"x\":1.0}]],\"control_points\":[{\"x\":-1e999},{}]}", true},
        {"nested without end", deep, true},
        {"more keyframes than a curve holds", many, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, so that neither errors and undo entries nor what the window
        // last saw on the clipboard carry over.
        KeyframeEditorFixture editor;
        editor.selectEmitterPosition();
        platform::Window::clipboardString(row.text);
        editor.driver.frame();
        EXPECT_EQ(editor.window.canPaste(), row.offered);
        Curve<glm::dvec3> before = editor.curve<glm::dvec3>();
        editor.focus();
        ASSERT_NO_THROW(editor.key(GLFW_KEY_V, true));
        // Starts as true so that the expectation below holds only if paste() really returned
        // false.
        bool pasted = true;
        ASSERT_NO_THROW(pasted = editor.window.paste());
        EXPECT_FALSE(pasted);
        EXPECT_EQ(editor.curve<glm::dvec3>(), before);
        EXPECT_TRUE(editor.keyframes.events.empty());
        EXPECT_TRUE(editor.driver.undoNames().empty());
        // Told once for the shortcut and once for the call.
        EXPECT_EQ(editor.driver.errors.size(), row.offered ? 2u : 0u);
    }
}

TEST(KeyframeEditorWindowTest, ThePasteButtonAsksTheClipboardTwiceASecondNotEveryFrame) {
    // Asking the system clipboard can wait on another program, so the button follows it
    // within half a second instead of asking in every frame.
    KeyframeEditorFixture editor;
    editor.selectEmitterPosition();
    platform::Window::clipboardString("3 points");
    // Forty frames are more than half a second at 60 frames a second, so the button has asked the
    // clipboard again and seen the text.
    for (int i = 0; i < 40; ++i) {
        editor.driver.frame();
    }
    // The paste button is the second item after the reset button: copy, then paste.
    const float y = editor.toolBarY();
    std::vector<std::pair<ImGuiID, float>> items;
    // Finds the buttons by moving the mouse right in steps of 2 pixels and noting each new hovered
    // id with the x where it began. The walk starts on the reset button, so items 0, 1 and 2 are
    // reset, copy and paste.
    for (float x = editor.curveToolX(2); x < 700.0f && items.size() < 3; x += 2.0f) {
        editor.driver.moveTo(ImVec2(x, y));
        ImGuiID hovered = GImGui->HoveredId;
        if (hovered != 0 && (items.empty() || items.back().first != hovered)) {
            items.emplace_back(hovered, x);
        }
    }
    ASSERT_EQ(items.size(), 3u);
    const ImVec2 paste(items[2].second + 2.0f, y);
    // Each call also runs a frame through moveTo(), so the loops below need no body: their
    // condition both advances the time and tests the button. ImGui marks a disabled item as
    // hovered too, hence the second flag.
    auto offered = [&] {
        editor.driver.moveTo(paste);
        return GImGui->HoveredId == items[2].first && !GImGui->HoveredIdDisabled;
    };
    ASSERT_TRUE(offered());

    // A copy of our own is known to be pasteable without asking: the half second starts here.
    editor.window.copy();
    platform::Window::clipboardString("1 points");
    // Counts up to the first frame in which the button is no longer offered, and gives up after
    // 60, so a button that stays on fails the upper bound instead of looping without end.
    int frames = 1;
    for (; frames <= 60 && offered(); ++frames) {
    }
    // Both bounds matter: ending after one or two frames would mean that the clipboard is asked in
    // each frame, and 32 is the 30 frames of half a second with two to spare.
    EXPECT_GT(frames, 2) << "asked again within a frame or two";
    EXPECT_LE(frames, 32) << "still offered after half a second";
    platform::Window::clipboardString("3 points");
    frames = 1;
    // The same wait in the other direction: a button that was off must come back on within half a
    // second, and not at once.
    for (; frames <= 60 && !offered(); ++frames) {
    }
    EXPECT_GT(frames, 2);
    EXPECT_LE(frames, 32);
    // Ctrl+V reads the clipboard when pressed, whatever the button last saw.
    editor.focus();
    platform::Window::clipboardString("1 points");
    // Waits until the button has seen the text with the wrong count and is off. The curve put on
    // the clipboard next is then unknown to the button when the key is pressed.
    for (frames = 1; frames <= 60 && offered(); ++frames) {
    }
    ASSERT_FALSE(offered());
    platform::Window::clipboardString(KeyframeClipboard::text(Curve<glm::dvec3>({{0.5, glm::dvec3(7.0)}}, {},
                                                                                 CurveInterpolation::linear)));
    editor.key(GLFW_KEY_V, true);
    ASSERT_EQ(editor.curve<glm::dvec3>().points().size(), 1u);
    EXPECT_EQ(editor.curve<glm::dvec3>().points()[0].value, glm::dvec3(7.0));
}

TEST(KeyframeEditorWindowTest, APastedCurveWithoutKeyframesLeavesNoSelection) {
    KeyframeEditorFixture editor;
    editor.selectEmitterPosition();
    editor.window.selectKeyframe(2);
    // Unlike a text without "points", an empty list with the right count is a valid curve, so this
    // paste succeeds and takes away the selected keyframe 2.
    platform::Window::clipboardString("3 {\"interpolation\":\"linear\",\"points\":[],\"control_points\":[]}");
    editor.window.paste();
    EXPECT_TRUE(editor.curve<glm::dvec3>().points().empty());
    editor.focus();
    // Both keys work from the selected index, which would point into an empty list if the paste
    // had left it at 2.
    ASSERT_NO_THROW(editor.key(GLFW_KEY_LEFT));
    ASSERT_NO_THROW(editor.key(GLFW_KEY_DELETE));
    EXPECT_EQ(editor.window.selectedKeyframe(), std::nullopt);
}

// Opens the menu by a click on its button and clicks its last entry, the script editor's.
void clickLastMenuEntry(KeyframeEditorFixture& editor, ImVec2 menuButton) {
    editor.driver.click(menuButton);
    // A failed ASSERT leaves this function but not the test that called it. The caller notices
    // through its own check of the recorded events.
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    ImGuiWindow* popup = GImGui->OpenPopupStack[0].Window;
    ASSERT_NE(popup, nullptr);
    // CursorMaxPos is the lower end of the popup's contents, so half a font size above it lies
    // inside the last entry, however many entries the menu has.
    float lastEntry = popup->DC.CursorMaxPos.y - 0.5f * KeyframeEditorFixture::fontSize();
    editor.driver.click(ImVec2(popup->Pos.x + 20.0f, lastEntry));
}

TEST(KeyframeEditorWindowTest, TheMenuOpensTheScriptEditorWithTheComponentCount) {
    KeyframeEditorFixture editor;
    test::EventRecorder<ScriptEditorOpenEvent> recorder;
    editor.selectEmitterPosition();
    // The menu button is at the right end of the tool bar, so its x is measured from the right
    // edge and does not depend on the widths of the other controls.
    float menuX = editor.imguiWindow()->ContentRegionRect.Max.x - 1.5f * KeyframeEditorFixture::fontSize();
    clickLastMenuEntry(editor, ImVec2(menuX, editor.toolBarY()));
    ASSERT_EQ(recorder.events.size(), 1u);
    // The count is 3, that of the property's values, although a 2D effect shows just two graphs.
    EXPECT_EQ(recorder.events[0].componentCount, 3u);
}

// In a column narrower than the tool bar, the tools that do not fit go on the next lines:
// the menu, the only way to the script editor, stays in the window.
TEST(KeyframeEditorWindowTest, InANarrowWindowTheToolBarWrapsAndKeepsTheMenu) {
    KeyframeEditorFixture editor(ImVec2(260.0f, 420.0f));
    test::EventRecorder<ScriptEditorOpenEvent> recorder;
    editor.selectEmitterPosition();
    ImGuiWindow* window = editor.imguiWindow();
    // The id that ImGui gives a button with this label directly in the window. If the tool bar is
    // drawn inside a child window or a pushed id, the hash changes and the search below finds
    // nothing.
    const ImGuiID menuId = ImHashStr(icons::menu, 0, window->ID);
    const float menuX = window->ContentRegionRect.Max.x - 1.5f * KeyframeEditorFixture::fontSize();
    std::optional<float> menuY;
    // The line the menu has wrapped to is not known, so the mouse goes down the window in steps of
    // 2 pixels until the menu button is hovered. The search ends at the visible edge, so a button
    // that is cut off does not count.
    for (float y = editor.toolBarY(); y < window->InnerClipRect.Max.y && !menuY; y += 2.0f) {
        editor.driver.moveTo(ImVec2(menuX, y));
        if (GImGui->HoveredId == menuId) {
            menuY = y;
        }
    }
    ASSERT_TRUE(menuY) << "the menu button is not in the window";
    // More than a frame height below the first line means that the menu really lies on a later
    // line; without this the test would pass in a window that is wide enough.
    EXPECT_GT(*menuY, editor.toolBarY() + ImGui::GetFrameHeight()) << "the tool bar did not wrap";
    clickLastMenuEntry(editor, ImVec2(menuX, *menuY));
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].componentCount, 3u);
}

TEST(KeyframeEditorWindowTest, PanningKeepsTheViewInItsRange) {
    struct Row {
        std::string name;
        EffectPropertyId property;
        ImVec2 move;
        int times;
        // The values 0 and 1 are the limits and must be met exactly; another value is a lower
        // bound for the offset.
        double positionOffset;
        bool valueOffsetNegative;
    };
    // Dragging right shows earlier positions, which stop at 0; dragging up lowers the values
    // shown, which stop at 0 for a property without negative values.
    const std::vector<Row> rows = {
        {"right and down, position", EffectPropertyId::nodePosition, ImVec2(200.0f, 60.0f), 1, 0.0, false},
        {"left and up, position", EffectPropertyId::nodePosition, ImVec2(-200.0f, -60.0f), 1, 0.25, true},
        {"left and up, lifespan", EffectPropertyId::particleLifespan, ImVec2(-200.0f, -60.0f), 1, 0.25, false},
        {"far left", EffectPropertyId::particleLifespan, ImVec2(-200.0f, 0.0f), 6, 1.0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KeyframeEditorFixture editor;
        editor.propertyShown = row.property;
        if (row.property == EffectPropertyId::nodePosition) {
            editor.selectEmitterPosition();
        } else {
            editor.selectLifespan();
        }
        // The middle button over the graph pans; the graph is about 680 pixels wide.
        ImVec2 start = editor.graphPoint(0.6, 0.0);
        ImGuiIO& io = ImGui::GetIO();
        for (int time = 0; time < row.times; ++time) {
            // Each drag starts again at the same point, and the offsets add up. In the last row
            // six drags of 200 pixels make 1200, more than the width of the graph, so the view
            // must stop at 1.
            editor.driver.moveTo(start);
            io.MouseDown[ImGuiMouseButton_Middle] = true;
            editor.driver.frame();
            // The way is divided into four frames with the button held, so that the view has to
            // add up the movement from frame to frame.
            for (int step = 1; step <= 4; ++step) {
                float t = static_cast<float>(step) / 4.0f;
                editor.driver.moveTo(ImVec2(start.x + t * row.move.x, start.y + t * row.move.y));
            }
            io.MouseDown[ImGuiMouseButton_Middle] = false;
            editor.driver.frame();
        }
        glm::dvec2 offset = editor.window.viewOffset();
        EXPECT_GE(offset.x, 0.0);
        EXPECT_LE(offset.x, 1.0);
        // At zoom 1 the graph's width stands for the whole life, so 200 of about 680 pixels are an
        // offset of about 0.29, which is above the bound of 0.25.
        if (row.positionOffset == 0.0 || row.positionOffset == 1.0) {
            EXPECT_EQ(offset.x, row.positionOffset);
        } else {
            EXPECT_GT(offset.x, row.positionOffset);
        }
        // Dragged up by the same 60 pixels, the position's view goes below 0, while that of the
        // lifespan, which has no negative values, stops there.
        EXPECT_EQ(offset.y < 0.0, row.valueOffsetNegative);
        // Panning changes the view alone and must not reach the curve or the project.
        EXPECT_TRUE(editor.keyframes.events.empty());
    }
}

TEST(KeyframeEditorWindowTest, TheValueFieldEditsTheShownComponentsOnly) {
    KeyframeEditorFixture editor;
    // Three different values, so that a component written to the wrong place shows. The third is
    // the one that a 2D effect hides.
    Curve<glm::dvec3> curve({{0.5, glm::dvec3(1.0, 2.0, 3.0)}}, {}, CurveInterpolation::linear);
    editor.driver.project().modifyEffect("action_set", "", {}, [&curve](emberlume::Effect& effect) {
        effect.sceneGraph().at(test::emitterId).position().keyframes(curve);
    });
    editor.selectEmitterPosition();
    editor.window.selectKeyframe(0);
    editor.driver.frame();
    // The first of the two shown components of the 6-font-size field.
    float inner = ImGui::GetStyle().ItemInnerSpacing.x;
    // Skips the first control and its spacing and goes 10 pixels into the value field, which lies
    // within its first component.
    float fieldX = editor.toolBarX({1.5f * KeyframeEditorFixture::fontSize() + inner}) + 10.0f;
    float y = editor.toolBarY();
    editor.driver.drag(ImVec2(fieldX, y), {ImVec2(fieldX + 20.0f, y), ImVec2(fieldX + 60.0f, y)});
    editor.driver.frame();
    glm::dvec3 value = editor.curve<glm::dvec3>().points()[0].value;
    EXPECT_GT(value.x, 1.2);
    EXPECT_EQ(value.y, 2.0);
    // The hidden component must come through the edit unchanged; a field that wrote back just what
    // it shows would lose it.
    EXPECT_EQ(value.z, 3.0);
    EXPECT_EQ(editor.emitter().position().keyframes().points()[0].value, value);
}

// Every particle costs work in every frame: a particle number typed into the value field stays
// within the property's range, while the keyframes of other properties may leave theirs.
TEST(KeyframeEditorWindowTest, TypedParticleNumbersStayWithinTheirRange) {
    struct Row {
        std::string name;
        EffectPropertyId id;
        std::string typed;
        double expected;
    };
    const std::vector<Row> rows = {
        {"number far above its maximum", EffectPropertyId::particleNumber, "1e9", 1000.0},
        {"number below zero", EffectPropertyId::particleNumber, "-5", 0.0},
        {"number within its range", EffectPropertyId::particleNumber, "250", 250.0},
        {"lifespan past its field's range", EffectPropertyId::particleLifespan, "50", 50.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeyframeEditorFixture editor;
        // Typing needs ImGui's editing keys to be mapped, which the other tests here do without.
        test::mapEditingKeys();
        const auto& type = editor.particleType();
        editor.selection.selectParticleType(type.id());
        editor.selection.selectAnimatedProperty(
            row.id, row.id == EffectPropertyId::particleNumber ? type.count() : type.lifespan());
        editor.driver.frame();
        editor.window.selectKeyframe(0);
        editor.driver.frame();
        const float inner = ImGui::GetStyle().ItemInnerSpacing.x;
        const float fieldX = editor.toolBarX({1.5f * KeyframeEditorFixture::fontSize() + inner}) + 10.0f;
        for (int frame = 0; frame < 30; ++frame) {
            editor.driver.frame();
        }
        test::typeIntoField(editor.driver, [&] { editor.driver.frame(); }, ImVec2(fieldX, editor.toolBarY()), row.typed);
        editor.driver.frame();
        // Read from the project and not from the window, so the test covers the value that is
        // stored and not just the one on show.
        const auto& edited = row.id == EffectPropertyId::particleNumber ? editor.particleType().count()
                                                                         : editor.particleType().lifespan();
        ASSERT_FALSE(edited.keyframes().points().empty());
        // The particle number 1e9 ends at 1000 and -5 at 0, while the lifespan of 50 is kept
        // although its range ends at 10.
        EXPECT_EQ(edited.keyframes().points()[0].value, row.expected);
    }
}

}
}
