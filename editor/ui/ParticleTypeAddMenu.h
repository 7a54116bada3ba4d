#pragma once

#include "editor/ui/Menu.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/Id.h"

namespace lumeditor::ui {

// Adds a sprite, trail or (in 3D) mesh particle type under the menu's parent type, or at the
// top level for the null id.
class ParticleTypeAddMenu final : public Menu {
public:
    void effectAsset(const emberlume::EffectAsset* asset) { effectAssetPointer = asset; }
    void particleType(emberlume::id_t parentId) { parentTypeId = parentId; }

    void display() override;

private:
    const emberlume::EffectAsset* effectAssetPointer = nullptr;
    emberlume::id_t parentTypeId;
};

}
