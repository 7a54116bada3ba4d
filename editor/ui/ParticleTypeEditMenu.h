#pragma once

#include <optional>
#include <string>

#include "editor/ui/Menu.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/Id.h"

namespace lumeditor::ui {

// Renames a particle type, shows or hides it, duplicates and removes it. Shown for a type that
// has gone meanwhile, it offers its entries disabled.
class ParticleTypeEditMenu final : public Menu {
public:
    void effectAsset(const emberlume::EffectAsset* asset) { effectAssetPointer = asset; }
    // The edited type; set right before each display.
    void particleType(emberlume::id_t id) { particleTypeId = id; }
    void enableNameInput(bool enabled) { nameInput = enabled; }
    void enableIconsOnly(bool enabled) { iconsOnly = enabled; }

    void display() override;

private:
    const emberlume::EffectAsset* effectAssetPointer = nullptr;
    emberlume::id_t particleTypeId;
    bool nameInput = false;
    bool iconsOnly = false;
    // Kept after Apply: refilled only when the menu is shown for another type.
    emberlume::id_t nameOwner;
    std::optional<std::string> name;
};

}
