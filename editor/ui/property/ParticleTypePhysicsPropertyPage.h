#pragma once

#include "editor/ui/property/PropertyPage.h"

namespace lumeditor::ui {

// The physics page of a particle type: what collisions use, physical size, weight, bounce and
// friction.
class ParticleTypePhysicsPropertyPage final : public PropertyPage {
public:
    ParticleTypePhysicsPropertyPage(SelectionState& selection, const settings::UserSettings& settings);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;
};

}
