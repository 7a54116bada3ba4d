#pragma once

#include "editor/ui/property/PropertyPage.h"

namespace lumeditor::ui {

// The physics page of a collider: bounce and friction.
class ColliderPhysicsPropertyPage final : public PropertyPage {
public:
    ColliderPhysicsPropertyPage(SelectionState& selection, const settings::UserSettings& settings);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;
};

}
