// GLEW before any other OpenGL header.
#include "tests/support/ImGuiGlFrame.h"

#include "editor/platform/Glfw.h"
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "editor/codeeditor/CodeFont.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "editor/events/PropertyNotificationEvents.h"
#include "editor/localization/LocalizedString.h"
#include "editor/ui/Context.h"
#include "editor/ui/Icons.h"
#include "editor/ui/graph/ScriptEditorWindow.h"
#include "editor/util/Constants.h"
#include "tests/support/HeadlessImGui.h"
#include "tests/editor/ui/graph/ScriptRunFrames.h"
#include "tests/editor/ui/graph/ToolBarProbe.h"

namespace lumeditor::ui {
namespace {

using events::EventChannel;
using property::EffectObjectId;
using property::EffectObjectType;
using property::EffectPropertyId;

constexpr double largest = constants::largestFloat;

// The positions of a curve's keyframes, and their components one after another.
struct Sampled {
    std::vector<double> positions;
    std::vector<double> values;
};

Sampled sampledOf(const property::KeyframeCurveVariant& curve) {
    Sampled sampled;
    std::visit(
        [&](const auto& typed) {
            for (const auto& point : typed.points()) {
                sampled.positions.push_back(point.position);
                if constexpr (std::is_same_v<std::decay_t<decltype(point.value)>, double>) {
                    sampled.values.push_back(point.value);
                } else {
                    for (int index = 0; index < point.value.length(); ++index) {
                        sampled.values.push_back(point.value[index]);
                    }
                }
            }
        },
        curve);
    return sampled;
}

// What Lua itself makes of the script, in a plain state with every standard library and no
// limit, sampled at the same positions: one state for all of them, `count` results each, a
// result that is no number read as 0.
std::vector<double> luasOwnValues(const std::string& script, std::uint32_t count,
                                  const std::vector<double>& positions) {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    std::vector<double> values;
    for (double t : positions) {
        lua_pushnumber(state, t);
        lua_setglobal(state, "t");
        if (luaL_loadstring(state, script.c_str()) != LUA_OK ||
            lua_pcall(state, 0, static_cast<int>(count), 0) != LUA_OK) {
            ADD_FAILURE() << "plain Lua failed: " << lua_tostring(state, -1);
            break;
        }
        for (std::uint32_t index = 0; index < count; ++index) {
            values.push_back(lua_tonumberx(state, static_cast<int>(index) - static_cast<int>(count), nullptr));
        }
        lua_settop(state, 0);
    }
    lua_close(state);
    return values;
}

class ScriptEditorWindowUiTest : public ::testing::Test {
protected:
    ScriptEditorWindowUiTest() {
        events::EventQueueRegistry::resetAll();
        EventChannel::subscribe<KeyframesUpdatedEvent>(this);
        window.open();
        window.set(EffectObjectId(emberlume::id_t(0u), EffectObjectType::particleType), EffectPropertyId{45}, 1);
    }
    ~ScriptEditorWindowUiTest() override {
        EventChannel::unsubscribe<KeyframesUpdatedEvent>(this);
        events::EventQueueRegistry::resetAll();
    }

public:
    void onEvent(const KeyframesUpdatedEvent& event) { sent.push_back(event); }

protected:
    // A frame of the window as the user-interface root draws it.
    void draw() {
        window.update();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(900.0f, 400.0f));
        window.display();
    }
    lumeditor::test::ScriptRunFrames framesUntilTheScriptEnds() {
        return lumeditor::test::runFramesUntilTheScriptEnds(window, [this] { imgui.frame(drawing()); });
    }
    // Applies the script (the default script of the count when empty) to the property, and
    // draws frames until its run has ended.
    lumeditor::test::ScriptRunFrames apply(EffectPropertyId property, std::uint32_t components,
                                           const std::string& script) {
        sent.clear();
        window.set(EffectObjectId(emberlume::id_t(0u), EffectObjectType::particleType), property, components);
        if (!script.empty()) {
            window.editor().text(script);
        }
        window.applyScript();
        return framesUntilTheScriptEnds();
    }
    static void report(const std::string& name, const lumeditor::test::ScriptRunFrames& run) {
        std::printf("[ figures  ] %s: %.2f s, %d frames, the longest %.3f s\n", name.c_str(), run.seconds, run.frames,
                    run.longestFrameSeconds);
    }
    std::function<void()> drawing() {
        return [this] { draw(); };
    }
    // Centre of a tool-bar item of the window.
    ImVec2 toolBarItem(const std::string& label) {
        const float rowY = ImGui::GetFrameHeight() + ImGui::GetStyle().WindowPadding.y + ImGui::GetFrameHeight() * 0.5f;
        const auto found = test::findItemInRow(imgui, drawing(), window.name(), label, rowY);
        EXPECT_TRUE(found.has_value()) << label;
        return found.value_or(ImVec2(-100.0f, -100.0f));
    }
    void click(ImVec2 point) { imgui.click(point, drawing()); }

