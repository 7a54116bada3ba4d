#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/scripting/ScriptOutput.h"

struct lua_State;
struct lua_Debug;

namespace lumeditor::scripting {

// One Lua 5.4 interpreter, owned exclusively. Its owner pushes values, sets globals and reads
// results through `state()` with the Lua interface.
//
// Scripts come from effect files and the user, so the interpreter is a sandbox: only the base
// library (without dofile, loadfile and load), coroutine, math, string, table and utf8 are
// opened, text chunks only; the interpreter's memory is bounded by its allocator, a run of Lua
// code stops soon after its time limit, and what print writes to standard output is bounded
// over the life of the context and never waited on (ScriptOutput). Work that no hook sees (a loop in a library
// function, the pattern matcher's backtracking, a finalizer) is not bounded here: the editor
// runs scripts in a process of their own, which it ends when it passes the limit.
class LuaContext {
public:
    struct Limits {
        std::size_t memoryBytes = std::size_t{64} << 20;
        // Wall-clock time one run may take (all runs together when they share it), checked
        // every thousand instructions of Lua code.
        std::chrono::milliseconds time{3000};
        // Whether every run gets the whole time afresh. A caller that runs one script many
        // times for one result (keyframes sampled at a hundred points) shares one time across
        // the runs instead, so the result as a whole stays bounded.
        bool timePerRun = true;
        // What print may write to standard output, all runs together.
        std::size_t outputBytes = ScriptOutput::defaultBound;
    };

    // Throws "Lua context error" when the interpreter can not be created.
    LuaContext();
    explicit LuaContext(Limits limits);
    ~LuaContext();
    LuaContext(const LuaContext&) = delete;
    LuaContext& operator=(const LuaContext&) = delete;

    lua_State* state() const { return luaState; }

    // Compiles `script` as one chunk named after its text and calls it without arguments,
    // asking for exactly `resultCount` results (missing ones are nil, extra ones dropped),
    // which stay on the stack, the first deepest. A compile error, a run-time error, the time
    // limit or the memory bound raise a std::runtime_error with the Lua message (chunk name
    // and line; the memory bound's names the limit); the stack is then as before the call.
    void loadAndRunScript(const std::string& script, std::int32_t resultCount);

    // Sets the global `name` to `value` in protected mode and without the metamethods of the
    // globals table: a script can give that table some, which would otherwise run unprotected
    // from here, where an error ends the process. Throws std::runtime_error with the Lua
    // message (out of memory, the time limit).
    void setGlobal(const char* name, double value);

    // The value on top of the stack as text, popped; empty when the stack is empty.
    std::string lastError();

    // What a script that ran past `time` is told.
    static std::string timeLimitMessage(std::chrono::milliseconds time);

    std::size_t allocatedBytes() const { return allocated; }

private:
    static void* allocate(void* context, void* block, std::size_t oldSize, std::size_t newSize) noexcept;
    static void watchRun(lua_State* state, lua_Debug* debug);
    static void watch(lua_State* state, int interval);
    static int openSandbox(lua_State* state);
    static int rawSetGlobal(lua_State* state);
    static int print(lua_State* state);
    // False once the run is past its time limit.
    bool inTime(lua_State* state);
    // The error on top of the stack, popped, as the text a failed call raises.
    std::string failure(int status);

    Limits limits;
    std::string timeLimitText;
    ScriptOutput output;
    std::size_t allocated = 0;
    std::chrono::steady_clock::time_point deadline;
    bool timedOut = false;
    // Set once the first run started the clock; a shared time keeps its deadline from then on.
    bool clockStarted = false;
    lua_State* luaState = nullptr;
};

}
