#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace lumeditor::assets {

// A named list of colours that the colour pickers offer. Colours are RGBA with components in
// 0 to 1. A plain value.
class Palette {
public:
    // A palette's colours become the values of the palette image effect beside its colour count
    // and dithering, and a stored image effect holds at most 64 values.
    static constexpr std::size_t maxColors = 62;

    const std::string& name() const { return paletteName; }
    void name(const std::string& name) { paletteName = name; }
    const std::string& description() const { return paletteDescription; }
    void description(const std::string& description) { paletteDescription = description; }
    std::vector<glm::dvec4>& colors() { return paletteColors; }
    const std::vector<glm::dvec4>& colors() const { return paletteColors; }

    void addColor(const glm::dvec4& color);
    Palette& operator+=(const glm::dvec4& color);
    // Removes the colour at the index; an index past the end changes nothing.
    void removeColor(std::size_t index);
    Palette& operator-=(std::size_t index);
    // Appends the other palette's colours; name and description stay.
    void addPalette(const Palette& other);
    Palette& operator+=(const Palette& other);

    bool operator==(const Palette& other) const = default;

private:
    std::string paletteName;
    std::string paletteDescription;
    std::vector<glm::dvec4> paletteColors;
};

}
