#pragma once

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/NodeEvents.h"
#include "editor/project/EffectProjectState.h"

namespace lumeditor::controller {

// Applies the editing events that concern any node: adding a group node, removing,
// duplicating, re-parenting and renaming a node, and the properties every node has (lifetime,
// triggers, position, rotation, scale).
class NodeController final : public EventHandler {
public:
    using Events = EventTypeList<ui::NodeAddEvent, ui::NodeRemoveEvent, ui::NodeDuplicateEvent, ui::NodeParentEvent,
                                 ui::NodeNameEvent, ui::NodeLifetimeEvent, ui::NodeStartTriggerEvent,
                                 ui::NodeStopTriggerEvent, ui::NodePositionEvent, ui::NodeRotationEvent,
                                 ui::NodeScaleEvent>;

    explicit NodeController(const project::EffectProjectState& projectState);
    ~NodeController() override;

    void dispatch() override;

    void onEvent(const ui::NodeAddEvent& event);
    void onEvent(const ui::NodeRemoveEvent& event);
    void onEvent(const ui::NodeDuplicateEvent& event);
    void onEvent(const ui::NodeParentEvent& event);
    void onEvent(const ui::NodeNameEvent& event);
    void onEvent(const ui::NodeLifetimeEvent& event);
    void onEvent(const ui::NodeStartTriggerEvent& event);
    void onEvent(const ui::NodeStopTriggerEvent& event);
    void onEvent(const ui::NodePositionEvent& event);
    void onEvent(const ui::NodeRotationEvent& event);
    void onEvent(const ui::NodeScaleEvent& event);

private:
    const project::EffectProjectState& projectState;
};

}
