/*
 * Draws the general table of whichever node is shown by handing it to the shared section; without
 * a node it returns before the table is begun, so nothing is drawn.
 */
#include "editor/ui/property/GroupNodeGeneralPropertyPage.h"

namespace lumeditor::ui {

GroupNodeGeneralPropertyPage::GroupNodeGeneralPropertyPage(SelectionState& selection,
                                                           const settings::UserSettings& settings)
    : PropertyPage(selection, settings) {}

void GroupNodeGeneralPropertyPage::show(float cellPaddingX, float cellPaddingY, float labelWidth, float) {
    const emberlume::Node* node = shownNode();
    if (node == nullptr) {
        return;
    }
    table("##general", cellPaddingX, cellPaddingY, labelWidth, [&] { section.display(*node); });
}

}
