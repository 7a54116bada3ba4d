#pragma once

#include <string>

#include <glm/vec4.hpp>

#include "editor/ui/Dialog.h"
#include "editor/ui/property/ColorPickerDialog.h"

namespace lumeditor::ui {

// A modal message with a colour button that opens a colour picker; returns the chosen colour
// with its OK result.
class ColorButtonDialog : public ActionDialog {
public:
    ColorButtonDialog(FilePreviewCache& previewCache, std::string titleKey, std::string titlePrefix);

    // Sets the message key and starts again from opaque black, with no result.
    void reset(std::string messageKey);
    const glm::dvec4& color() const { return chosen; }
    const ColorPickerDialog& picker() const { return colorPicker; }

protected:
    void pushStyle() override;
    void displayInnerContent() override;

private:
    std::string message;
    glm::dvec4 chosen{0.0, 0.0, 0.0, 1.0};
    ColorPickerDialog colorPicker;
};

}
