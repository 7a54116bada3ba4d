#pragma once

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/EffectInputEvents.h"
#include "editor/project/EffectProjectState.h"

namespace lumeditor::controller {

// Applies the requests of the effect inputs window: adding, removing, renaming an input and
// setting its value. Every edit raises the inputs-changed flag so that the properties are
// re-evaluated in the same frame; only value edits of one input merge.
class EffectInputController final : public EventHandler {
public:
    using Events = EventTypeList<ui::EffectInputAddEvent, ui::EffectInputRemoveEvent, ui::EffectInputNameEvent,
                                 ui::EffectInputSetValueEvent>;

    explicit EffectInputController(const project::EffectProjectState& projectState);
    ~EffectInputController() override;

    void dispatch() override;

    void onEvent(const ui::EffectInputAddEvent& event);
    void onEvent(const ui::EffectInputRemoveEvent& event);
    void onEvent(const ui::EffectInputNameEvent& event);
    void onEvent(const ui::EffectInputSetValueEvent& event);

private:
    const project::EffectProjectState& projectState;
};

}
