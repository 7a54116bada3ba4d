#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <glm/vec4.hpp>

#include "editor/assets/Palette.h"
#include "editor/ui/Panel.h"

namespace lumeditor::ui {

// A grid of the colours of one palette: a left click picks a colour, a right click removes it,
// the add button appends the new colour. The panel edits its own copy; its owner asks after
// each display what happened (the flags and the selection last one frame) and copies the
// palette back when it was modified.
class PalettePanel : public Panel {
public:
    explicit PalettePanel(std::string id);

    const assets::Palette& palette() const { return colors; }
    const std::optional<std::size_t>& selectionIndex() const { return selection; }
    bool modified() const { return wasModified; }
    bool colorAdded() const { return wasAdded; }

    void newColor(const glm::dvec4& color) { addedColor = color; }
    const glm::dvec4& newColor() const { return addedColor; }
    void enableAdd(bool enabled) { addAllowed = enabled; }
    bool addEnabled() const { return addAllowed; }
    void enableRemove(bool enabled) { removeAllowed = enabled; }
    bool removeEnabled() const { return removeAllowed; }
    // At least one colour per row.
    void colorsPerRow(std::size_t count) { perRow = count == 0 ? 1 : count; }
    std::size_t colorsPerRow() const { return perRow; }
    void buttonSize(float size) { button = size; }
    float buttonSize() const { return button; }

    // Takes the palette's name, description and colours, and clears the modified flag.
    void reset(const assets::Palette& palette);

protected:
    void displayContent() override;

private:
    assets::Palette colors;
    std::optional<std::size_t> selection;
    bool wasModified = false;
    bool wasAdded = false;
    glm::dvec4 addedColor{1.0};
    bool addAllowed = true;
    bool removeAllowed = true;
    std::size_t perRow = 10;
    float button = 12.0f;
};

}
