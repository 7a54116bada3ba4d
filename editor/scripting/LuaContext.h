#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct lua_State;
struct lua_Debug;

namespace lumeditor::scripting {

// One Lua 5.4 interpreter, owned exclusively. Its owner pushes values, sets globals and reads
// results through `state()` with the Lua interface.
//
// Scripts come from effect files and the user, so the interpreter is a sandbox: only the base
// library (without dofile, loadfile and load), coroutine, math, string, table and utf8 are
// opened, text chunks only; every run stops after an instruction budget, which counts the
// instructions of every coroutine of the run together, and the interpreter's memory is bounded
// by its allocator.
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
    // instruction budget or the memory bound raise a std::runtime_error with the Lua message
    // (chunk name and line); the stack is then as before the call.
    void loadAndRunScript(const std::string& script, std::int32_t resultCount);

    // The value on top of the stack as text, popped; empty when the stack is empty.
    std::string lastError();

    std::size_t allocatedBytes() const { return allocated; }

private:
    static void* allocate(void* context, void* block, std::size_t oldSize, std::size_t newSize) noexcept;
    static void countInstructions(lua_State* state, lua_Debug* debug);
    static int openSandbox(lua_State* state);
    static int createCountedCoroutine(lua_State* state);
    // Adds `instructions` to the run's count; false once the count is past the budget.
    bool charge(lua_State* state, std::uint64_t instructions);

    Limits limits;
    std::size_t allocated = 0;
    std::uint64_t executed = 0;
    // Set once the counting hook is installed; a shared budget keeps its count from then on.
    bool counting = false;
    lua_State* luaState = nullptr;
};

}
