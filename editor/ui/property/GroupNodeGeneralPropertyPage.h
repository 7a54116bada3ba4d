#pragma once

#include "editor/ui/property/NodeGeneralPropertySection.h"
#include "editor/ui/property/PropertyPage.h"

namespace lumeditor::ui {

// The general page of a group node and of any node of no other kind: the rows every node has.
class GroupNodeGeneralPropertyPage final : public PropertyPage {
public:
    GroupNodeGeneralPropertyPage(SelectionState& selection, const settings::UserSettings& settings);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;

private:
    NodeGeneralPropertySection section{renderer};
};

}
