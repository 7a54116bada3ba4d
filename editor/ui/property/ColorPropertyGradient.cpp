/*
 * Runs one frame of gradient editing on the caller's colour: palette and keyframes go in, and a
 * changed gradient comes back out.
 */
#include "editor/ui/property/ColorPropertyGradient.h"

#include <imgui.h>

#include "editor/events/EventHandlerQueue.h"
#include "editor/events/PropertySelectionEvents.h"

namespace lumeditor::ui {

bool editColorGradient(ColorGradientEditor& editor, emberlume::AnimatedProperty<glm::dvec4>& color,
                       property::EffectPropertyId id, const SelectionState& selection,
                       std::shared_ptr<assets::Palette> palette, const PaletteRepository* presets) {
    editor.palette(std::move(palette));
    editor.palettePresetRepository(presets);
    editor.reset(color.keyframes());
    editor.size(ImVec2(0.0f, ImGui::GetFrameHeight()));
    editor.display();
    if (!editor.modified()) {
        return false;
    }
    // The keyframes are replaced before the broadcast, because the event is built from this
    // property and would otherwise carry the old gradient.
    color.keyframes(editor.gradient());
    if (selection.selectedProperty() == id) {
        events::EventHandlerQueue<AnimatedPropertyUpdateEvent>::instance().broadcast(
            AnimatedPropertyUpdateEvent{property::AnimatedPropertyVariant(color)});
    }
    return true;
}

}
