/*
 * Edits the open project's list of image effects in answer to events. Each handler does nothing
 * without an open project; otherwise it passes modifyImageEffectSettings a lambda that checks the
 * request and then changes the list. Positions go through effectAt, and a refusal leaves the
 * lambda as an exception. The order of the list matters to callers: adding appends, while removing
 * and moving change which effect a position means.
 */
#include "editor/controller/ImageEffectController.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "editor/controller/FiniteNumbers.h"
#include "editor/controller/OpenProject.h"

namespace lumeditor::controller {

using emberlume::ImageEffect;
using emberlume::ImageEffectSettings;
using project::CommandFlag;

namespace {

// Checked before the list is touched, so a bad position leaves it as it was.
ImageEffect& effectAt(ImageEffectSettings& settings, std::uint32_t index) {
    // Valid positions run from 0 to size - 1: with three effects 2 passes and 3 throws, and an
    // empty list refuses every index. The returned reference should not be kept once an effect is
    // added or removed.
    if (index >= settings.effects.size()) {
        throw std::out_of_range("Image effect position " + std::to_string(index) + " is outside the list of " +
                                std::to_string(settings.effects.size()) + " image effects");
    }
    return settings.effects[index];
}

}

ImageEffectController::ImageEffectController(const project::EffectProjectState& projectState)
    : projectState(projectState) {
    // The project state is held by reference and must outlive the controller.
    Events::subscribe(this);
}

ImageEffectController::~ImageEffectController() { Events::unsubscribe(this); }

void ImageEffectController::dispatch() { Events::dispatch(); }

void ImageEffectController::onEvent(const ui::ImageEffectAddEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyImageEffectSettings("action_add", +CommandFlag::rendererUpdate,
                                           [&](ImageEffectSettings& settings) {
                                               const auto* type = ImageEffectSettings::effectCollection.effectType(
                                                   event.imageEffectType);
                                               // An unknown type is refused before the append,
                                               // which dereferences the pointer.
                                               if (type == nullptr) {
                                                   throw std::invalid_argument("Image effect type not found");
                                               }
                                               settings.effects.emplace_back(*type);
                                           });
    }
}

void ImageEffectController::onEvent(const ui::ImageEffectRemoveEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyImageEffectSettings("action_remove", +CommandFlag::rendererUpdate,
                                           [&](ImageEffectSettings& settings) {
                                               // Called only for its range check, since erasing
                                               // past the end would be undefined behaviour. Later
                                               // effects close the gap, so removing position 1 of
                                               // three turns position 2 into 1.
                                               effectAt(settings, event.index);
                                               settings.effects.erase(settings.effects.begin() + event.index);
                                           });
    }
}

void ImageEffectController::onEvent(const ui::ImageEffectMoveEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyImageEffectSettings("action_sort", +CommandFlag::rendererUpdate,
                                           [&](ImageEffectSettings& settings) {
                                               // Both positions are checked before anything moves.
                                               // The two effects trade places and those between
                                               // stay: moving 0 to 3 in A, B, C, D gives D, B, C,
                                               // A. Equal positions skip the swap.
                                               ImageEffect& first = effectAt(settings, event.index);
                                               ImageEffect& second = effectAt(settings, event.otherIndex);
                                               if (&first != &second) {
                                                   std::swap(first, second);
                                               }
                                           });
    }
}

void ImageEffectController::onEvent(const ui::ImageEffectParameterEvent& event) {
    if (auto* project = openProject(projectState)) {
        project->modifyImageEffectSettings(
            "action_configure", CommandFlag::merge | CommandFlag::rendererUpdate,
            [&](ImageEffectSettings& settings) {
                requireFinite("Image effect parameters", event.parameters);
                // The effect file refuses longer lists on reading, which would lock the user
                // out of the saved effect.
                if (event.parameters.size() > ImageEffect::maxStoredParameterCount) {
                    throw std::length_error("Image effect parameter count " + std::to_string(event.parameters.size()) +
                                            " exceeds the maximum of " +
                                            std::to_string(ImageEffect::maxStoredParameterCount));
                }
                // Replaces the whole parameter list, and only after the numbers, the count and the
                // position have passed.
                effectAt(settings, event.index).parameters() = event.parameters;
            });
    }
}

void ImageEffectController::onEvent(const ui::ImageEffectVisibilityEvent& event) {
    if (auto* project = openProject(projectState)) {
        // A hidden effect stays in the list, so the positions of the others do not change.
        project->modifyImageEffectSettings(
            "action_changevisibility", CommandFlag::merge | CommandFlag::rendererUpdate,
            [&](ImageEffectSettings& settings) { effectAt(settings, event.index).visible(event.visible); });
    }
}

}
