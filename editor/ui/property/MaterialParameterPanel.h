#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "editor/ui/Panel.h"
#include "editor/ui/files/ImageImportDialog.h"
#include "editor/ui/property/ColorGradientEditor.h"
#include "editor/ui/property/ColorPickerPopup.h"
#include "engine/asset/EffectAsset.h"
#include "engine/common/Id.h"
#include "engine/effect/MaterialInstance.h"

namespace lumeditor::rendering {
class GraphicsResourceCollection;
}

namespace lumeditor::ui {

// The values of one particle type's material parameters, one input per parameter in id order.
// The panel edits a map of its own and never changes the project: its owner sends the whole
// map whenever modified() is set. Only a new image for an image parameter is requested by the
// panel itself, as a resource load.
//
// The panel keeps the particle type's id and the material's id, never references into the
// effect: an undo replaces the effect's objects, so both are looked up in every frame. When the
// type is gone or uses another material, the panel draws nothing and materialGone() tells the
// owner to close it. A change of the stored values (an undo of an edit) is taken over.
class MaterialParameterPanel : public Panel {
public:
    using ParameterValues = emberlume::MaterialInstance::ParameterValues;

    explicit MaterialParameterPanel(FilePreviewCache& previewCache);

    // Starts editing the material the particle type uses now, from its stored values. The
    // asset and the graphics resources (thumbnails of images, may be null) are borrowed.
    void reset(const emberlume::EffectAsset* asset, emberlume::id_t particleTypeId,
               const rendering::GraphicsResourceCollection* graphics);

    ParameterValues& materialParameters() { return values; }
    const ParameterValues& materialParameters() const { return values; }
    // Set by the artist's edits in the last display, and in the display that filled in the
    // defaults of values the instance lacked, so the owner stores the completed map at once
    // (the controller takes a map that only adds values without an undo step).
    bool modified() const { return wasModified; }
    bool materialGone() const { return gone; }
    emberlume::id_t particleTypeId() const { return typeId; }

    void palette(std::shared_ptr<assets::Palette> shared);
    void palettePresetRepository(const PaletteRepository* repository);

    // "MainTexture" becomes "Main Texture": a blank before every ASCII capital but the first byte.
    static std::string beautify(const std::string& name);

    const ImageImportDialog& imageDialog() const { return imageImportDialog; }
    ImageImportDialog& imageDialog() { return imageImportDialog; }
    const ColorPickerPopup& colorPicker() const { return colorPopup; }
    emberlume::id_t editedParameter() const { return editedParameterId; }

protected:
    void displayContent() override;

private:
    using Definitions = std::map<emberlume::id_t, emberlume::VariantParameter>;

    // The definitions of the material the particle type uses, or false when there is nothing
    // to show (sets `gone` when the type or its material went away).
    bool resolveDefinitions(const emberlume::MaterialInstance*& instance, Definitions& definitions);
    void followStoredValues(const emberlume::MaterialInstance& instance);
    bool displayRow(emberlume::id_t id, const emberlume::VariantParameter& definition,
                    emberlume::VariantParameter::Value& value, float rowWidth);
    void displayColor(emberlume::id_t id, const emberlume::VariantParameter& definition,
                      const emberlume::VariantParameter::Value& value, float rowWidth);
    void displayImage(emberlume::id_t id, const emberlume::VariantParameter::Value& value);
    void displayImageImport();
    void displayColorPicker();
    ColorGradientEditor& gradientEditor(emberlume::id_t id);

    ParameterValues values;
    ParameterValues storedValues;
    const emberlume::EffectAsset* effectAsset = nullptr;
    const rendering::GraphicsResourceCollection* graphicsResources = nullptr;
    emberlume::id_t typeId;
    std::string materialId;
    bool builtInMaterial = true;
    bool wasModified = false;
    bool gone = false;
    // One editor per gradient parameter: the dragged and the edited mark, and the colour its
    // picker applies, belong to that gradient alone.
    std::map<emberlume::id_t, std::unique_ptr<ColorGradientEditor>> gradientEditors;
    FilePreviewCache& previews;
    std::shared_ptr<assets::Palette> sharedPalette;
    const PaletteRepository* palettePresets = nullptr;
    ImageImportDialog imageImportDialog;
    ColorPickerPopup colorPopup;
    emberlume::id_t editedParameterId;
    // An image file asked for whose load has not been seen yet: the parameter takes the image
    // only once the load has added it, so that a file that fails to load changes nothing.
    struct PendingImage {
        emberlume::id_t parameterId;
        std::string resourceId;
    };
    std::optional<PendingImage> pendingImage;
};

}
