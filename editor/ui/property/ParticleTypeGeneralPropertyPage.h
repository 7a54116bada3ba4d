#pragma once

#include "editor/ui/property/PropertyPage.h"

namespace lumeditor::ui {

// The general page of a particle type: lifespan, number of particles and the motion path, with
// the button that draws the path in the 2D scene view and the option that attaches positions
// to the emitter.
class ParticleTypeGeneralPropertyPage final : public PropertyPage {
public:
    ParticleTypeGeneralPropertyPage(SelectionState& selection, const settings::UserSettings& settings);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;
};

}
