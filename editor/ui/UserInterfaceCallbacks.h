#pragma once

#include <memory>
#include <string>

#include "editor/commands/CommandStack.h"
#include "editor/settings/ColorTheme.h"
#include "engine/asset/EffectAsset.h"

namespace emberlume {
class EffectEngine;
}

namespace lumeditor::effectexport {
class ImageFrameList;
}

namespace lumeditor::ui {

// What the controllers ask of the user-interface root: the busy state, handing over the open
// project's asset and engine, refreshing the editor-wide selection, and the state of a
// preview or export. The window code implements it; controllers hold a reference and never
// reach the windows themselves.
class UserInterfaceCallbacks {
public:
    virtual ~UserInterfaceCallbacks() = default;

    // Stops drawing the scene view and shows the text in the busy popup. Counted: the busy
    // state ends with the unlock of the last lock.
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
    // The scene view is not re-rendered while a preview or export runs.
    virtual void enableScene(bool enabled) = 0;
    // The finished preview for the render window to play; null clears it.
    virtual void renderPreview(std::shared_ptr<effectexport::ImageFrameList> frames) = 0;
    // Export progress from 0 to 1, or -1 when nothing runs.
    virtual void renderProgress(double progress) = 0;
};

}
