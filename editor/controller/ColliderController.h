#pragma once

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/ColliderEvents.h"
#include "editor/project/EffectProjectState.h"

namespace lumeditor::controller {

// Applies the editing events of colliders: adding one, changing its kind and its five
// properties. Exclusion-list edits stand alone in the history; the others merge, so a drag
// of a line point is one undo step.
class ColliderController final : public EventHandler {
public:
    using Events = EventTypeList<ui::ColliderAddEvent, ui::ColliderTypeEvent, ui::ColliderExclusionListEvent,
                                 ui::ColliderKillOnContactEvent, ui::ColliderBounceEvent, ui::ColliderFrictionEvent,
                                 ui::ColliderVerticesEvent>;

    explicit ColliderController(const project::EffectProjectState& projectState);
    ~ColliderController() override;

    void dispatch() override;

    void onEvent(const ui::ColliderAddEvent& event);
    void onEvent(const ui::ColliderTypeEvent& event);
    void onEvent(const ui::ColliderExclusionListEvent& event);
    void onEvent(const ui::ColliderKillOnContactEvent& event);
    void onEvent(const ui::ColliderBounceEvent& event);
    void onEvent(const ui::ColliderFrictionEvent& event);
    void onEvent(const ui::ColliderVerticesEvent& event);

private:
    const project::EffectProjectState& projectState;
};

}
