#pragma once

#include <optional>
#include <string>

#include "editor/ui/Menu.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/Id.h"

namespace lumeditor::ui {

// Renames, duplicates and removes a scene node, and converts a force field, collider or light
// source to another type of its kind. A menu left open while its node goes away (an undo, a
// removal elsewhere) offers nothing that would act on it.
class NodeEditMenu final : public Menu {
public:
    void effectAsset(const emberlume::EffectAsset* asset) { effectAssetPointer = asset; }
    // The edited node; set right before each display.
    void node(emberlume::id_t id) { nodeId = id; }
    void enableNameInput(bool enabled) { nameInput = enabled; }
    void enableIconsOnly(bool enabled) { iconsOnly = enabled; }

    void display() override;

private:
    void displayConvertMenu(const emberlume::Node& node, bool is3d);

    const emberlume::EffectAsset* effectAssetPointer = nullptr;
    emberlume::id_t nodeId;
    bool nameInput = false;
    bool iconsOnly = false;
    // The typed name survives the frames of an open popup; it belongs to the node it was
    // filled from and is refilled for another.
    emberlume::id_t nameOwner;
    std::optional<std::string> name;
};

}
