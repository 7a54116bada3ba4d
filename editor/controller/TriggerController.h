#pragma once

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/TriggerEvents.h"
#include "editor/project/EffectProjectState.h"

namespace lumeditor::controller {

// Applies the requests of the triggers window (adding, removing and renaming a trigger, each
// one undoable command that never merges) and fires triggers in the running preview, which
// is no edit at all.
class TriggerController final : public EventHandler {
public:
    using Events =
        EventTypeList<ui::TriggerAddEvent, ui::TriggerRemoveEvent, ui::TriggerNameEvent, ui::TriggerActivateEvent>;

    explicit TriggerController(const project::EffectProjectState& projectState);
    ~TriggerController() override;

    void dispatch() override;

    void onEvent(const ui::TriggerAddEvent& event);
    void onEvent(const ui::TriggerRemoveEvent& event);
    void onEvent(const ui::TriggerNameEvent& event);
    void onEvent(const ui::TriggerActivateEvent& event);

private:
    const project::EffectProjectState& projectState;
};

}
