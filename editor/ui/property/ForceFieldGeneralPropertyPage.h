#pragma once

#include "editor/ui/property/NodeGeneralPropertySection.h"
#include "editor/ui/property/ParticleTypeExclusionList.h"
#include "editor/ui/property/PropertyPage.h"

namespace emberlume {
class ForceField;
}

namespace lumeditor::ui {

// The general page of a force field: the rows every node has, whether the field acts
// everywhere, and the particle types it ignores.
class ForceFieldGeneralPropertyPage final : public PropertyPage {
public:
    ForceFieldGeneralPropertyPage(SelectionState& selection, const settings::UserSettings& settings);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;

private:
    void fieldRows(const emberlume::ForceField& field);

    NodeGeneralPropertySection section{renderer};
    ParticleTypeExclusionList exclusionList;
};

}
