/*
 * Turns trigger requests from the UI into edits of the open project's trigger map, or into a call
 * on the running preview. Construction subscribes the controller to its event types and
 * destruction ends that, while dispatch passes on to the event list. The add, remove and rename
 * handlers do nothing without an open project and make their changes inside the callback they give
 * to modifyTriggers.
 */
#include "editor/controller/TriggerController.h"

#include "editor/controller/NamedTableEdits.h"
#include "editor/controller/OpenProject.h"

namespace lumeditor::controller {

using emberlume::Effect;

namespace {
constexpr const char* triggerKind = "trigger";
}

TriggerController::TriggerController(const project::EffectProjectState& projectState) : projectState(projectState) {
    Events::subscribe(this);
}

TriggerController::~TriggerController() { Events::unsubscribe(this); }

void TriggerController::dispatch() { Events::dispatch(); }

void TriggerController::onEvent(const ui::TriggerAddEvent&) {
    if (project::EffectProject* project = openProject(projectState)) {
        project->modifyTriggers("action_add", {}, [&](Effect::TriggerMap& triggers) {
            // Both the name and the id are worked out on the map given to the callback, before the
            // new entry is in it.
            std::string name = firstFreeName(triggers, "Trigger");
            triggers[firstFreeId(triggers)] = emberlume::Trigger(name);
        });
    }
}

// The nodes that start or stop on the trigger lose that reference in the same command, so
// undo brings trigger and references back together.
void TriggerController::onEvent(const ui::TriggerRemoveEvent& event) {
    project::EffectProject* project = openProject(projectState);
    if (project == nullptr) {
        return;
    }
    project->modifyTriggers("action_remove", {}, [&](Effect::TriggerMap& triggers) {
        existingEntry(triggers, event.triggerId, triggerKind);
        triggers.erase(event.triggerId);
        for (auto& node : project->effectAsset().effect().sceneGraph().nodes()) {
            // A default-made id means no trigger. Start and stop are tested apart because one node
            // may use the same trigger for both.
            if (node->startTrigger() == event.triggerId) {
                node->startTrigger(emberlume::id_t());
            }
            if (node->stopTrigger() == event.triggerId) {
                node->stopTrigger(emberlume::id_t());
            }
        }
    });
}

void TriggerController::onEvent(const ui::TriggerNameEvent& event) {
    if (project::EffectProject* project = openProject(projectState)) {
        project->modifyTriggers("action_rename", {}, [&](Effect::TriggerMap& triggers) {
            existingEntry(triggers, event.triggerId, triggerKind).name(event.name);
        });
    }
}

// Fires the trigger in the preview only: nothing is recorded and the project stays unmodified.
void TriggerController::onEvent(const ui::TriggerActivateEvent& event) {
    if (projectState.runtime) {
        projectState.runtime->activateTrigger(event.triggerId);
    }
}

}