    lumeditor::test::HeadlessImGui imgui;
    ScriptEditorWindow window{{}, lumeditor::test::builtScriptRunner()};
    std::vector<KeyframesUpdatedEvent> sent;
};

TEST_F(ScriptEditorWindowUiTest, TheToolBarDrivesTheScript) {
    const std::string apply = localization::LSPrefix(icons::cogs, "label_apply", " ");
    click(toolBarItem(apply));
    ASSERT_TRUE(framesUntilTheScriptEnds().ended);
    ASSERT_EQ(sent.size(), 1u);
    // The default 20 steps: keyframes at 0, 0.05, ..., 1.
    EXPECT_EQ(std::get<emberlume::Curve<double>>(sent.front().curve).points().size(), 21u);

    click(toolBarItem(std::string(icons::folderOpen) + "##load"));
    EXPECT_EQ(window.takeFileRequest(), ScriptEditorWindow::FileRequest::load);
    EXPECT_EQ(window.takeFileRequest(), ScriptEditorWindow::FileRequest::none);
    click(toolBarItem(std::string(icons::contentSave) + "##save"));
    EXPECT_EQ(window.takeFileRequest(), ScriptEditorWindow::FileRequest::save);

    // Undo and redo of the editor from the tool bar, and the buttons' enabled states.
    window.editor().cursor({0, 8});
    window.editor().insert(" * 3");
    const ImVec2 undo = toolBarItem(std::string(icons::undo) + "##undo");
    const ImVec2 redo = toolBarItem(std::string(icons::redo) + "##redo");
    click(undo);
    EXPECT_EQ(window.editor().text(), "return t");
    click(undo);
    click(undo);
    EXPECT_EQ(window.editor().text(), "");
    EXPECT_FALSE(window.editor().canUndo());
    click(redo);
    click(redo);
    EXPECT_EQ(window.editor().text(), "return t * 3");

    // Cut, paste and delete act on the selection; without one they are disabled.
    const ImVec2 cut = toolBarItem(std::string(icons::contentCut) + "##cut");
    const ImVec2 paste = toolBarItem(std::string(icons::contentPaste) + "##paste");
    const ImVec2 remove = toolBarItem(std::string(icons::deleteIcon) + "##delete");
    click(cut);
    EXPECT_EQ(window.editor().text(), "return t * 3");
    window.editor().cursor({0, 8});
    window.editor().cursor({0, 12}, true);
    click(cut);
    EXPECT_EQ(window.editor().text(), "return t");
    click(paste);
    click(paste);
    EXPECT_EQ(window.editor().text(), "return t * 3 * 3");
    window.editor().cursor({0, 0});
    window.editor().cursor({0, 7}, true);
    click(remove);
    EXPECT_EQ(window.editor().text(), "t * 3 * 3");
}

TEST_F(ScriptEditorWindowUiTest, TheKeyframeCountDragStaysInItsRange) {
    const ImVec2 drag = toolBarItem(localization::LocalizedString("label_keyframes").value());
    ImGuiIO& io = ImGui::GetIO();
    struct Row {
        std::string name;
        float distance;
        std::uint32_t expected;
    };
    // 0.1 per pixel: 200 pixels are 20 more, beyond the range is clamped.
    const std::vector<Row> rows = {
        {"right", 200.0f, 40}, {"far right", 3000.0f, 100}, {"far left", -3000.0f, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window.keyframeCount(20);
        io.MousePos = drag;
        imgui.frame(drawing());
        io.MouseDown[0] = true;
        imgui.frame(drawing());
        for (int step = 1; step <= 20; ++step) {
            io.MousePos = ImVec2(drag.x + row.distance * static_cast<float>(step) / 20.0f, drag.y);
            imgui.frame(drawing());
        }
        io.MouseDown[0] = false;
        imgui.frame(drawing());
        EXPECT_NEAR(static_cast<double>(window.keyframeCount()), static_cast<double>(row.expected), 1.0);
        EXPECT_GE(window.keyframeCount(), ScriptEditorWindow::minNumKeyframes);
        EXPECT_LE(window.keyframeCount(), ScriptEditorWindow::maxNumKeyframes);
    }
}

// Fitted to its contents on first use, the window showed a line or two of code.
TEST_F(ScriptEditorWindowUiTest, WithoutASavedSizeTheWindowOpensWithRoomForAScript) {
    for (int index = 0; index < 3; ++index) {
        imgui.frame([this] { window.display(); });
    }
    ImGuiWindow* shown = ImGui::FindWindowByName(window.name().c_str());
    ASSERT_NE(shown, nullptr);
    ImGuiWindow* code = nullptr;
    for (ImGuiWindow* candidate : GImGui->Windows) {
        if (candidate->ParentWindow == shown && (candidate->Flags & ImGuiWindowFlags_ChildWindow) != 0) {
            code = candidate;
        }
    }
    ASSERT_NE(code, nullptr) << "no code editor in the window";
    EXPECT_GE(code->Size.y, 15.0f * ImGui::GetTextLineHeightWithSpacing());
}

// Typing in the window's editor, then Apply with the button; the window goes on drawing while
// an endless loop runs, which ends at the time limit with a marker.
TEST_F(ScriptEditorWindowUiTest, AnEndlessLoopIsStoppedWithAMarker) {
    click(ImVec2(450.0f, 300.0f));
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    io.KeysDown[GLFW_KEY_A] = true;
    imgui.frame(drawing());
    io.KeysDown[GLFW_KEY_A] = false;
    io.KeyCtrl = false;
    imgui.frame(drawing());
    for (char c : std::string("while true do end")) {
        io.AddInputCharacter(static_cast<unsigned>(c));
        imgui.frame(drawing());
    }
    EXPECT_EQ(window.editor().text(), "while true do end");
    click(toolBarItem(localization::LSPrefix(icons::cogs, "label_apply", " ")));
    const lumeditor::test::ScriptRunFrames run = framesUntilTheScriptEnds();
    ASSERT_TRUE(run.ended);
    EXPECT_GT(run.frames, 10);
    EXPECT_LT(run.longestFrameSeconds, 1.0);
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(window.editor().errorMarkers().size(), 1u);
    EXPECT_EQ(window.editor().errorMarkers().begin()->first, 1u);
    EXPECT_EQ(window.editor().errorMarkers().begin()->second, "script stopped: it ran past the time limit of 3000 ms");
}

// Ordinary scripts, the ones the in-process guards refused among them, give what Lua gives,
// held to the range of the property as typed keyframe values are.
TEST_F(ScriptEditorWindowUiTest, OrdinaryScriptsGiveLuasOwnResultsWithinThePropertysRange) {
    struct Row {
        std::string name;
        EffectPropertyId property;
        std::uint32_t components;
        std::string script;
        // The range the values are held to.
        double minimum = -largest;
        double maximum = largest;
    };
    const std::vector<Row> rows = {
        // The script editor's default scripts.
        {"default script of one component", EffectPropertyId::particleLifespan, 1, ""},
        {"default script of two components", EffectPropertyId::particlePosition, 2, ""},
        {"default script of three components", EffectPropertyId::particlePosition, 3, ""},
        {"default script of four components", EffectPropertyId::particleColor, 4, ""},
        // Refused by the estimate of the pattern matcher's work, each done in microseconds.
        {"blanks trimmed from 2,100 bytes", EffectPropertyId::particleLifespan, 1,
         "local s = ('word '):rep(420)\nreturn #s:match('%s*(.-)%s*$') + t"},
        {"blanks trimmed from 960 bytes with runs of four", EffectPropertyId::particleLifespan, 1,
         "local s = ('ab    '):rep(160)\nreturn #s:match('%s*(.-)%s*$')"},
        {"pairs of 11 KB holding one 40-character word, by gmatch", EffectPropertyId::particleLifespan, 1,
         "local s = ('k=v '):rep(2740) .. ('w'):rep(40)\n"
         "local n = 0 for k, v in s:gmatch('(%w+)=(%w+)') do n = n + 1 end\nreturn n"},
        {"the same pairs swapped by gsub", EffectPropertyId::particleLifespan, 1,
         "local s = ('k=v '):rep(2740) .. ('w'):rep(40)\nreturn select(2, s:gsub('(%w+)=(%w+)', '%2=%1'))"},
        // Past the instruction budget of an Apply, and calls that the call hook slowed.
        {"a long loop at every sample", EffectPropertyId::particleLifespan, 1,
         "local s = 0\nfor i = 1, 300000 do s = s + i % 7 end\nreturn s * t"},
        {"many calls", EffectPropertyId::particleLifespan, 1,
         "local function f(x) return x + 1 end\nlocal s = 0\nfor i = 1, 30000 do s = f(s) end\nreturn s"},
        {"coroutines", EffectPropertyId::particleLifespan, 2,
         "local co = coroutine.wrap(function(a) local b = coroutine.yield(a * 2) return a + b end)\n"
         "return co(5), co(7)"},
        {"insert and remove at positions", EffectPropertyId::particleLifespan, 1,
         "local x = {1, 2, 3} table.insert(x, 1, 0) table.remove(x, 2)\nreturn x[1] + x[2] * 10 + x[3] * 100"},
        // A border of 2^40 with Debian's Lua 5.4.4: its keys go in from the largest.
        {"a table whose border is 2^40", EffectPropertyId::particleLifespan, 1,
         "local x = {} for k = 40, 0, -1 do x[2^k] = k end\nreturn #x"},
        {"globals live across the samples", EffectPropertyId::particleLifespan, 1, "n = (n or 0) + 1\nreturn n"},
        // Held to the range.
        {"a negative lifespan is held at 0", EffectPropertyId::particleLifespan, 1, "return -1 - t", 0.0},
        {"a particle number past its maximum is held at 1000", EffectPropertyId::particleNumber, 1, "return 1e5", 0.0,
         1000.0},
        {"a position held to single precision", EffectPropertyId::particlePosition, 3, "return -1e300, 1e300, -2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const lumeditor::test::ScriptRunFrames run = apply(row.property, row.components, row.script);
        report(row.name, run);
        ASSERT_TRUE(run.ended);
        EXPECT_TRUE(window.editor().errorMarkers().empty()) << window.editor().errorMarkers().begin()->second;
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.front().propertyId, row.property);
        const Sampled sampled = sampledOf(sent.front().curve);
        EXPECT_EQ(sampled.positions.size(), 21u);
        std::vector<double> expected = luasOwnValues(window.editor().text(), row.components, sampled.positions);
        for (double& value : expected) {
            value = std::clamp(value, row.minimum, row.maximum);
        }
        EXPECT_EQ(sampled.values, expected);
        EXPECT_TRUE(lumeditor::test::scriptRunnersLeft().empty());
    }
}

// Scripts that never stop, or grow without bound, in Lua code, in a library function's loop,
// in the pattern matcher or in a finalizer, each end within the limit with an error that names
// it, while the window goes on drawing; nothing is sent, and no runner is left, running or
// unreaped.
TEST_F(ScriptEditorWindowUiTest, HostileScriptsEndWithinTheLimitWhileTheWindowDraws) {
    struct Row {
        std::string name;
        std::string script;
        std::size_t line;
        std::string message;
    };
    const std::string timeLimit = "script stopped: it ran past the time limit of 3000 ms";
    const std::string memoryLimit = "not enough memory: the script ran past its memory limit of 67108864 bytes";
    const std::vector<Row> rows = {
        // Those that the in-process guards were built for.
        {"finalizer that loops", "setmetatable({}, {__gc=function() while true do end end}) collectgarbage()", 0,
         timeLimit},
        {"empty string repeated 2^62 times", "return string.rep(\"\", 1<<62)", 0, timeLimit},
        {"backtracking find", "return (\"a\"):rep(3000):find(\".-.-.-.-b\")", 0, timeLimit},
        {"large strings made over and over", "for i=1,200 do local s=string.rep(\"x\",3e7) end", 0, timeLimit},
        // Those that went past them.
        {"insert into a table whose border is 2^40",
         "local t = {} for k = 40, 0, -1 do t[2^k] = k end\ntable.insert(t, 1, 'x')", 0, timeLimit},
        {"remove from a table whose border is 2^40",
         "local t = {} for k = 40, 0, -1 do t[2^k] = k end\ntable.remove(t, 1)", 0, timeLimit},
        {"huge error message", "error(string.rep('x', 3e7), 0)", 0,
         std::string(ScriptEditorWindow::maxShownErrorLength, 'x') + "..."},
        // More of the same kinds.
        {"endless loop", "local n = 0\nwhile true do n = n + 1 end", 2, timeLimit},
        {"endless loop that catches the limit", "while true do pcall(function() while true do end end) end", 1,
         timeLimit},
        {"endless coroutines", "while true do coroutine.wrap(function() for i = 1, 100 do end end)() end", 1,
         timeLimit},
        {"backtracking gsub", "return ((\"a\"):rep(3000):gsub(\".-.-.-b\", \"\"))", 0, timeLimit},
        {"finalizer that loops once the script has ended",
         "setmetatable({}, {__gc=function() while true do end end})\nreturn t", 0, timeLimit},
        {"huge allocation", "return #string.rep('x', 1 << 30)", 0, memoryLimit},
        {"table grown without bound", "local t = {}\nlocal i = 0\nwhile true do i = i + 1 t[i] = i end", 0,
         memoryLimit},
        {"first line of a long error", "error(('line\\n'):rep(1000), 0)", 0, "line"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const lumeditor::test::ScriptRunFrames run = apply(EffectPropertyId::particleLifespan, 1, row.script);
        report(row.name, run);
        ASSERT_TRUE(run.ended);
        // The limit, the runner's grace, and room for a loaded machine.
        EXPECT_LT(run.seconds, 3.0 + 1.0 + 10.0);
        // A script run in the frame kept it for seconds.
        EXPECT_LT(run.longestFrameSeconds, 1.0);
        EXPECT_TRUE(sent.empty());
        const auto& markers = window.editor().errorMarkers();
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers.begin()->first, row.line);
        EXPECT_EQ(markers.begin()->second, row.message);
        EXPECT_TRUE(lumeditor::test::scriptRunnersLeft().empty());
    }
}

TEST(ScriptEditorWindowGlTest, TheWindowWithAnErrorMarker) {
    lumeditor::test::ImGuiGlFrame screen(720, 300, lumeditor::test::ImGuiGlFrame::Gui::editorWindow);
    loadDefaultFont(16.0f);
    ScriptEditorWindow window({}, lumeditor::test::builtScriptRunner());
    window.reloadFont(18.0f);
    screen.rebuildFonts();
    window.open();
    window.set(EffectObjectId(emberlume::id_t(0u), EffectObjectType::particleType), EffectPropertyId{45}, 2);
    window.editor().text("-- a spiral\nlocal a = t * 6.28\nreturn math.cos(a) * t,\n       math.sin(a) * +");
    lumeditor::test::applyAndWait(window);
    ASSERT_EQ(window.editor().errorMarkers().size(), 1u);
    ASSERT_EQ(window.editor().errorMarkers().begin()->first, 4u);
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(720.0f, 300.0f));
        window.display();
    };
    screen.frame(body);
    screen.frame(body);
    std::filesystem::create_directories("graphs-frames");
    screen.writePng("graphs-frames/script-editor.png");

