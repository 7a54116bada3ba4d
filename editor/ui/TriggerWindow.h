#pragma once

#include <string>

#include "editor/ui/Window.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/Id.h"
#include "engine/engine/EffectEngine.h"

namespace lumeditor::ui {

// The effect's triggers by id: added, renamed and removed as edits of the effect, and fired
// into the running preview, where each stays fired until the preview restarts. Everything is
// queued for the trigger controller.
class TriggerWindow final : public Window {
public:
    TriggerWindow();

    // Null while no project is open.
    void effectAsset(const emberlume::EffectAsset* asset) { effectAssetPointer = asset; }
    // The preview's engine; without one no trigger can be fired.
    void effectEngine(const emberlume::EffectEngine* engine) { effectEnginePointer = engine; }

protected:
    void displayContent() override;

private:
    void displayTable();
    void displayContextMenu();

    const emberlume::EffectAsset* effectAssetPointer = nullptr;
    const emberlume::EffectEngine* effectEnginePointer = nullptr;
    emberlume::id_t contextTriggerId;
    std::string contextTriggerName;
};

}
