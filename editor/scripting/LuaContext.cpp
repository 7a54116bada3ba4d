#include "editor/scripting/LuaContext.h"

#include <lua.hpp>

#include <cstdlib>
#include <stdexcept>

namespace lumeditor::scripting {
namespace {

constexpr int hookInterval = 1000;
// A new thread starts its hook count afresh, so it may run up to one interval uncounted; it is
// charged that interval when it is made. A shorter interval keeps the charge for a coroutine
// that runs a few instructions small.
constexpr int coroutineHookInterval = 100;

LuaContext& contextOf(lua_State* state) {
    void* context = nullptr;
    lua_getallocf(state, &context);
    return *static_cast<LuaContext*>(context);
}

}

LuaContext::LuaContext() : LuaContext(Limits{}) {}

LuaContext::LuaContext(Limits limits) : limits(limits) {
    luaState = lua_newstate(&LuaContext::allocate, this);
    if (luaState == nullptr) {
        throw std::runtime_error("Lua context error");
    }
    // Opened in protected mode: running out of memory here must not end the process.
    lua_pushcfunction(luaState, &LuaContext::openSandbox);
    if (lua_pcall(luaState, 0, 0, 0) != LUA_OK) {
        lua_close(luaState);
        throw std::runtime_error("Lua context error");
    }
}

LuaContext::~LuaContext() {
    lua_close(luaState);
}

int LuaContext::openSandbox(lua_State* state) {
    const luaL_Reg libraries[] = {
        {LUA_GNAME, luaopen_base},     {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8}, {LUA_COLIBNAME, luaopen_coroutine},
    };
    for (const auto& library : libraries) {
        luaL_requiref(state, library.name, library.func, 1);
        lua_pop(state, 1);
    }
    // Every thread a script makes is charged and counted; the originals stay out of its reach.
    lua_getglobal(state, LUA_COLIBNAME);
    for (const char* name : {"create", "wrap"}) {
        lua_getfield(state, -1, name);
        lua_pushcclosure(state, &LuaContext::createCountedCoroutine, 1);
        lua_setfield(state, -2, name);
    }
    lua_pop(state, 1);
    // Reading files, and loading chunks that could be binary, stay out of reach of scripts.
    for (const char* removed : {"dofile", "loadfile", "load"}) {
        lua_pushnil(state);
        lua_setglobal(state, removed);
    }
    return 0;
}

void* LuaContext::allocate(void* context, void* block, std::size_t oldSize, std::size_t newSize) noexcept {
    auto& self = *static_cast<LuaContext*>(context);
    // Without a block, Lua passes the kind of object in `oldSize`, not a size.
    const std::size_t previous = block != nullptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        self.allocated -= previous;
        return nullptr;
    }
    if (newSize > previous && newSize - previous > self.limits.memoryBytes - self.allocated) {
        return nullptr;
    }
    void* resized = std::realloc(block, newSize);
    if (resized != nullptr) {
        self.allocated = self.allocated - previous + newSize;
    }
    return resized;
}

bool LuaContext::charge(lua_State* state, std::uint64_t instructions) {
    if (executed <= limits.instructions) {
        executed += instructions;
        if (executed <= limits.instructions) {
            return true;
        }
        // From now on every instruction raises the error again, so a script that catches it
        // with pcall fails at its next instruction, until the error leaves the script.
        lua_sethook(state, &LuaContext::countInstructions, LUA_MASKCOUNT, 1);
    }
    return false;
}

// Runs every hook interval of the running thread. Raising the error from here unwinds only Lua
// frames (this function holds nothing that needs destroying).
void LuaContext::countInstructions(lua_State* state, lua_Debug* debug) {
    auto& self = contextOf(state);
    if (self.charge(state, static_cast<std::uint64_t>(lua_gethookcount(state)))) {
        return;
    }
    lua_getinfo(state, "Sl", debug);
    lua_pushfstring(state, "%s:%d: script stopped: it ran past the instruction limit of %I", debug->short_src,
                    debug->currentline, static_cast<lua_Integer>(self.limits.instructions));
    lua_error(state);
}

// Stands in for coroutine.create and coroutine.wrap (upvalue 1 is the original). All threads of
// a run share one count, and the new one counts in short intervals from its first instruction.
int LuaContext::createCountedCoroutine(lua_State* state) {
    auto& self = contextOf(state);
    if (!self.charge(state, coroutineHookInterval)) {
        return luaL_error(state, "script stopped: it ran past the instruction limit of %I",
                          static_cast<lua_Integer>(self.limits.instructions));
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    // coroutine.wrap gives a function that holds its thread as its only upvalue.
    if (lua_isfunction(state, -1)) {
        lua_getupvalue(state, -1, 1);
    } else {
        lua_pushvalue(state, -1);
    }
    if (lua_State* thread = lua_tothread(state, -1)) {
        lua_sethook(thread, &LuaContext::countInstructions, LUA_MASKCOUNT, coroutineHookInterval);
    }
    lua_pop(state, 1);
    return 1;
}

void LuaContext::loadAndRunScript(const std::string& script, std::int32_t resultCount) {
    if (resultCount < 0) {
        throw std::runtime_error("Script result count " + std::to_string(resultCount) + " is negative");
    }
    // Lua's own stack limit comes first, so that the count plus the chunk never overflows.
    if (resultCount >= LUAI_MAXSTACK || !lua_checkstack(luaState, resultCount + 1)) {
        throw std::runtime_error("Script result count " + std::to_string(resultCount) +
                                 " does not fit on the Lua stack");
    }
    if (limits.budgetPerRun || !counting) {
        executed = 0;
        lua_sethook(luaState, &LuaContext::countInstructions, LUA_MASKCOUNT, hookInterval);
        counting = true;
    }
    // Text chunks only: a binary chunk is not checked by Lua and can break the interpreter.
    if (luaL_loadbufferx(luaState, script.data(), script.size(), script.c_str(), "t") != LUA_OK) {
        throw std::runtime_error(lastError());
    }
    const int base = lua_gettop(luaState) - 1;
    if (lua_pcall(luaState, 0, resultCount, 0) != LUA_OK) {
        throw std::runtime_error(lastError());
    }
    // A script can catch the error with pcall and return at once (a tail call of pcall runs
    // no further instruction); past the budget it has failed all the same.
    if (executed > limits.instructions) {
        lua_settop(luaState, base);
        throw std::runtime_error("script stopped: it ran past the instruction limit of " +
                                 std::to_string(limits.instructions));
    }
}

std::string LuaContext::lastError() {
    if (lua_gettop(luaState) == 0) {
        return {};
    }
    std::string text;
    const int type = lua_type(luaState, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        std::size_t length = 0;
        const char* characters = lua_tolstring(luaState, -1, &length);
        text.assign(characters, length);
    } else {
        text = std::string("(error object is a ") + lua_typename(luaState, type) + " value)";
    }
    lua_pop(luaState, 1);
    return text;
}

}
