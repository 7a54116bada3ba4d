#pragma once

#include "editor/events/ResourceEvents.h"
#include "editor/ui/files/ImportDialog.h"

namespace lumeditor::ui {

// Chooses an image to import and whether it holds sRGB colours.
class ImageImportDialog final : public ImportDialog {
public:
    explicit ImageImportDialog(FilePreviewCache& previewCache);

    bool srgb() const { return srgbColors; }
    void srgb(bool value) { srgbColors = value; }

    // The load request for the chosen file: the same file with the same options always
    // names the same resource (the file name and a hash of the path and the options).
    ImageResourceLoadEvent loadEvent() const;

protected:
    void resetOptions() override { srgbColors = true; }
    void displayOptions() override;

private:
    bool srgbColors = true;
};

}
