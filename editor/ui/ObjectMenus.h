#pragma once

#include <functional>
#include <memory>

#include "engine/common/Id.h"

namespace emberlume {
class EffectAsset;
}

namespace lumeditor::assets {
template <typename T>
class CachedAssetLoader;
class EffectPresetPathRepository;
}

namespace lumeditor::graphics {
class GraphicsDevice;
}

namespace lumeditor::rendering {
class GraphicsResourceCollection;
}

namespace lumeditor::ui {

// The add and edit entries for scene nodes and particle types that the title bar's Edit menu
// and the tool bar draw at their places. Each bar owns one set; the entries send their own
// events. A bar without a set draws nothing in those places.
class ObjectMenus {
public:
    // Builds a bar's set from what the node add menu needs for its preset previews.
    using Factory = std::function<std::unique_ptr<ObjectMenus>(
        graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
        assets::CachedAssetLoader<emberlume::EffectAsset>& effectLoader)>;

    virtual ~ObjectMenus() = default;

    // Null while no project is open.
    virtual void effectAsset(const emberlume::EffectAsset* asset) = 0;
    virtual void effectPreset2dRepository(const assets::EffectPresetPathRepository* repository) = 0;
    virtual void effectPreset3dRepository(const assets::EffectPresetPathRepository* repository) = 0;
    virtual void emitterPreset2dRepository(const assets::EffectPresetPathRepository* repository) = 0;
    virtual void emitterPreset3dRepository(const assets::EffectPresetPathRepository* repository) = 0;

    // Each draws into the menu (or menu bar) that is open. The ids may be null: nothing
    // selected, so new objects go to the top level.
    virtual void displayNodeAddEntries(emberlume::id_t node) = 0;
    virtual void displayParticleTypeAddEntries(emberlume::id_t particleType) = 0;
    virtual void displayNodeEditEntries(emberlume::id_t node, bool iconsOnly) = 0;
    virtual void displayParticleTypeEditEntries(emberlume::id_t particleType, bool iconsOnly) = 0;
};

}
