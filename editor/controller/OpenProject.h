#pragma once

#include "editor/project/EffectProjectState.h"

namespace lumeditor::controller {

// The project that an editing event applies to, or null while none is open: the user
// interface only posts edits while a project is open, and an edit that arrives without one
// has nothing to change, so handlers drop it.
inline project::EffectProject* openProject(const project::EffectProjectState& state) {
    return state.project.get();
}

}
