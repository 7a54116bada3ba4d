#pragma once

#include "editor/scripting/ScriptMessages.h"

namespace lumeditor::scripting {

// One Apply of a keyframe script: a fresh sandboxed Lua state whose globals live across the
// samples; for each position the global `t` is set, the script is run for the request's count
// of results (missing ones nil, extra ones dropped), and each result is converted as Lua
// converts a value to a number, 0 for anything else. The first error ends the Apply: Lua's
// message, the time limit shared by all samples, the memory limit, or a result that is not a
// finite number (a NaN or infinity would make the effect file unreadable).
ScriptReply sampleKeyframes(const ScriptRequest& request);

}
