/*
 * Bundles four menus behind one interface, so a bar can draw add and edit entries without knowing
 * the menu classes. Assets and preset repositories are handed on to the menus that use them. Each
 * display call first sets the target object on its menu and then draws it.
 */
#include "editor/ui/EffectObjectMenus.h"

namespace lumeditor::ui {

EffectObjectMenus::EffectObjectMenus(graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
                                     assets::CachedAssetLoader<emberlume::EffectAsset>& effectLoader)
    : nodeAddMenu(device, resources, effectLoader) {}

// The lambda captures nothing: device, resources and loader arrive when the factory is called, so
// one factory can build several independent sets.
ObjectMenus::Factory EffectObjectMenus::factory() {
    return [](graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
              assets::CachedAssetLoader<emberlume::EffectAsset>& effectLoader) -> std::unique_ptr<ObjectMenus> {
        return std::make_unique<EffectObjectMenus>(device, resources, effectLoader);
    };
}

// All four menus get the same pointer together, so none goes on working with a previous asset.
void EffectObjectMenus::effectAsset(const emberlume::EffectAsset* asset) {
    nodeAddMenu.effectAsset(asset);
    nodeEditMenu.effectAsset(asset);
    particleTypeAddMenu.effectAsset(asset);
    particleTypeEditMenu.effectAsset(asset);
}

// Presets are offered when adding nodes, so this and the other three repository setters reach that
// one menu.
void EffectObjectMenus::effectPreset2dRepository(const assets::EffectPresetPathRepository* repository) {
    nodeAddMenu.effectPreset2dRepository(repository);
}

void EffectObjectMenus::effectPreset3dRepository(const assets::EffectPresetPathRepository* repository) {
    nodeAddMenu.effectPreset3dRepository(repository);
}

void EffectObjectMenus::emitterPreset2dRepository(const assets::EffectPresetPathRepository* repository) {
    nodeAddMenu.emitterPreset2dRepository(repository);
}

void EffectObjectMenus::emitterPreset3dRepository(const assets::EffectPresetPathRepository* repository) {
    nodeAddMenu.emitterPreset3dRepository(repository);
}

void EffectObjectMenus::displayNodeAddEntries(emberlume::id_t node) {
    // The menu's display takes no argument, so the node must be set before it; otherwise the
    // entries would act on the node of the previous call.
    nodeAddMenu.node(node);
    nodeAddMenu.display();
}

void EffectObjectMenus::displayParticleTypeAddEntries(emberlume::id_t particleType) {
    particleTypeAddMenu.particleType(particleType);
    particleTypeAddMenu.display();
}

void EffectObjectMenus::displayNodeEditEntries(emberlume::id_t node, bool iconsOnly) {
    nodeEditMenu.node(node);
    nodeEditMenu.enableIconsOnly(iconsOnly);
    nodeEditMenu.display();
}

void EffectObjectMenus::displayParticleTypeEditEntries(emberlume::id_t particleType, bool iconsOnly) {
    particleTypeEditMenu.particleType(particleType);
    // Set on every call, so the mode of an earlier call does not carry over.
    particleTypeEditMenu.enableIconsOnly(iconsOnly);
    particleTypeEditMenu.display();
}

}
