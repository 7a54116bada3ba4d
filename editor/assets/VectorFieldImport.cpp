#include "editor/assets/VectorFieldImport.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "editor/assets/AssetFileAccess.h"

namespace lumeditor::assets {
namespace {

constexpr std::size_t fieldsPerLine = 3;
// The whole text is read before it is parsed. A grid at the cell limit takes about 1 GiB of
// text at full precision.
constexpr std::uint64_t maxVectorFieldFileBytes = std::uint64_t(1) << 30;

// The first three comma-separated fields of a line; missing fields are empty.
std::array<std::string, fieldsPerLine> splitFields(const std::string& line) {
    std::array<std::string, fieldsPerLine> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < fieldsPerLine && start <= line.size(); ++i) {
        const std::size_t comma = std::min(line.find(',', start), line.size());
        fields[i] = line.substr(start, comma - start);
        start = comma + 1;
    }
    return fields;
}

const char* skipSpace(const std::string& field) {
    const char* begin = field.data();
    const char* end = begin + field.size();
    while (begin != end && std::isspace(static_cast<unsigned char>(*begin))) {
        ++begin;
    }
    return begin;
}

// The longest leading unsigned decimal number, as std::stoul reads it but without a sign.
std::uint64_t readSize(const std::string& field) {
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(skipSpace(field), field.data() + field.size(), value);
    if (ec == std::errc::result_out_of_range) {
        throw std::out_of_range("stoul");
    }
    if (ec != std::errc()) {
        throw std::invalid_argument("stoul");
    }
    return value;
}

// The longest leading decimal number with a dot, whatever the process locale. Infinity and
// NaN are refused: they would spread through every particle the field pushes.
double readComponent(const std::string& field) {
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(skipSpace(field), field.data() + field.size(), value);
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && !std::isfinite(value))) {
        throw std::out_of_range("stod");
    }
    if (ec != std::errc()) {
        throw std::invalid_argument("stod");
    }
    return value;
}

// Refuses a size before the grid is allocated: beyond the cells any file may declare, or
// beyond those that the rest of this file can hold.
void checkCellCount(std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t cellTextBytes) {
    constexpr auto limit = emberlume::VectorFieldResource::maxCellCount;
    std::uint64_t cells = 0;
    const std::string size = std::to_string(x) + " x " + std::to_string(y) + " x " + std::to_string(z);
    if (__builtin_mul_overflow(x, y, &cells) || __builtin_mul_overflow(cells, z, &cells) || cells > limit) {
        throw std::out_of_range("Vector field of " + size + " cells exceeds the limit of " + std::to_string(limit) +
                                " cells");
    }
    const std::uint64_t held = emberlume::VectorFieldResource::maxCellsForText(cellTextBytes);
    if (cells > held) {
        throw std::out_of_range("Vector field of " + size + " cells exceeds the " + std::to_string(held) +
                                " cells that the " + std::to_string(cellTextBytes) + " bytes of its cell lines can hold");
    }
}

// The lines of a text, each without its line feed. Like reading a file line by line, the end
// counts as reached only after a line that ran into it without a line feed, or after the
// empty read that follows the last line feed.
class TextLines {
public:
    explicit TextLines(const std::string& text) : text(text) {}

    bool atEnd() const { return ended; }
    std::uint64_t remainingBytes() const { return text.size() - position; }

    std::string next() {
        const std::size_t feed = text.find('\n', position);
        if (feed == std::string::npos) {
            ended = true;
            std::string line = text.substr(position);
            position = text.size();
            return line;
        }
        std::string line = text.substr(position, feed - position);
        position = feed + 1;
        return line;
    }

private:
    const std::string& text;
    std::size_t position = 0;
    bool ended = false;
};

}

const std::set<std::string> supportedVectorFieldImportTypes = {".fga"};

emberlume::VectorFieldResource loadVectorField(const std::filesystem::path& path, VectorFieldImportWarnings* warnings) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error("Vector field file not found: \"" + path.generic_string() + "\"");
    }
    if (!supportedVectorFieldImportTypes.contains(lowerCaseExtension(path))) {
        throw std::runtime_error("Vector field file type not supported: \"" + path.generic_string() + "\"");
    }
    return loadVectorFieldFGA(path, warnings);
}

emberlume::VectorFieldResource loadVectorFieldFGA(const std::filesystem::path& path,
                                                  VectorFieldImportWarnings* warnings) {
    std::string text;
    try {
        text = readFileText(path, maxVectorFieldFileBytes);
    } catch (const std::runtime_error&) {
        // Whether no regular file, unreadable or too large: the file cannot be loaded.
        throw std::runtime_error("Error while loading vector field file: " + quotedPath(path));
    }
    TextLines lines(text);
    const auto sizes = splitFields(lines.next());
    const std::uint64_t width = readSize(sizes[0]);
    const std::uint64_t height = readSize(sizes[1]);
    const std::uint64_t depth = readSize(sizes[2]);
    checkCellCount(width, height, depth, lines.remainingBytes());
    spdlog::debug("Reading vector field data with dimension {0}x{1}x{2}", width, height, depth);

    emberlume::Grid3d<glm::dvec3> field(width, height, depth);
    for (auto& cell : field.cells()) {
        if (lines.atEnd()) {
            if (warnings) {
                warnings->push_back("Reached end of file while loading vector field, vector field data may be incomplete");
            }
            break;
        }
        const auto components = splitFields(lines.next());
        cell = {readComponent(components[0]), readComponent(components[1]), readComponent(components[2])};
    }
    return emberlume::VectorFieldResource("unknown", field);
}

}
