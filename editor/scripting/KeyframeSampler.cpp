/*
 * Runs a Lua script once per requested position, with the position in the global `t`, and gathers
 * its numeric results into one flat list. All runs share one Lua context, and each must leave its
 * results on the stack, where they are read and cleared before the next run. An exception ends the
 * sampling and becomes a failure reply.
 */
#include "editor/scripting/KeyframeSampler.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "editor/scripting/LuaContext.h"

namespace lumeditor::scripting {
namespace {

// The 1-based line of the last "return" of the script, where its results come from; 1 when
// there is none.
std::uint32_t returningLine(const std::string& script) {
    std::uint32_t line = 1;
    std::uint32_t found = 1;
    std::size_t lineStart = 0;
    // Without a further newline `lineEnd` is the script's size, so the next `lineStart` lies past
    // it and the loop ends.
    while (lineStart <= script.size()) {
        const std::size_t lineEnd = std::min(script.find('\n', lineStart), script.size());
        if (std::string_view(script).substr(lineStart, lineEnd - lineStart).find("return") != std::string_view::npos) {
            found = line;
        }
        lineStart = lineEnd + 1;
        ++line;
    }
    return found;
}

// Appends the results on the stack, popped, as the components of one value.
void readResults(lua_State* state, std::uint32_t count, double t, const std::string& script,
                 std::vector<double>& values) {
    for (std::uint32_t index = 0; index < count; ++index) {
        int isNumber = 0;
        // Negative indices count from the top: three results are read at -3, -2 and -1, in the
        // order returned.
        const lua_Number value = lua_tonumberx(state, static_cast<int>(index) - static_cast<int>(count), &isNumber);
        // A result that Lua cannot convert to a number, such as nil, counts as 0.
        const double component = isNumber != 0 ? static_cast<double>(value) : 0.0;
        if (!std::isfinite(component)) {
            lua_settop(state, 0);
            throw std::runtime_error("[string]:" + std::to_string(returningLine(script)) + ": result " +
                                     std::to_string(index + 1) + " at t = " + std::to_string(t) +
                                     " is not a finite number");
        }
        values.push_back(component);
    }
    lua_settop(state, 0);
}

}

ScriptReply sampleKeyframes(const ScriptRequest& request) {
    try {
        LuaContext lua(LuaContext::Limits{request.limits.memoryBytes, request.limits.time, false});
        ScriptReply reply;
        // Component c of position p lands at p * componentCount + c.
        reply.values.reserve(request.positions.size() * request.componentCount);
        for (double t : request.positions) {
            lua.setGlobal("t", t);
            lua.loadAndRunScript(request.script, static_cast<std::int32_t>(request.componentCount));
            readResults(lua.state(), request.componentCount, t, request.script, reply.values);
        }
        return reply;
    } catch (const std::exception& error) {
        return ScriptReply::failure(error.what());
    }
}

}
