#pragma once

#include <memory>

#include <glm/vec4.hpp>

#include "editor/property/EffectPropertyId.h"
#include "editor/ui/SelectionState.h"
#include "editor/ui/property/ColorGradientEditor.h"
#include "engine/computegraph/AnimatedProperty.h"

namespace lumeditor::ui {

// The colour over a life (of a light, of a particle) edited as a gradient, one frame high and
// as wide as the item width: the editor is reset from the copy every frame, so an edit shows
// once its event was applied. On a change the copy takes the gradient as its keyframes, and
// when the colour is the selected property the curve and graph editors get it at once. The
// caller queues its object's colour event with the copy when this returns true.
bool editColorGradient(ColorGradientEditor& editor, emberlume::AnimatedProperty<glm::dvec4>& color,
                       property::EffectPropertyId id, const SelectionState& selection,
                       std::shared_ptr<assets::Palette> palette, const PaletteRepository* presets);

}
