#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/scripting/LuaContext.h"
#include "tests/support/Watchdog.h"

namespace lumeditor::scripting {
namespace {

// What a run left on the stack above `base`, as text ("nil" for nil), popped.
std::vector<std::string> popResults(lua_State* state, int base) {
    std::vector<std::string> results;
    for (int index = base + 1; index <= lua_gettop(state); ++index) {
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

TEST(LuaContextTest, RunawayScriptsAreStoppedAndTheContextStaysUsable) {
    struct Case {
        std::string name;
        std::string script;
        std::string expectedPart;
    };
    const Case cases[] = {
        {"endless loop", "local n = 0\nwhile true do n = n + 1 end",
         "[string \"local n = 0...\"]:2: script stopped: it ran past the instruction limit of 200000"},
        {"endless tail calls caught by pcall", "local function f() return f() end return pcall(f)",
         "instruction limit"},
        {"loop around a protected loop", "while true do pcall(function() while true do end end) end",
         "instruction limit"},
        {"nested protected calls", "return pcall(pcall, pcall, function() while true do end end)",
         "instruction limit"},
        {"growing string", "local s = 'x' while true do s = s .. s end", "not enough memory"},
        {"growing table", "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 100000) .. i end",
         "not enough memory"},
        {"huge string", "return string.rep('x', 1 << 30)", "not enough memory"},
        {"binary chunk", std::string("\x1bLua\x54\x00", 6), "attempt to load a binary chunk (mode is 't')"},
        // A coroutine runs on a thread of its own, which keeps the budget and the memory bound.
        {"endless loop in a coroutine", "return coroutine.resume(coroutine.create(function() while true do end end))",
         "instruction limit"},
        {"endless loop in a wrapped coroutine", "coroutine.wrap(function() while true do end end)()",
         "instruction limit"},
        // Making a coroutine is charged against the budget, which runs out before the memory.
        {"endless coroutine creation",
         "local all = {} while true do all[#all + 1] = coroutine.create(function() end) end", "instruction limit"},
    };
    LuaContext context(LuaContext::Limits{200000, 4u << 20});
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string message = errorOf(context, row.script, 1);
        EXPECT_NE(message.find(row.expectedPart), std::string::npos) << message;
        EXPECT_EQ(lua_gettop(context.state()), 0);
        EXPECT_LE(context.allocatedBytes(), 4u << 20);

        // The budget is per run: the same context runs the next script.
        context.loadAndRunScript("local s = 0 for i = 1, 1000 do s = s + i end return s", 1);
        EXPECT_EQ(popResults(context.state(), 0), std::vector<std::string>{"500500"});
    }
}

TEST(LuaContextTest, AResultCountThatCanNotBeMetIsRefused) {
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

// A script run once per sample of a result: with a shared budget the runs together are
// bounded, however many there are; with the budget per run each run starts afresh.
TEST(LuaContextBudgetTest, ASharedBudgetBoundsAllRunsTogether) {
    // About 2000 instructions per run: far within a budget of 100000 for each run alone.
    const std::string script = "local s = 0 for i = 1, 1000 do s = s + i end return s";
    struct Row {
        std::string name;
        bool budgetPerRun;
        int runs;
        bool allSucceed;
    };
    const std::vector<Row> rows = {
        {"per run, many runs", true, 101, true},
        {"shared, few runs", false, 10, true},
        {"shared, many runs", false, 101, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LuaContext::Limits limits;
        limits.instructions = 100000;
        limits.budgetPerRun = row.budgetPerRun;
        LuaContext context(limits);
        int succeeded = 0;
        std::string failure;
        for (int run = 0; run < row.runs; ++run) {
            try {
                context.loadAndRunScript(script, 1);
                lua_settop(context.state(), 0);
                ++succeeded;
            } catch (const std::runtime_error& error) {
                failure = error.what();
                break;
            }
        }
        EXPECT_EQ(succeeded == row.runs, row.allSucceed) << succeeded;
        if (!row.allSucceed) {
            EXPECT_NE(failure.find("instruction limit of 100000"), std::string::npos) << failure;
            EXPECT_LT(succeeded, 60);
            // Once spent, the budget stays spent: even a tiny script fails.
            EXPECT_THROW(context.loadAndRunScript("return 1", 1), std::runtime_error);
            EXPECT_EQ(lua_gettop(context.state()), 0);
        }
    }
}

// Each new coroutine once started a fresh hook count, so a loop making coroutines that run a
// few hundred instructions each was never charged for them and ran on for a hundred and fifty
// times the budget. Every coroutine of a run now counts against the one budget: each pass of
// the loop runs at least as many instructions as its coroutines' loops take turns, so the loop
// stops after at most the budget divided by that many passes. Uncharged, it made about a
// hundred times as many.
TEST(LuaContextBudgetTest, ALoopMakingCoroutinesStopsWithinTheBudget) {
    struct Row {
        std::string name;
        std::string script;
        long long turnsPerPass;
    };
    const std::vector<Row> rows = {
        {"wrapped coroutines",
         "made = 0 while true do made = made + 1 coroutine.wrap(function() for i = 1, 900 do end end)() end", 900},
        {"created and resumed coroutines",
         "made = 0 while true do made = made + 1 "
         "coroutine.resume(coroutine.create(function() for i = 1, 900 do end end)) end",
         900},
        {"coroutines made inside coroutines",
         "made = 0 while true do made = made + 1 coroutine.wrap(function() for i = 1, 400 do end "
         "coroutine.wrap(function() for i = 1, 400 do end end)() end)() end",
         800},
    };
    constexpr long long budget = 20000000;
    // The count is what is measured: the time limit, there for library calls that no count
    // sees, must not end these runs first on a slow, busy machine.
    LuaContext::Limits limits;
    limits.time = std::chrono::minutes(10);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        LuaContext context(limits);
        const std::string message = errorOf(context, row.script);
        EXPECT_NE(message.find("script stopped: it ran past the instruction limit of 20000000"), std::string::npos)
            << message;
        lua_getglobal(context.state(), "made");
        ASSERT_TRUE(lua_isinteger(context.state(), -1));
        const long long made = lua_tointeger(context.state(), -1);
        lua_pop(context.state(), 1);
        std::printf("[ figures  ] %s: %lld passes, at most %lld\n", row.name.c_str(), made,
                    budget / row.turnsPerPass + 1);
        EXPECT_GT(made, 0);
        EXPECT_LE(made, budget / row.turnsPerPass + 1);
    }
}

}
}

namespace lumeditor::scripting {
namespace {

// A run of `script` in a fresh context with the default limits, on a thread of its own so
// that a script that hangs fails the test instead of stopping the run.
struct GuardedRun {
    // The error raised, or the first result as text ("nil" for none).
    std::string outcome;
    int leftOnStack = 0;
    // What the same context gives for a small script afterwards.
    std::string nextResult;
};

GuardedRun runGuarded(const std::string& name, const std::string& script) {
    return emberlume::test::finishedWithin<GuardedRun>(std::chrono::seconds(120), name, [script] {
        LuaContext context;
        GuardedRun run;
        try {
            context.loadAndRunScript(script, 1);
            const char* result = lua_tostring(context.state(), -1);
            run.outcome = result != nullptr ? result : "nil";
            lua_settop(context.state(), 0);
        } catch (const std::runtime_error& error) {
            run.outcome = error.what();
            run.leftOnStack = lua_gettop(context.state());
        }
        context.loadAndRunScript("return 6 * 7", 1);
        run.nextResult = lua_tostring(context.state(), -1);
        return run;
    });
}

// The instruction budget is counted in Lua code. Work in a library function (a loop in C, the
// pattern matcher's backtracking) or in a finalizer, which runs with every hook off, never
// reached it, and these scripts kept the editor waiting for ever or for many seconds. Each
// now ends with an error that says why, and the context stays usable.
TEST(LuaContextGuardTest, ScriptsThatWouldKeepTheCallerWaitingEndWithAClearError) {
    struct Row {
        std::string name;
        std::string script;
        std::string expectedPart;
    };
    const std::vector<Row> rows = {
        // Finalizers.
        {"finalizer that loops", "setmetatable({}, {__gc=function() while true do end end}) collectgarbage()",
         "]:1: setmetatable: finalizers (__gc) are not available to scripts"},
        {"finalizer put in after a placeholder",
         "local mt = {__gc = false}\nsetmetatable({}, mt)\nmt.__gc = function() while true do end end\ncollectgarbage()",
         "]:2: setmetatable: finalizers (__gc) are not available to scripts"},
        // Loops in C.
        {"empty string repeated", "return string.rep(\"\", 1<<62)",
         "]:1: string.rep: 4611686018427387904 copies of an empty string are past the limit of 67108864"},
        {"empty string and separator repeated", "return (''):rep(1 << 62, '')", "]:1: string.rep: 4611686018427387904"},
        {"absent elements moved", "return table.move({}, 1, 1 << 62, 2)",
         "]:1: table.move: 4611686018427387904 elements are past the limit of 4194304"},
        {"insertion in a table of huge length",
         "local t = setmetatable({}, {__len = function() return 1 << 62 end})\ntable.insert(t, 1, 'x')",
         "]:2: table.insert: a position in a table with a __len metamethod is not available to scripts"},
        {"removal in a table of huge length",
         "local t = setmetatable({}, {__len = function() return 1 << 62 end})\ntable.remove(t, 1)",
         "]:2: table.remove: a position"},
        // Backtracking patterns.
        {"backtracking find", "return (\"a\"):rep(3000):find(\".-.-.-.-b\")",
         "]:1: string.find: the pattern could take about"},
        {"backtracking match", "return (\"a\"):rep(3000):match(\"(.*)(.*)(.*)b\")", "]:1: string.match: the pattern"},
        {"backtracking gsub", "return (\"a\"):rep(3000):gsub(\".-.-.-b\", '')", "]:1: string.gsub: the pattern"},
        {"backtracking gmatch", "for x in (\"a\"):rep(3000):gmatch(\".-.-.-b\") do end", "]:1: string.gmatch: the pattern"},
        {"long literal searched as a pattern", "return ('a'):rep(1 << 24):match(('a'):rep(1 << 12) .. 'b')",
         "]:1: string.match: the pattern"},
        // Work bounded per call, but repeated for a long time.
        {"large strings made over and over", "for i=1,200 do local s=string.rep(\"x\",3e7) end",
         "]:1: script stopped: it ran past the time limit of 3000 ms"},
        {"time limit caught by pcall", "while true do pcall(string.rep, 'x', 3e7) end",
         "]:1: script stopped: it ran past the time limit of 3000 ms"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GuardedRun run = runGuarded(row.name, row.script);
        EXPECT_NE(run.outcome.find(row.expectedPart), std::string::npos) << run.outcome;
        EXPECT_EQ(run.leftOnStack, 0);
        EXPECT_EQ(run.nextResult, "42");
    }
}

// The checks refuse the unbounded calls only: bounded calls of the same functions give what
// Lua gives.
TEST(LuaContextGuardTest, LibraryCallsAreRefusedOnlyWhenTheirWorkIsUnbounded) {
    struct Row {
        std::string name;
        std::string script;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"empty string repeated a few times", "return '[' .. string.rep('', 5) .. ']'", "[]"},
        {"repeated with a separator", "return string.rep('ab', 3, ',')", "ab,ab,ab"},
        {"empty string repeated past the memory bound", "return string.rep('', 1e9)",
         "string.rep: 1000000000 copies of an empty string are past the limit of 67108864"},

        {"anchored captures", "return table.concat({('key = value'):match('^(%w+)%s*=%s*(%w+)$')}, '|')", "key|value"},
        {"runs of blanks in a long text", "return select(2, (('a b  c'):rep(1000)):gsub('%s+', ' '))", "2000"},
        {"words of a long text", "local n = 0 for w in (('ab cd '):rep(10000)):gmatch('%a+') do n = n + 1 end return n",
         "20000"},
        {"plain text with pattern characters", "return string.find('a.-b', '.-', 1, true)", "2"},
        {"backtracking on a short subject", "return ('aaaab'):find('.-.-.-.-b')", "1"},
        {"backtracking on a long subject", "return ('a'):rep(20000):find('.-b')", "string.find: the pattern could take"},

        {"finalizer that does nothing", "setmetatable({}, {__gc = function() end})",
         "setmetatable: finalizers (__gc) are not available to scripts"},
        {"metatable without a finalizer", "return setmetatable({}, {__index = function(_, k) return k * 2 end})[21]",
         "42"},

        {"elements moved", "local t = {1, 2, 3} table.move(t, 1, 3, 2) return table.concat(t, ',')", "1,1,2,3"},
        {"more elements moved than a table can hold", "table.move({}, 1, 1e8, 2)",
         "table.move: 100000000 elements are past the limit of 4194304"},
        {"insert and remove at positions", "local t = {1, 2, 3} table.insert(t, 1, 0) table.remove(t, 2) "
                                           "return table.concat(t, ',')",
         "0,2,3"},
        {"append to a table with a length metamethod",
         "local t = setmetatable({}, {__len = function() return 0 end}) table.insert(t, 'x') return t[1]", "x"},
        {"insert at a position of a table with a length metamethod",
         "local t = setmetatable({}, {__len = function() return 3 end}) table.insert(t, 1, 'x')",
         "table.insert: a position in a table with a __len metamethod"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string outcome = runGuarded(row.name, row.script).outcome;
        EXPECT_NE(outcome.find(row.expected), std::string::npos) << outcome;
    }
}

}
}