    // The editor's child window and the marked fourth line within it.
    const auto editorChild = [] {
        ImGuiWindow* found = nullptr;
        for (ImGuiWindow* candidate : GImGui->Windows) {
            if (std::string(candidate->Name).find("script_editor_") != std::string::npos && candidate->ParentWindow != nullptr) {
                found = candidate;
            }
        }
        return found;
    };
    ImGuiWindow* child = editorChild();
    ASSERT_NE(child, nullptr);
    const int lineHeight = static_cast<int>(std::floor(18.0f * 1.2f));
    const int top = static_cast<int>(child->InnerRect.Min.y);
    const int left = static_cast<int>(child->InnerRect.Min.x);
    const codeeditor::CodeEditorPalette palette = codeeditor::darkPalette();
    // Gutter, the opaque marker in the gutter of line 4, keyword and comment colours.
    EXPECT_TRUE(screen.contains(left + 2, top + lineHeight + 2, left + 5, top + lineHeight + 5, palette.gutterBackground, 2));
    EXPECT_TRUE(screen.contains(left + 2, top + 3 * lineHeight + 2, left + 5, top + 3 * lineHeight + 5, palette.errorMarker | IM_COL32_A_MASK, 2));
    EXPECT_TRUE(screen.contains(left + 40, top, left + 200, top + lineHeight, palette.token(codeeditor::TokenKind::comment)));
    EXPECT_TRUE(screen.contains(left + 40, top + lineHeight, left + 200, top + 2 * lineHeight, palette.token(codeeditor::TokenKind::keyword)));
    EXPECT_FALSE(screen.contains(left + 40, top, left + 200, top + lineHeight, palette.token(codeeditor::TokenKind::keyword)));
    const auto marked = screen.at(left + 500, top + 3 * lineHeight + lineHeight / 2);
    EXPECT_GT(marked[0], marked[1] + 40);

    // An error that names no line stands between the tool bar and the script.
    window.editor().text("error('out of ideas', 0)");
    lumeditor::test::applyAndWait(window);
    ASSERT_EQ(window.editor().errorMarkers().begin()->first, 0u);
    screen.frame(body);
    screen.frame(body);
    screen.writePng("graphs-frames/script-editor-unplaced-error.png");
    ImGuiWindow* moved = editorChild();
    ASSERT_NE(moved, nullptr);
    EXPECT_GT(moved->Pos.y, static_cast<float>(top));
    EXPECT_TRUE(screen.contains(0, top - 4, 400, static_cast<int>(moved->Pos.y), IM_COL32(240, 90, 90, 255), 8));
    EXPECT_FALSE(screen.contains(0, static_cast<int>(moved->Pos.y) + 2, 720, 300, IM_COL32(240, 90, 90, 255), 8));
}

}
}
