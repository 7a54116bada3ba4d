#pragma once

#include <string>

#include "editor/commands/CommandStack.h"
#include "editor/settings/ColorTheme.h"
#include "engine/asset/EffectAsset.h"

namespace emberlume {
class EffectEngine;
}

namespace lumeditor::ui {

// What the controllers ask of the user-interface root: the busy state, handing over the open
// project's asset and engine, and refreshing the editor-wide selection. The window code
// implements it; controllers hold a reference and never reach the windows themselves.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Stops drawing the scene view and shows the text in the busy popup. Not counted: one
    // unlock ends any number of locks.
    virtual void lock(const std::string& text) = 0;
    virtual void unlock() = 0;
    // Hands the asset and its history to every window, then selects the first node of the
    // scene, or nothing when the scene is empty.
    virtual void effectAsset(const emberlume::EffectAsset* asset,
                             const commands::CommandStack<emberlume::EffectAsset>* history) = 0;
    virtual void effectEngine(const emberlume::EffectEngine* engine) = 0;
    // Checks the selection against the current effect and refreshes the property window.
    virtual void refreshProperty() = 0;
    virtual void deselectProperty() = 0;
    virtual void changeTheme(settings::ColorTheme theme) = 0;
    virtual void changeScale(int scale) = 0;
    virtual void refreshLocalization() = 0;
};

}
