#pragma once

#include <memory>

#include "editor/project/EffectProject.h"
#include "editor/project/SceneRuntime.h"

namespace lumeditor::project {

// The open project and its live preview, replaced together. The runtime reads the project's
// asset, so it is declared after the project and therefore destroyed before it.
struct EffectProjectState {
    std::unique_ptr<EffectProject> project;
    std::unique_ptr<SceneRuntime> runtime;
};

}
