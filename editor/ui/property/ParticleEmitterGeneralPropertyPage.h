#pragma once

#include "editor/ui/property/NodeGeneralPropertySection.h"
#include "editor/ui/property/PropertyPage.h"
#include "engine/common/Id.h"

namespace emberlume {
class ParticleEmitter;
}

namespace lumeditor::ui {

// The general page of a particle emitter: the node rows, then whether it emits by itself, the
// particle types it emits, its shape (with a button that clears a drawn path), the
// distribution with the grid settings, the emission mode, the direction with its mode and the
// spread. Every edit is one event for the emitter controller; the values a row sends besides
// its own are the ones stored when the frame began.
class ParticleEmitterGeneralPropertyPage final : public PropertyPage {
public:
    ParticleEmitterGeneralPropertyPage(SelectionState& selection, const settings::UserSettings& settings);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;

private:
    void particleTypeRow(const emberlume::ParticleEmitter& emitter);
    // Returns the emitter to draw the later rows with: the clear-path button applies its edit
    // at once, which may replace every node of the effect.
    const emberlume::ParticleEmitter* shapeRow(const emberlume::ParticleEmitter& emitter);
    void distributionRow(const emberlume::ParticleEmitter& emitter, float widthUnit);
    void emissionRow(const emberlume::ParticleEmitter& emitter);
    void directionRows(const emberlume::ParticleEmitter& emitter, float widthUnit);

    NodeGeneralPropertySection section{renderer};
    emberlume::id_t contextParticleTypeId;
};

}
