#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/project/EffectProject.h"
#include "tests/editor/project/ProjectTestSupport.h"

namespace lumeditor::project::test {

// Runs one structural edit as a command and checks it round-trips through the history: one
// more undo entry under the action's name, undo gives back the asset as it was, redo the
// asset as the edit left it. Returns whether the edit was recorded.
inline bool editRoundTrips(EffectProject& project, const std::string& actionKey,
                           const std::function<void(EffectProject&)>& edit) {
    std::string before = json(project.effectAsset());
    auto commands = project.effectCommandStack().undoCommands().size();
    project.modify(actionKey, {}, edit);
    if (project.effectCommandStack().undoCommands().size() != commands + 1) {
        EXPECT_EQ(json(project.effectAsset()), before) << "a refused edit leaves the asset as it was";
        return false;
    }
    EXPECT_EQ(project.effectCommandStack().undoCommands().front().name, actionKey);
    std::string after = json(project.effectAsset());
    project.undo();
    EXPECT_EQ(json(project.effectAsset()), before);
    project.redo();
    EXPECT_EQ(json(project.effectAsset()), after);
    return true;
}

}
