#pragma once

#include "editor/ui/property/NodeGeneralPropertySection.h"
#include "editor/ui/property/PropertyPage.h"

namespace emberlume {
class LightSource;
}

namespace lumeditor::ui {

// The general page of a light: the rows every node has, then the attenuation of point and spot
// lights and the cone of spot lights.
class LightSourceGeneralPropertyPage final : public PropertyPage {
public:
    LightSourceGeneralPropertyPage(SelectionState& selection, const settings::UserSettings& settings);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;

private:
    void lightRows(const emberlume::LightSource& light);

    NodeGeneralPropertySection section{renderer};
};

}
