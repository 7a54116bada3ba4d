/*
 * Tests LuaContext through the raw Lua stack: scripts go in through loadAndRunScript, popResults
 * reads and removes what they return, and errorOf turns a thrown std::runtime_error into text.
 * Several tests run a whole table of scripts on one context, so the stack height is checked after
 * each run; a value left behind would shift the rows that follow. Endless scripts are given small
 * limits of time and memory, so that they stop soon.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <chrono>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/scripting/LuaContext.h"

namespace lumeditor::scripting {
namespace {

// What a run left on the stack above `base`, as text ("nil" for nil), popped.
std::vector<std::string> popResults(lua_State* state, int base) {
    std::vector<std::string> results;
    for (int index = base + 1; index <= lua_gettop(state); ++index) {
        // Nil and booleans are sorted out first, because lua_tostring returns null for them and a
        // std::string must not be built from null. The same holds for tables and functions, so
        // scripts read through here may return only nil, booleans, numbers and strings.
        if (lua_isnil(state, index)) {
            results.push_back("nil");
        } else if (lua_isboolean(state, index)) {
            results.push_back(lua_toboolean(state, index) ? "true" : "false");
        } else {
            results.push_back(lua_tostring(state, index));
        }
    }
    lua_settop(state, base);
    return results;
}

// Gives the message of the error, or "no error" if the script ran. In that case the results asked
// for stay on the stack for the caller to remove. Exceptions of other types pass through and fail
// the test.
std::string errorOf(LuaContext& context, const std::string& script, int results = 0) {
    try {
        context.loadAndRunScript(script, results);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(LuaContextTest, ResultsArePaddedWithNilOrCutToTheCountAsked) {
    struct Case {
        std::string name;
        std::string script;
        int results;
        std::vector<std::string> expected;
    };
    // The texts follow Lua's two kinds of number: math.sin(0.5 * math.pi) is a float and reads
    // 1.0, while the literal 1 and #('abc') are integers and read 1 and 3.
    const Case cases[] = {
        {"padded with nil", "return t, t", 3, {"0.5", "0.5", "nil"}},
        {"nothing returned", "local x = t * 2", 1, {"nil"}},
        {"extra results dropped", "return 1, 2, 3", 2, {"1", "2"}},
        {"no result asked", "return 1", 0, {}},
        {"four curve components", "return math.sin(t * math.pi), t ^ 2, #('abc'), utf8.char(72)", 4,
         {"1.0", "0.25", "3", "H"}},
        {"table and string libraries", "local x = {3, 1, 2} table.sort(x) return table.concat(x, ','):upper()", 1,
         {"1,2,3"}},
    };
    LuaContext context;
    lua_State* state = context.state();
    lua_pushnumber(state, 0.5);
    lua_setglobal(state, "t");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Results have to land above what the caller already has: with three asked for, the height
        // goes from 1 to 4, padding included, and this value stays at the bottom.
        lua_pushstring(state, "caller's value");
        const int base = lua_gettop(state);
        context.loadAndRunScript(row.script, row.results);
        EXPECT_EQ(lua_gettop(state), base + row.results);
        EXPECT_EQ(popResults(state, base), row.expected);
        lua_pop(state, 1);
    }
    EXPECT_EQ(lua_gettop(state), 0);
}

TEST(LuaContextTest, ErrorsCarryTheLineAndLeaveTheStackAsItWas) {
    struct Case {
        std::string name;
        std::string script;
        std::string expected;
    };
    // Lua puts the chunk name and line only in front of messages that are strings, so error(42)
    // arrives as a bare 42. Tables and nil have no text of their own, so a description of their
    // type takes its place.
    const Case cases[] = {
        {"syntax error on line 2", "local a = 1\nlocal = 2", "[string \"local a = 1...\"]:2: <name> expected near '='"},
        {"run-time error on line 3", "local a = 1\nlocal b = 2\nerror('boom')", "[string \"local a = 1...\"]:3: boom"},
        {"arithmetic on nil", "return t + nothing", "[string \"return t + nothing\"]:1: attempt to perform "
                                                      "arithmetic on a nil value (global 'nothing')"},
        {"number as error value", "error(42)", "42"},
        {"table as error value", "error({})", "(error object is a table value)"},
        {"nil as error value", "error()", "(error object is a nil value)"},
    };
    LuaContext context;
    lua_pushnumber(context.state(), 0.5);
    lua_setglobal(context.state(), "t");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Two results are asked for, yet after a failure the height must still be 1: neither
        // padding nor the error value may remain above this number.
        lua_pushinteger(context.state(), 7);
        EXPECT_EQ(errorOf(context, row.script, 2), row.expected);
        EXPECT_EQ(lua_gettop(context.state()), 1);
        lua_pop(context.state(), 1);
    }
}

TEST(LuaContextTest, ScriptsReachOnlyTheSandboxLibraries) {
    struct Case {
        std::string name;
        std::string expression;
        std::string expectedType;
    };
    // pcall and tostring belong to the same base library as load, loadfile and dofile, so opening
    // that library without removing anything would fail these rows.
    const Case cases[] = {
        {"io", "io", "nil"},
        {"os", "os", "nil"},
        {"package", "package", "nil"},
        {"require", "require", "nil"},
        {"debug", "debug", "nil"},
        {"dofile", "dofile", "nil"},
        {"loadfile", "loadfile", "nil"},
        {"load", "load", "nil"},
        {"math", "math", "table"},
        {"string", "string", "table"},
        {"table", "table", "table"},
        {"utf8", "utf8", "table"},
        {"coroutine", "coroutine", "table"},
        {"pcall", "pcall", "function"},
        {"tostring", "tostring", "function"},
    };
    LuaContext context;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        context.loadAndRunScript("return type(" + row.expression + ")", 1);
        EXPECT_EQ(popResults(context.state(), 0), std::vector<std::string>{row.expectedType});
    }
}

// Loops of Lua code stop at the time limit with the line they reached, even when they catch
// the error or run in coroutines; memory stops at the allocator's bound. Work that no hook
// sees is for the process the editor runs scripts in.
TEST(LuaContextTest, RunawayScriptsAreStoppedAndTheContextStaysUsable) {
    struct Case {
        std::string name;
        std::string script;
        std::string expectedPart;
    };
    // Where a script calls pcall or coroutine.resume, it could receive the stop as an ordinary
    // false result and return normally. The run must throw all the same, otherwise errorOf yields
    // "no error" and the row fails. The doubling string passes 4194304 bytes after about 22
    // rounds, so memory runs out long before time.
    const Case cases[] = {
        {"endless loop", "local n = 0\nwhile true do n = n + 1 end",
         "[string \"local n = 0...\"]:2: script stopped: it ran past the time limit of 200 ms"},
        {"endless tail calls caught by pcall", "local function f() return f() end return pcall(f)",
         "script stopped: it ran past the time limit of 200 ms"},
        {"loop around a protected loop", "while true do pcall(function() while true do end end) end",
         "]:1: script stopped: it ran past the time limit"},
        {"nested protected calls", "return pcall(pcall, pcall, function() while true do end end)", "time limit"},
        {"growing string", "local s = 'x' while true do s = s .. s end",
         "not enough memory: the script ran past its memory limit of 4194304 bytes"},
        {"growing table", "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 100000) .. i end",
         "not enough memory"},
        {"huge string", "return string.rep('x', 1 << 30)", "not enough memory"},
        {"binary chunk", std::string("\x1bLua\x54\x00", 6), "attempt to load a binary chunk (mode is 't')"},
        // A coroutine runs on a thread of its own, which keeps the time limit and the memory bound.
        {"endless loop in a coroutine", "return coroutine.resume(coroutine.create(function() while true do end end))",
         "time limit"},
        {"endless loop in a wrapped coroutine", "coroutine.wrap(function() while true do end end)()", "time limit"},
        {"endless coroutine creation",
         "local all = {} while true do all[#all + 1] = coroutine.create(function() end) end", "not enough memory"},
        {"endless short coroutines", "while true do coroutine.wrap(function() for i = 1, 100 do end end)() end",
         "]:1: script stopped: it ran past the time limit"},
    };
    // The bound 4u << 20 is 4194304 bytes; this number and the 200 ms are spelled out in the
    // expected messages above, so they have to change together.
    LuaContext context(LuaContext::Limits{4u << 20, std::chrono::milliseconds(200)});
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string message = errorOf(context, row.script, 1);
        EXPECT_NE(message.find(row.expectedPart), std::string::npos) << message;
        EXPECT_EQ(lua_gettop(context.state()), 0);
        EXPECT_LE(context.allocatedBytes(), 4u << 20);

        // The time is per run: the same context runs the next script.
        context.loadAndRunScript("local s = 0 for i = 1, 1000 do s = s + i end return s", 1);
        // The sum is 1000 * 1001 / 2 = 500500. Popping it also empties the stack for the height
        // check of the next row.
        EXPECT_EQ(popResults(context.state(), 0), std::vector<std::string>{"500500"});
    }
}

TEST(LuaContextTest, AResultCountThatCanNotBeMetIsRefused) {
    // Lua itself reads -1 as a request for all results, so it has to be refused before the call.
    // The values next to INT_MAX would overflow a check that adds to the count. A refusal leaves
    // lastError empty.
    const std::int32_t counts[] = {-1, INT_MIN, 2000000, LUAI_MAXSTACK, INT_MAX - 1, INT_MAX};
    LuaContext context;
    for (std::int32_t count : counts) {
        SCOPED_TRACE(count);
        EXPECT_THROW(context.loadAndRunScript("return 1", count), std::runtime_error);
        EXPECT_EQ(lua_gettop(context.state()), 0);
        EXPECT_EQ(context.lastError(), "");
    }
}

// Coroutines have no reach beyond the script: they run in the sandbox like any function.
TEST(LuaContextTest, CoroutinesRunInsideTheSandbox) {
    LuaContext context;
    // co(5) yields 5 * 2 = 10 and keeps a = 5; co(7) resumes with b = 7 and returns 5 + 7 = 12.
    context.loadAndRunScript(
        "local co = coroutine.wrap(function(a) local b = coroutine.yield(a * 2) return a + b end)\n"
        "return co(5), co(7)",
        2);
    EXPECT_EQ(popResults(context.state(), 0), (std::vector<std::string>{"10", "12"}));
    context.loadAndRunScript("return coroutine.resume(coroutine.create(function() return type(io) end))", 2);
    EXPECT_EQ(popResults(context.state(), 0), (std::vector<std::string>{"true", "nil"}));
}

}
}

namespace lumeditor::scripting {
namespace {

// A script run once per sample of a result: with a shared time, once a run has used it up the
// next runs fail at once; with the time per run each run starts afresh.
TEST(LuaContextTimeTest, ASharedTimeBoundsAllRunsTogether) {
    struct Row {
        std::string name;
        bool timePerRun;
        bool nextRunSucceeds;
    };
    const std::vector<Row> rows = {
        {"per run", true, true},
        {"shared", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LuaContext::Limits limits;
        limits.time = std::chrono::milliseconds(100);
        limits.timePerRun = row.timePerRun;
        // Built anew for each row, because a shared time, once used up, would make later runs on
        // the same context fail as well.
        LuaContext context(limits);
        EXPECT_NE(errorOf(context, "while true do end").find("time limit of 100 ms"), std::string::npos);
        // Five thousand additions take far less than 100 ms, so a failure here comes from the time
        // the first run used up.
        const std::string next = errorOf(context, "local s = 0 for i = 1, 5000 do s = s + i end");
        EXPECT_EQ(next == "no error", row.nextRunSucceeds) << next;
        EXPECT_EQ(lua_gettop(context.state()), 0);
    }
}

}
}
