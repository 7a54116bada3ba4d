/*
 * Supplies the image parts of the shared import dialog: the sRGB option row, and a load event
 * whose resource id is hashed from the path together with that option, so the option takes part in
 * the resource's identity.
 */
#include "editor/ui/files/ImageImportDialog.h"

#include <imgui.h>

#include "editor/assets/ImageImport.h"
#include "editor/project/ResourceHash.h"
#include "editor/ui/Icons.h"

namespace lumeditor::ui {

ImageImportDialog::ImageImportDialog(FilePreviewCache& previewCache)
    : ImportDialog(previewCache, Settings{"label_image", icons::image, "sprites/", "label_image",
                                     sortedExtensions(assets::supportedImageImportTypes), "##image_import_properties", 12.0f}) {}

ImageResourceLoadEvent ImageImportDialog::loadEvent() const {
    const std::filesystem::path& path = filepath();
    return ImageResourceLoadEvent{resourceId(path, assets::ResourceHash(path, srgbColors)()), path, srgbColors};
}

void ImageImportDialog::displayOptions() {
    optionLabel("label_srgb");
    ImGui::Checkbox("##srgb", &srgbColors);
}

}
