#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct lua_State;
struct lua_Debug;

namespace lumeditor::scripting {

// One Lua 5.4 interpreter, owned exclusively. Its owner pushes values, sets globals and reads
// results through `state()` with the Lua interface.
//
// Scripts come from effect files and the user, so the interpreter is a sandbox: only the base
// library (without dofile, loadfile and load), coroutine, math, string, table and utf8 are
// opened, text chunks only; every run stops after an instruction budget, which counts the
// instructions of every coroutine of the run together, and after a time limit, so that the
// editor never waits long on a script; the interpreter's memory is bounded by its allocator.
// The few library functions whose work no hook can interrupt (a loop in C, the pattern
// matcher's backtracking, a finalizer, which runs without hooks) are checked as they are
// called and refused when that work could be unbounded.
class LuaContext {
public:
    struct Limits {
        // Virtual-machine instructions one run may execute (counted in steps of a thousand).
        std::uint64_t instructions = 20'000'000;
        std::size_t memoryBytes = std::size_t{64} << 20;
        // Whether every run gets the whole budget afresh. A caller that runs one script many
        // times for one result (keyframes sampled at a hundred points) shares one budget
        // across the runs instead, so the result as a whole stays bounded.
        bool budgetPerRun = true;
        // Wall-clock time one run may take (all runs together with a shared budget). Checked at
        // every call of a function and every hook interval; a library function called then is
        // bounded on its own, so a run ends soon after.
        std::chrono::milliseconds time{3000};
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
    // which stay on the stack, the first deepest. A compile error, a run-time error, the
    // instruction budget, the time limit, a refused library call or the memory bound raise a std::runtime_error with the Lua message
    // (chunk name and line); the stack is then as before the call.
    void loadAndRunScript(const std::string& script, std::int32_t resultCount);

    // Sets the global `name` to `value` in protected mode and without the metamethods of the
    // globals table: a script can give that table some, which would otherwise run unprotected
    // from here, where an error ends the process. Throws std::runtime_error with the Lua
    // message (out of memory, the time limit).
    void setGlobal(const char* name, double value);

    // The value on top of the stack as text, popped; empty when the stack is empty.
    std::string lastError();

    std::size_t allocatedBytes() const { return allocated; }

private:
    using LibraryFunction = int (*)(lua_State*);
    // The library functions checked as they are called.
    enum class Guarded { repeat, find, match, gmatch, gsub, setMetatable, tableInsert, tableRemove, tableMove };
    struct GuardedFunction {
        LibraryFunction function;
        Guarded kind;
    };

    static void* allocate(void* context, void* block, std::size_t oldSize, std::size_t newSize) noexcept;
    static void watchRun(lua_State* state, lua_Debug* debug);
    static void watch(lua_State* state, int interval);
    static int openSandbox(lua_State* state);
    static int createCountedCoroutine(lua_State* state);
    static int rawSetGlobal(lua_State* state);
    void rememberGuarded(lua_State* state, const char* library, const char* name, Guarded kind);
    // Adds `instructions` to the run's count; false once the count is past the budget.
    bool charge(lua_State* state, std::uint64_t instructions);
    // False once the run is past its time limit.
    bool inTime(lua_State* state);
    // When the function being called is a guarded one whose arguments ask for unbounded work,
    // pushes the reason and returns true.
    bool refuseCall(lua_State* state, lua_Debug* debug) const;

    Limits limits;
    std::size_t allocated = 0;
    std::uint64_t executed = 0;
    std::chrono::steady_clock::time_point deadline;
    bool timedOut = false;
    // Set once the counting hook is installed; a shared budget keeps its count from then on.
    bool counting = false;
    std::vector<GuardedFunction> guarded;
    lua_State* luaState = nullptr;
};

}
