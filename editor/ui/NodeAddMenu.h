#pragma once

#include <filesystem>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/assets/EffectPresetPathRepository.h"
#include "editor/ui/EffectPreviewTooltip.h"
#include "editor/ui/Menu.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/Id.h"

namespace lumeditor::ui {

// Adds objects to the scene: effect presets merged into the open project, emitters (empty or
// from presets, as emitters or sub-emitters), group nodes, force fields, colliders and, in 3D,
// light sources. New objects go under the menu's node when it exists, else under the first
// root node. Only the presets of the effect's own dimension are offered.
class NodeAddMenu final : public Menu {
public:
    NodeAddMenu(graphics::GraphicsDevice& device, rendering::GraphicsResourceCollection& resources,
                assets::CachedAssetLoader<emberlume::EffectAsset>& loader);

    void effectAsset(const emberlume::EffectAsset* asset) { effectAssetPointer = asset; }
    void effectPreset2dRepository(const assets::EffectPresetPathRepository* repository) { effectPresets2d = repository; }
    void effectPreset3dRepository(const assets::EffectPresetPathRepository* repository) { effectPresets3d = repository; }
    void emitterPreset2dRepository(const assets::EffectPresetPathRepository* repository) { emitterPresets2d = repository; }
    void emitterPreset3dRepository(const assets::EffectPresetPathRepository* repository) { emitterPresets3d = repository; }
    // The node under which objects are added; set right before each display.
    void node(emberlume::id_t id) { nodeId = id; }

    void display() override;
    void displayParticleEmitterAddMenu(emberlume::id_t parentId, const assets::EffectPresetPathRepository& repository,
                                       bool subEmitter);

private:
    // The presets of the repository, categories first and then the folder's own presets after a
    // separator; true when one was chosen, whose path the argument receives.
    bool displayPresets(const assets::EffectPresetPathRepository& repository, std::filesystem::path& chosen);
    bool displayPresetItems(const std::vector<std::filesystem::path>& paths, std::filesystem::path& chosen);

    const emberlume::EffectAsset* effectAssetPointer = nullptr;
    const assets::EffectPresetPathRepository* effectPresets2d = nullptr;
    const assets::EffectPresetPathRepository* effectPresets3d = nullptr;
    const assets::EffectPresetPathRepository* emitterPresets2d = nullptr;
    const assets::EffectPresetPathRepository* emitterPresets3d = nullptr;
    emberlume::id_t nodeId;
    EffectPreviewTooltip tooltip;
};

}
