#include "editor/assets/PaletteImport.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "editor/assets/AssetFileAccess.h"

namespace lumeditor::assets {
namespace {

enum class PaletteFormat { gimp, jasc, paintNet };

constexpr std::size_t paletteNameSkip = 14;

PaletteFormat formatOf(const std::string& firstLine) {
    if (firstLine.find("GIMP Palette") != std::string::npos) {
        return PaletteFormat::gimp;
    }
    if (firstLine.find("JASC-PAL") != std::string::npos) {
        return PaletteFormat::jasc;
    }
    if (firstLine.find("paint.net") != std::string::npos) {
        return PaletteFormat::paintNet;
    }
    throw std::runtime_error("Palette format not supported");
}

bool isComment(PaletteFormat format, const std::string& line) {
    return (format == PaletteFormat::gimp && line.front() == '#') ||
           (format == PaletteFormat::paintNet && line.front() == ';');
}

void readComment(const std::string& line, Palette& palette) {
    if (const auto label = line.find("Palette Name:"); label != std::string::npos) {
        palette.name(label + paletteNameSkip <= line.size() ? line.substr(label + paletteNameSkip) : "");
    }
    if (const auto label = line.find("Description:"); label != std::string::npos) {
        palette.description(line.substr(label));
    }
}

double channel(long long value) {
    return static_cast<double>(std::clamp<long long>(value, 0, 255)) / 255.0;
}

// A number that cannot be read leaves the stream failed, so it and every number after it on
// the line keep their zero.
glm::dvec4 readColor(PaletteFormat format, const std::string& line) {
    std::istringstream numbers(line);
    numbers.imbue(std::locale::classic());
    if (format == PaletteFormat::paintNet) {
        std::uint32_t argb = 0;
        numbers >> std::hex >> argb;
        return {channel((argb >> 16) & 0xFF), channel((argb >> 8) & 0xFF), channel(argb & 0xFF), 1.0};
    }
    long long red = 0;
    long long green = 0;
    long long blue = 0;
    numbers >> red >> green >> blue;
    return {channel(red), channel(green), channel(blue), 1.0};
}

}

const std::set<std::string> paletteFileTypes = {".gpl", ".pal", ".txt"};

Palette loadPalette(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error("Palette file not found: " + quotedPath(path));
    }
    if (!paletteFileTypes.contains(lowerCaseExtension(path))) {
        throw std::runtime_error("Palette format not supported: " + quotedPath(path));
    }
    // A file that exists but cannot be read is a failure, not an empty palette.
    std::string text;
    try {
        text = readFileText(path, maxPaletteFileBytes);
    } catch (const std::runtime_error& readError) {
        throw std::runtime_error("Palette file cannot be read: " + quotedPath(path) + " (" + readError.what() + ")");
    }

    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    const PaletteFormat format = formatOf(line);
    if (format == PaletteFormat::jasc) {
        // The format version and the colour count.
        std::getline(lines, line);
        std::getline(lines, line);
    }
    Palette palette;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            continue;
        }
        if (isComment(format, line)) {
            readComment(line, palette);
        } else {
            palette.addColor(readColor(format, line));
        }
    }
    return palette;
}

}
