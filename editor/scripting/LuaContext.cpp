#include "editor/scripting/LuaContext.h"

#include <lua.hpp>

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "editor/scripting/PatternWork.h"

namespace lumeditor::scripting {
namespace {

constexpr int hookInterval = 1000;
// A new thread starts its hook count afresh, so it may run up to one interval uncounted; it is
// charged that interval when it is made. A shorter interval keeps the charge for a coroutine
// that runs a few instructions small.
constexpr int coroutineHookInterval = 100;

// The most steps of the pattern matcher one call may take: about a second at the most.
constexpr double patternStepLimit = double(1 << 27);
// The least memory one table entry takes: no table holds more entries than the memory bound
// divided by this, so a longer range is mostly entries that are not there.
constexpr std::size_t tableEntryBytes = 16;
constexpr std::size_t guardedCount = 9;

LuaContext& contextOf(lua_State* state) {
    void* context = nullptr;
    lua_getallocf(state, &context);
    return *static_cast<LuaContext*>(context);
}

// The position of the nearest Lua code at `level` or above, in the form luaL_where gives; a
// call can come from a library function (a buffer's __close inside string.rep), whose frame
// names no line of the script.
void pushScriptPosition(lua_State* state, int level) {
    lua_Debug frame;
    while (lua_getstack(state, level, &frame) != 0) {
        lua_getinfo(state, "Sl", &frame);
        if (frame.currentline > 0) {
            lua_pushfstring(state, "%s:%d: ", frame.short_src, frame.currentline);
            return;
        }
        ++level;
    }
    lua_pushliteral(state, "");
}

// The guards read the arguments of the function being called from its frame; each pushes what
// it reads and pops it again.
bool pushArgument(lua_State* state, lua_Debug* debug, int index) {
    return index <= debug->ntransfer && lua_getlocal(state, debug, index) != nullptr;
}

// Argument `index` as text (converted like luaL_checklstring does), pushed; false, with nothing
// pushed, when it is no string or number (the function then fails on it by itself).
bool pushArgumentText(lua_State* state, lua_Debug* debug, int index, std::string_view& text) {
    if (!pushArgument(state, debug, index)) {
        return false;
    }
    if (lua_type(state, -1) != LUA_TSTRING && lua_type(state, -1) != LUA_TNUMBER) {
        lua_pop(state, 1);
        return false;
    }
    std::size_t length = 0;
    const char* characters = lua_tolstring(state, -1, &length);
    text = std::string_view(characters, length);
    return true;
}

bool integerArgument(lua_State* state, lua_Debug* debug, int index, lua_Integer& value) {
    if (!pushArgument(state, debug, index)) {
        return false;
    }
    int isInteger = 0;
    value = lua_tointegerx(state, -1, &isInteger);
    lua_pop(state, 1);
    return isInteger != 0;
}

std::size_t textLength(lua_State* state, lua_Debug* debug, int index) {
    std::string_view text;
    if (!pushArgumentText(state, debug, index, text)) {
        return 0;
    }
    lua_pop(state, 1);
    return text.size();
}

// string.rep loops once per copy even when the copies are empty, so its result's size does not
// bound its work.
bool refuseRepeat(lua_State* state, lua_Debug* debug, std::size_t memoryBytes) {
    lua_Integer count = 0;
    if (!integerArgument(state, debug, 2, count) || count <= 0 || static_cast<lua_Unsigned>(count) <= memoryBytes) {
        return false;
    }
    if (textLength(state, debug, 1) + textLength(state, debug, 3) != 0) {
        return false;
    }
    lua_pushfstring(state, "string.rep: %I copies of an empty string are past the limit of %I", count,
                    static_cast<lua_Integer>(memoryBytes));
    return true;
}

// The pattern functions backtrack in C; their work is estimated from the subject and the
// pattern before they start. `plainFlag` is the index of find's flag that makes the pattern plain
// text, 0 for the others.
bool refusePattern(lua_State* state, lua_Debug* debug, const char* name, PatternSearch search, int plainFlag) {
    std::string_view subject;
    if (!pushArgumentText(state, debug, 1, subject)) {
        return false;
    }
    std::string_view pattern;
    if (!pushArgumentText(state, debug, 2, pattern)) {
        lua_pop(state, 1);
        return false;
    }
    if (plainFlag != 0 && pushArgument(state, debug, plainFlag)) {
        if (lua_toboolean(state, -1) != 0) {
            search = PatternSearch::plain;
        }
        lua_pop(state, 1);
    }
    const double steps = patternWork(subject, pattern, search, patternStepLimit);
    lua_pop(state, 2);
    if (steps <= patternStepLimit) {
        return false;
    }
    lua_pushfstring(state,
                    "string.%s: the pattern could take about %f steps on a subject of %I bytes, past the "
                    "limit of %I",
                    name, static_cast<lua_Number>(steps), static_cast<lua_Integer>(subject.size()),
                    static_cast<lua_Integer>(patternStepLimit));
    return true;
}

// A finalizer runs with every hook off, so nothing could stop one that loops. Lua only
// finalizes an object whose metatable has a __gc field when it is set.
bool refuseFinalizer(lua_State* state, lua_Debug* debug) {
    if (!pushArgument(state, debug, 2)) {
        return false;
    }
    bool finalizer = false;
    if (lua_type(state, -1) == LUA_TTABLE) {
        lua_pushliteral(state, "__gc");
        finalizer = lua_rawget(state, -2) != LUA_TNIL;
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    if (finalizer) {
        lua_pushliteral(state, "setmetatable: finalizers (__gc) are not available to scripts");
    }
    return finalizer;
}

// table.insert and table.remove at a position shift every entry up to the table's length,
// which a __len metamethod can make as large as it likes, with no hook in between.
bool refuseShift(lua_State* state, lua_Debug* debug, const char* name, int positionalArguments) {
    if (debug->ntransfer < positionalArguments || !pushArgument(state, debug, 1)) {
        return false;
    }
    bool lengthMetamethod = false;
    if (lua_getmetatable(state, -1) != 0) {
        lua_pushliteral(state, "__len");
        lengthMetamethod = lua_rawget(state, -2) != LUA_TNIL;
        lua_pop(state, 2);
    }
    lua_pop(state, 1);
    if (lengthMetamethod) {
        lua_pushfstring(state, "table.%s: a position in a table with a __len metamethod is not available to scripts",
                        name);
    }
    return lengthMetamethod;
}

// table.move copies every index of its range, present or not.
bool refuseMove(lua_State* state, lua_Debug* debug, std::size_t memoryBytes) {
    lua_Integer first = 0;
    lua_Integer last = 0;
    if (!integerArgument(state, debug, 2, first) || !integerArgument(state, debug, 3, last) || last < first) {
        return false;
    }
    const lua_Unsigned count = static_cast<lua_Unsigned>(last) - static_cast<lua_Unsigned>(first) + 1;
    const lua_Unsigned limit = memoryBytes / tableEntryBytes;
    if (count <= limit) {
        return false;
    }
    lua_pushfstring(state, "table.move: %I elements are past the limit of %I", static_cast<lua_Integer>(count),
                    static_cast<lua_Integer>(limit));
    return true;
}

}

LuaContext::LuaContext() : LuaContext(Limits{}) {}

LuaContext::LuaContext(Limits limits) : limits(limits) {
    // Filled while the libraries open, inside Lua, where no C++ exception may pass.
    guarded.reserve(guardedCount);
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
    auto& self = contextOf(state);
    self.rememberGuarded(state, LUA_STRLIBNAME, "rep", Guarded::repeat);
    self.rememberGuarded(state, LUA_STRLIBNAME, "find", Guarded::find);
    self.rememberGuarded(state, LUA_STRLIBNAME, "match", Guarded::match);
    self.rememberGuarded(state, LUA_STRLIBNAME, "gmatch", Guarded::gmatch);
    self.rememberGuarded(state, LUA_STRLIBNAME, "gsub", Guarded::gsub);
    self.rememberGuarded(state, LUA_GNAME, "setmetatable", Guarded::setMetatable);
    self.rememberGuarded(state, LUA_TABLIBNAME, "insert", Guarded::tableInsert);
    self.rememberGuarded(state, LUA_TABLIBNAME, "remove", Guarded::tableRemove);
    self.rememberGuarded(state, LUA_TABLIBNAME, "move", Guarded::tableMove);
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

void LuaContext::rememberGuarded(lua_State* state, const char* library, const char* name, Guarded kind) {
    lua_getglobal(state, library);
    lua_getfield(state, -1, name);
    guarded.push_back({lua_tocfunction(state, -1), kind});
    lua_pop(state, 2);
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
        watch(state, 1);
    }
    return false;
}

bool LuaContext::inTime(lua_State* state) {
    if (!timedOut && std::chrono::steady_clock::now() < deadline) {
        return true;
    }
    timedOut = true;
    // As with the budget: every further instruction fails until the error leaves the script.
    watch(state, 1);
    return false;
}

bool LuaContext::refuseCall(lua_State* state, lua_Debug* debug) const {
    lua_getinfo(state, "fr", debug);
    const LibraryFunction called = lua_tocfunction(state, -1);
    lua_pop(state, 1);
    if (called == nullptr) {
        return false;
    }
    for (const GuardedFunction& candidate : guarded) {
        if (candidate.function != called) {
            continue;
        }
        switch (candidate.kind) {
        case Guarded::repeat: return refuseRepeat(state, debug, limits.memoryBytes);
        case Guarded::find: return refusePattern(state, debug, "find", PatternSearch::anchorable, 4);
        case Guarded::match: return refusePattern(state, debug, "match", PatternSearch::anchorable, 0);
        case Guarded::gmatch: return refusePattern(state, debug, "gmatch", PatternSearch::everyPosition, 0);
        case Guarded::gsub: return refusePattern(state, debug, "gsub", PatternSearch::anchorable, 0);
        case Guarded::setMetatable: return refuseFinalizer(state, debug);
        case Guarded::tableInsert: return refuseShift(state, debug, "insert", 3);
        case Guarded::tableRemove: return refuseShift(state, debug, "remove", 2);
        case Guarded::tableMove: return refuseMove(state, debug, limits.memoryBytes);
        }
    }
    return false;
}

void LuaContext::watch(lua_State* state, int interval) {
    lua_sethook(state, &LuaContext::watchRun, LUA_MASKCOUNT | LUA_MASKCALL, interval);
}

// Runs every hook interval of the running thread and at every call of a function. Raising the
// error from here unwinds only Lua frames (this function holds nothing that needs destroying).
// The position is the running Lua code's; for a call, that of its nearest Lua caller.
void LuaContext::watchRun(lua_State* state, lua_Debug* debug) {
    auto& self = contextOf(state);
    const bool counted = debug->event == LUA_HOOKCOUNT;
    if (counted && !self.charge(state, static_cast<std::uint64_t>(lua_gethookcount(state)))) {
        pushScriptPosition(state, 0);
        lua_pushfstring(state, "script stopped: it ran past the instruction limit of %I",
                        static_cast<lua_Integer>(self.limits.instructions));
    } else if (!self.inTime(state)) {
        pushScriptPosition(state, counted ? 0 : 1);
        lua_pushfstring(state, "script stopped: it ran past the time limit of %I ms",
                        static_cast<lua_Integer>(self.limits.time.count()));
    } else if (!counted && self.refuseCall(state, debug)) {
        pushScriptPosition(state, 1);
        lua_insert(state, -2);
    } else {
        return;
    }
    lua_concat(state, 2);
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
        watch(thread, coroutineHookInterval);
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
        timedOut = false;
        deadline = std::chrono::steady_clock::now() + limits.time;
        watch(luaState, hookInterval);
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
    if (timedOut) {
        lua_settop(luaState, base);
        throw std::runtime_error("script stopped: it ran past the time limit of " + std::to_string(limits.time.count()) +
                                 " ms");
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
    if (lua_pcall(luaState, 2, 0, 0) != LUA_OK) {
        throw std::runtime_error(lastError());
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
