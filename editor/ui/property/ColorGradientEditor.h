#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "editor/ui/Element.h"
#include "editor/ui/property/ColorPickerPopup.h"
#include "engine/common/Curve.h"

namespace lumeditor::ui {

// A one-line editor of a colour gradient (an RGBA curve over [0, 1]): a bar with one mark per
// keyframe. Marks are dragged along the bar, added by a right click or a double click on the
// bar, removed by a right click (never the last one), and recoloured in a picker popup opened
// by double-clicking them. It edits its own copy; the owner resets it from the property every
// frame and sends its own event when modified() is set.
class ColorGradientEditor : public Element {
public:
    ColorGradientEditor(FilePreviewCache& previewCache, std::string id, int colorEditFlags);

    const emberlume::Curve<glm::dvec4>& gradient() const { return curve; }
    bool modified() const { return wasModified; }
    // Takes the curve; the dragged and edited marks stay (an open popup keeps its mark).
    void reset(const emberlume::Curve<glm::dvec4>& gradient);

    // Marks beyond this count are not added (the material graphs store at most 64 points).
    void maxPoints(std::size_t count) { pointLimit = count; }

    void palette(std::shared_ptr<assets::Palette> shared) { popup.palette(std::move(shared)); }
    void palettePresetRepository(const PaletteRepository* repository) { popup.palettePresetRepository(repository); }

    // The mark being dragged and the mark the popup edits; -1 for none.
    std::int32_t draggedMark() const { return dragged; }
    std::int32_t editedMark() const { return edited; }
    const ColorPickerPopup& colorPopup() const { return popup; }

protected:
    void displayElement(unsigned int itemId, ImVec2 min, ImVec2 max) override;

private:
    glm::dvec4 sample(double t) const;
    void displayGradientBar(ImVec2 min, float width, float height) const;
    bool displayGradientMarks(ImVec2 min, float width, float height);
    void forgetStaleMarks();

    emberlume::Curve<glm::dvec4> curve;
    bool wasModified = false;
    ColorPickerPopup popup;
    std::int32_t dragged = -1;
    std::int32_t edited = -1;
    std::size_t pointLimit = std::numeric_limits<std::size_t>::max();
};

}
