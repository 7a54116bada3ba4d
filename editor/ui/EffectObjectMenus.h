#pragma once

#include <memory>

#include "editor/ui/NodeAddMenu.h"
#include "editor/ui/NodeEditMenu.h"
#include "editor/ui/ObjectMenus.h"
#include "editor/ui/ParticleTypeAddMenu.h"
#include "editor/ui/ParticleTypeEditMenu.h"

namespace lumeditor::ui {

// The add and edit menus of scene nodes and particle types, as the title bar's Edit menu and
// the tool bar draw them.
class EffectObjectMenus final : public ObjectMenus {
public:
    EffectObjectMenus(graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
                      assets::CachedAssetLoader<emberlume::EffectAsset>& effectLoader);

    // What the bars take to build their own set.
    static Factory factory();

    void effectAsset(const emberlume::EffectAsset* asset) override;
    void effectPreset2dRepository(const assets::EffectPresetPathRepository* repository) override;
    void effectPreset3dRepository(const assets::EffectPresetPathRepository* repository) override;
    void emitterPreset2dRepository(const assets::EffectPresetPathRepository* repository) override;
    void emitterPreset3dRepository(const assets::EffectPresetPathRepository* repository) override;

    void displayNodeAddEntries(emberlume::id_t node) override;
    void displayParticleTypeAddEntries(emberlume::id_t particleType) override;
    void displayNodeEditEntries(emberlume::id_t node, bool iconsOnly) override;
    void displayParticleTypeEditEntries(emberlume::id_t particleType, bool iconsOnly) override;

private:
    NodeAddMenu nodeAddMenu;
    NodeEditMenu nodeEditMenu;
    ParticleTypeAddMenu particleTypeAddMenu;
    ParticleTypeEditMenu particleTypeEditMenu;
};

}
