#include "editor/scripting/LuaContext.h"

#include <lua.hpp>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace lumeditor::scripting {
namespace {

// A new coroutine takes over the hook of the thread that makes it, so every thread of a run
// looks at the clock.
constexpr int hookInterval = 1000;

LuaContext& contextOf(lua_State* state) {
    void* context = nullptr;
    lua_getallocf(state, &context);
    return *static_cast<LuaContext*>(context);
}

}

LuaContext::LuaContext() : LuaContext(Limits{}) {}

LuaContext::LuaContext(Limits limits)
    : limits(limits), timeLimitText(timeLimitMessage(limits.time)), output(STDOUT_FILENO, limits.outputBytes) {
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
    // Reading files, and loading chunks that could be binary, stay out of reach of scripts.
    for (const char* removed : {"dofile", "loadfile", "load"}) {
        lua_pushnil(state);
        lua_setglobal(state, removed);
    }
    // The base library's print writes to standard output without bound. Its warn writes
    // nothing: a state made by lua_newstate has no warning function.
    lua_pushcfunction(state, &LuaContext::print);
    lua_setglobal(state, "print");
    return 0;
}

// Lua's own print (each argument as tostring gives it, tabs between, a line end after), through
// the bounded output. Converting an argument can raise an error (a __tostring that fails or
// returns no string), which leaves this function by a long jump: nothing here needs destroying.
int LuaContext::print(lua_State* state) {
    ScriptOutput& target = contextOf(state).output;
    const int count = lua_gettop(state);
    for (int index = 1; index <= count; ++index) {
        std::size_t length = 0;
        const char* text = luaL_tolstring(state, index, &length);
        if (index > 1) {
            target.write("\t");
        }
        target.write(std::string_view(text, length));
        lua_pop(state, 1);
    }
    target.write("\n");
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

bool LuaContext::inTime(lua_State* state) {
    if (!timedOut && std::chrono::steady_clock::now() < deadline) {
        return true;
    }
    timedOut = true;
    // From now on every instruction raises the error again, so a script that catches it with
    // pcall fails at its next instruction, until the error leaves the script.
    watch(state, 1);
    return false;
}

void LuaContext::watch(lua_State* state, int interval) {
    lua_sethook(state, &LuaContext::watchRun, LUA_MASKCOUNT, interval);
}

// Runs every hook interval of the running thread. Raising the error from here unwinds only Lua
// frames (this function holds nothing that needs destroying).
void LuaContext::watchRun(lua_State* state, lua_Debug*) {
    auto& self = contextOf(state);
    if (self.inTime(state)) {
        return;
    }
    luaL_where(state, 0);
    // Pushed from a text kept for it: Lua may leave this function by a long jump, past any
    // destructor of a temporary.
    lua_pushlstring(state, self.timeLimitText.data(), self.timeLimitText.size());
    lua_concat(state, 2);
    lua_error(state);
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
    if (limits.timePerRun || !clockStarted) {
        timedOut = false;
        deadline = std::chrono::steady_clock::now() + limits.time;
        watch(luaState, hookInterval);
        clockStarted = true;
    }
    // Text chunks only: a binary chunk is not checked by Lua and can break the interpreter.
    const int loaded = luaL_loadbufferx(luaState, script.data(), script.size(), script.c_str(), "t");
    if (loaded != LUA_OK) {
        throw std::runtime_error(failure(loaded));
    }
    const int base = lua_gettop(luaState) - 1;
    const int ran = lua_pcall(luaState, 0, resultCount, 0);
    if (ran != LUA_OK) {
        throw std::runtime_error(failure(ran));
    }
    // A script can catch the error with pcall and return at once (a tail call of pcall runs
    // no further instruction); past the limit it has failed all the same.
    if (timedOut) {
        lua_settop(luaState, base);
        throw std::runtime_error(timeLimitText);
    }
}

// Arguments: the name as a light userdata (pushing it needs no memory outside protection) and
// the value.
int LuaContext::rawSetGlobal(lua_State* state) {
    lua_pushglobaltable(state);
    lua_pushstring(state, static_cast<const char*>(lua_touserdata(state, 1)));
    lua_pushvalue(state, 2);
    lua_rawset(state, -3);
    return 0;
}

void LuaContext::setGlobal(const char* name, double value) {
    if (!lua_checkstack(luaState, 3)) {
        throw std::runtime_error("Lua stack overflow setting the global " + std::string(name));
    }
    lua_pushcfunction(luaState, &LuaContext::rawSetGlobal);
    lua_pushlightuserdata(luaState, const_cast<char*>(name));
    lua_pushnumber(luaState, value);
    const int status = lua_pcall(luaState, 2, 0, 0);
    if (status != LUA_OK) {
        throw std::runtime_error(failure(status));
    }
}

// Lua's own text for the memory bound ("not enough memory") does not say that the bound is the
// script's, nor how large it is.
std::string LuaContext::failure(int status) {
    std::string text = lastError();
    if (status == LUA_ERRMEM) {
        text += ": the script ran past its memory limit of " + std::to_string(limits.memoryBytes) + " bytes";
    }
    return text;
}

std::string LuaContext::timeLimitMessage(std::chrono::milliseconds time) {
    return "script stopped: it ran past the time limit of " + std::to_string(time.count()) + " ms";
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
