#pragma once

#include <cstddef>
#include <optional>

#include "editor/ui/property/NodeGeneralPropertySection.h"
#include "editor/ui/property/ParticleTypeExclusionList.h"
#include "editor/ui/property/PropertyPage.h"

namespace emberlume {
class Collider;
class LineCollider;
}

namespace lumeditor::ui {

// The general page of a collider: the node rows, the particle types it ignores, the vertices
// of a line collider and whether particles die on contact. Every edit is one event for the
// collider controller, carrying the whole new set or point list.
class ColliderGeneralPropertyPage final : public PropertyPage {
public:
    ColliderGeneralPropertyPage(SelectionState& selection, const settings::UserSettings& settings);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;

private:
    void vertexRow(const emberlume::LineCollider& collider);

    NodeGeneralPropertySection section{renderer};
    ParticleTypeExclusionList exclusionList;
    // The vertex the vertex menu refers to; kept after the menu closes.
    std::optional<std::size_t> contextVertexIndex;
};

}
