#pragma once

#include "editor/ui/property/ColorGradientEditor.h"
#include "editor/ui/property/PropertyPage.h"

namespace emberlume {
class LightSource;
}

namespace lumeditor::ui {

class FilePreviewCache;

// The visual page of a light: its colour over its life as a gradient, and its intensity.
class LightSourceVisualPropertyPage final : public PropertyPage {
public:
    LightSourceVisualPropertyPage(SelectionState& selection, const settings::UserSettings& settings,
                                  FilePreviewCache& previewCache);

    void show(float cellPaddingX, float cellPaddingY, float labelWidth, float widthUnit) override;

    const ColorGradientEditor& colorGradientEditor() const { return gradientEditor; }

private:
    void lightRows(const emberlume::LightSource& light, ImVec2 cellPadding);

    ColorGradientEditor gradientEditor;
};

}
