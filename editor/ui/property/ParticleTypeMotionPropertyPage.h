#pragma once

#include "editor/ui/property/PropertyPage.h"

namespace lumeditor::ui {

// The motion page of a particle type: velocities, accelerations, alignment and rotation. The
// alignment modes offered depend on the renderer; changing the rotation mode deselects the
// property, whose name and meaning change with it.
class ParticleTypeMotionPropertyPage final : public PropertyPage {
public:
    ParticleTypeMotionPropertyPage(SelectionState& selection, const settings::UserSettings& settings);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;
};

}
