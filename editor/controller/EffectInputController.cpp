/*
 * Applies the requests of the inputs window to the open project's input map; without an open
 * project they do nothing. Each handler passes a lambda that receives the map and changes it.
 * Adding uses modifyEffectInputs, since there is no id yet, while the other three name the input
 * they touch through modifyEffectInput.
 */
#include "editor/controller/EffectInputController.h"

#include "editor/controller/FiniteNumbers.h"
#include "editor/controller/NamedTableEdits.h"
#include "editor/controller/OpenProject.h"

namespace lumeditor::controller {

using emberlume::Effect;
using project::CommandFlag;

namespace {
constexpr const char* inputKind = "input";
}

EffectInputController::EffectInputController(const project::EffectProjectState& projectState)
    : projectState(projectState) {
    Events::subscribe(this);
}

EffectInputController::~EffectInputController() { Events::unsubscribe(this); }

void EffectInputController::dispatch() { Events::dispatch(); }

void EffectInputController::onEvent(const ui::EffectInputAddEvent& event) {
    if (project::EffectProject* project = openProject(projectState)) {
        project->modifyEffectInputs("action_add", +CommandFlag::propertyUpdate, [&](Effect::InputMap& inputs) {
            // Name and id are both chosen inside the edit, from the very map that receives the new
            // input.
            std::string name = firstFreeName(inputs, "Input");
            // The id must be unused: operator[] with a taken one would overwrite that input.
            inputs[firstFreeId(inputs)] = emberlume::EffectInput(name, emberlume::VariantValue(event.valueType));
        });
    }
}

void EffectInputController::onEvent(const ui::EffectInputRemoveEvent& event) {
    if (project::EffectProject* project = openProject(projectState)) {
        project->modifyEffectInput("action_remove", event.inputId, +CommandFlag::propertyUpdate,
                                   [&](Effect::InputMap& inputs) {
                                       // Called for its check of the id, as the result is not
                                       // used; erase alone would silently accept an id that is not
                                       // in the map.
                                       existingEntry(inputs, event.inputId, inputKind);
                                       inputs.erase(event.inputId);
                                   });
    }
}

void EffectInputController::onEvent(const ui::EffectInputNameEvent& event) {
    if (project::EffectProject* project = openProject(projectState)) {
        project->modifyEffectInput(
            "action_rename", event.inputId, +CommandFlag::propertyUpdate,
            [&](Effect::InputMap& inputs) { existingEntry(inputs, event.inputId, inputKind).name(event.name); });
    }
}

// The command name carries the input id: dragging one input's value is one undo step, while
// edits of two inputs stay two.
void EffectInputController::onEvent(const ui::EffectInputSetValueEvent& event) {
    if (project::EffectProject* project = openProject(projectState)) {
        project->modifyEffectInput(
            "action_set", event.inputId, CommandFlag::propertyUpdate | CommandFlag::merge,
            [&](Effect::InputMap& inputs) {
                // Checked before the entry is touched, so a value that fails leaves the old one in
                // place.
                requireFinite("Input value", event.value);
                existingEntry(inputs, event.inputId, inputKind).value(event.value);
            });
    }
}

}
