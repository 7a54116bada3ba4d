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

// The next number of the line, 0 when it cannot be read. A number too large for its type
// fails the stream as well, but leaves the type's largest value behind, which must not turn
// into a full channel.
template <typename Number>
Number readNumber(std::istringstream& numbers) {
    Number value = 0;
    numbers >> value;
    return numbers.fail() ? 0 : value;
}

// A number that cannot be read leaves the stream failed, so it and every number after it on
// the line count as zero.
glm::dvec4 readColor(PaletteFormat format, const std::string& line) {
    std::istringstream numbers(line);
    numbers.imbue(std::locale::classic());
    if (format == PaletteFormat::paintNet) {
        numbers >> std::hex;
        const auto argb = readNumber<std::uint32_t>(numbers);
        return {channel((argb >> 16) & 0xFF), channel((argb >> 8) & 0xFF), channel(argb & 0xFF), 1.0};
    }
    const auto red = readNumber<long long>(numbers);
    const auto green = readNumber<long long>(numbers);
    const auto blue = readNumber<long long>(numbers);
    return {channel(red), channel(green), channel(blue), 1.0};
}

void keepAtMostMaxColors(Palette& palette, const std::filesystem::path& path, std::vector<std::string>& warnings) {
    auto& colors = palette.colors();
    if (colors.size() <= Palette::maxColors) {
        return;
    }
    warnings.push_back("Palette " + quotedPath(path) + " holds " + std::to_string(colors.size()) +
                       " colours, only the first " + std::to_string(Palette::maxColors) + " are kept");
    colors.resize(Palette::maxColors);
}

}

const std::set<std::string> paletteFileTypes = {".gpl", ".pal", ".txt"};

Palette loadPalette(const std::filesystem::path& path, std::vector<std::string>& warnings) {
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
    keepAtMostMaxColors(palette, path, warnings);
    return palette;
}

}
