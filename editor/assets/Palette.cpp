/*
 * Edits the palette's colour list in place, with operators that forward to the named methods and
 * return the palette for chaining.
 */
#include "editor/assets/Palette.h"

namespace lumeditor::assets {

void Palette::addColor(const glm::dvec4& color) {
    paletteColors.push_back(color);
}

Palette& Palette::operator+=(const glm::dvec4& color) {
    addColor(color);
    return *this;
}

void Palette::removeColor(std::size_t index) {
    // Erasing at or past the end would be undefined behaviour, so such an index is ignored.
    if (index < paletteColors.size()) {
        paletteColors.erase(paletteColors.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

Palette& Palette::operator-=(std::size_t index) {
    removeColor(index);
    return *this;
}

void Palette::addPalette(const Palette& other) {
    paletteColors.insert(paletteColors.end(), other.paletteColors.begin(), other.paletteColors.end());
}

Palette& Palette::operator+=(const Palette& other) {
    addPalette(other);
    return *this;
}

}
