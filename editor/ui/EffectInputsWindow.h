#pragma once

#include <string>

#include "editor/ui/Window.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/Id.h"
#include "engine/common/VariantValue.h"

namespace lumeditor::ui {

// The effect's named inputs in name order, each with an editor for its value by type; inputs
// are added by type, renamed and removed. Every change is queued for the effect input
// controller, which applies it as an undoable edit.
class EffectInputsWindow final : public Window {
public:
    // Integer inputs are stored in 64 bits but edited within the 32-bit range.
    static constexpr std::int64_t integerLimit = 2147483647;
    static constexpr double numberLimit = 3.4028234663852886e38;

    EffectInputsWindow();

    // Null while no project is open.
    void effectAsset(const emberlume::EffectAsset* asset) { effectAssetPointer = asset; }

    // The edited value when the widget changed it this frame: the input's own type, never a
    // value that is not finite.
    static bool editValue(const emberlume::VariantValue& value, emberlume::VariantValue& edited);

protected:
    void displayContent() override;

private:
    bool displayTable();
    void displayAddMenu();
    void displayContextMenu();

    const emberlume::EffectAsset* effectAssetPointer = nullptr;
    emberlume::id_t contextInputId;
    std::string contextInputName;
};

}
