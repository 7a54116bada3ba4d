/*
 * Turns the bytes of a PLY file into elements, properties and their values. The header is read
 * first and yields the format, the element layout and the offset where the body starts; a body
 * reader then moves a single cursor on from there. The body carries no markers, so values have to
 * be read strictly in the declared order: element by element, row by row, property by property.
 * Values of all types are stored as double, and the errors raised here are built by plyError.
 */
#include "editor/assets/PlyFile.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace lumeditor::assets {
namespace {

enum class PlyFormat { ascii, binaryLittleEndian, binaryBigEndian };

// Old and sized spellings, such as "uchar" and "uint8", give the same type. The match is exact,
// upper and lower case included; typeOf turns an empty result into an error.
std::optional<PlyType> typeNamed(const std::string& name) {
    static const std::pair<const char*, PlyType> names[] = {
        {"char", PlyType::int8},     {"int8", PlyType::int8},      {"uchar", PlyType::uint8},
        {"uint8", PlyType::uint8},   {"short", PlyType::int16},    {"int16", PlyType::int16},
        {"ushort", PlyType::uint16}, {"uint16", PlyType::uint16},  {"int", PlyType::int32},
        {"int32", PlyType::int32},   {"uint", PlyType::uint32},    {"uint32", PlyType::uint32},
        {"float", PlyType::float32}, {"float32", PlyType::float32}, {"double", PlyType::float64},
        {"float64", PlyType::float64}};
    for (const auto& [text, type] : names) {
        if (name == text) {
            return type;
        }
    }
    return std::nullopt;
}

std::size_t byteSize(PlyType type) {
    switch (type) {
    case PlyType::int8:
    case PlyType::uint8:
        return 1;
    case PlyType::int16:
    case PlyType::uint16:
        return 2;
    case PlyType::int32:
    case PlyType::uint32:
    case PlyType::float32:
        return 4;
    case PlyType::float64:
        return 8;
    }
    return 1;
}

bool isInteger(PlyType type) {
    return type != PlyType::float32 && type != PlyType::float64;
}

std::runtime_error plyError(const std::string& message) {
    return std::runtime_error("PLY file corrupt: " + message);
}

// Reads the values of the body one at a time, in either encoding.
class PlyBodyReader {
public:
    // The reader keeps a reference to the bytes, so the vector has to outlive it.
    PlyBodyReader(const std::vector<std::uint8_t>& bytes, std::size_t offset, PlyFormat format)
        : data(bytes), position(offset), format(format) {}

    double read(PlyType type) { return format == PlyFormat::ascii ? readText(type) : readBinary(type); }

    // The subtraction cannot wrap: readHeader hands over an offset of at most the file size, and
    // both read methods check for the end before they advance.
    std::size_t remaining() const { return data.size() - position; }

private:
    double readBinary(PlyType type) {
        const std::size_t size = byteSize(type);
        if (remaining() < size) {
            throw plyError("the body ends before its last element");
        }
        std::uint8_t raw[8] = {};
        std::memcpy(raw, data.data() + position, size);
        position += size;
        // True when file and machine differ in byte order. On a little-endian machine the right
        // side is true, so only a big-endian file swaps; on a big-endian machine it is false, so
        // only a little-endian file does.
        const bool swap = (format == PlyFormat::binaryBigEndian) == (std::endian::native == std::endian::little);
        if (swap) {
            // Reverses the value's own bytes only: for size 4 it swaps 0 with 3 and 1 with 2, and
            // a one-byte value is left alone.
            for (std::size_t i = 0; i < size / 2; ++i) {
                std::swap(raw[i], raw[size - 1 - i]);
            }
        }
        return decode(type, raw);
    }

    static double decode(PlyType type, const std::uint8_t* raw) {
        switch (type) {
        case PlyType::int8:
            return static_cast<std::int8_t>(raw[0]);
        case PlyType::uint8:
            return raw[0];
        case PlyType::int16:
            return copyAs<std::int16_t>(raw);
        case PlyType::uint16:
            return copyAs<std::uint16_t>(raw);
        case PlyType::int32:
            return copyAs<std::int32_t>(raw);
        case PlyType::uint32:
            return copyAs<std::uint32_t>(raw);
        case PlyType::float32:
            return copyAs<float>(raw);
        case PlyType::float64:
            return copyAs<double>(raw);
        }
        return 0.0;
    }

    // Copying the bytes reads them as T without breaking the aliasing rules that a pointer cast
    // would.
    template <typename T>
    static double copyAs(const std::uint8_t* raw) {
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return static_cast<double>(value);
    }

    // Leading white space is skipped, line feeds included, so line breaks do not matter in an
    // ASCII body: a row may span lines or share one.
    double readText(PlyType type) {
        while (position < data.size() && std::isspace(data[position])) {
            ++position;
        }
        const char* begin = reinterpret_cast<const char*>(data.data()) + position;
        const char* end = reinterpret_cast<const char*>(data.data()) + data.size();
        if (begin == end) {
            throw plyError("the body ends before its last element");
        }
        double value = 0.0;
        std::from_chars_result result{};
        // Integer types are parsed as integers, so "1.5" stops at the dot and is refused by the
        // check for what follows the number.
        if (isInteger(type)) {
            std::int64_t integer = 0;
            result = std::from_chars(begin, end, integer);
            value = static_cast<double>(integer);
            // Parsing into 64 bits first lets a value such as 300 for a uchar be seen and reported
            // instead of being cut to the type.
            if (result.ec == std::errc() && !fitsInteger(type, integer)) {
                throw plyError("value " + std::to_string(integer) + " does not fit its integer type");
            }
        } else {
            result = std::from_chars(begin, end, value);
        }
        // A number has to end at white space or at the end of the data. For "12abc" the parse
        // stops at the "a", so the text is refused rather than read as 12.
        if (result.ec != std::errc() || (result.ptr != end && !std::isspace(static_cast<unsigned char>(*result.ptr)))) {
            throw plyError("\"" + std::string(begin, std::min<std::size_t>(16, static_cast<std::size_t>(end - begin))) +
                           "\" is not a number");
        }
        position += static_cast<std::size_t>(result.ptr - begin);
        return value;
    }

    static bool fitsInteger(PlyType type, std::int64_t value) {
        switch (type) {
        case PlyType::int8:
            return value >= -128 && value <= 127;
        case PlyType::uint8:
            return value >= 0 && value <= 255;
        case PlyType::int16:
            return value >= -32768 && value <= 32767;
        case PlyType::uint16:
            return value >= 0 && value <= 65535;
        case PlyType::int32:
            return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
        case PlyType::uint32:
            return value >= 0 && value <= std::numeric_limits<std::uint32_t>::max();
        default:
            return true;
        }
    }

    const std::vector<std::uint8_t>& data;
    std::size_t position;
    PlyFormat format;
};

// The elements start with empty value lists, which readElementRows fills later. The body offset is
// the first byte after the line feed of "end_header".
struct PlyHeader {
    PlyFormat format = PlyFormat::ascii;
    std::vector<std::string> comments;
    std::vector<std::string> objectInfos;
    std::vector<PlyElement> elements;
    std::size_t bodyOffset = 0;
};

// Returns the line at the position and moves the position just past its line feed. A line without
// a line feed is an error, even "end_header", so the new position is at most the file size.
std::string nextHeaderLine(const std::vector<std::uint8_t>& bytes, std::size_t& position) {
    std::size_t end = position;
    while (end < bytes.size() && bytes[end] != '\n') {
        ++end;
    }
    if (end == bytes.size()) {
        throw plyError("the header has no \"end_header\" line");
    }
    std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(position), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    position = end + 1;
    // With CRLF line ends the carriage return would stay on the line, and "end_header" would not
    // match.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

PlyType typeOf(const std::string& name) {
    const auto type = typeNamed(name);
    if (!type) {
        throw plyError("unknown property type \"" + name + "\"");
    }
    return *type;
}

// Adds one header line to the header. A property belongs to the element declared last, so lines
// have to arrive in file order.
void readHeaderLine(const std::string& line, PlyHeader& header, std::uint64_t fileSize) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "comment" || keyword == "obj_info") {
        auto& texts = keyword == "comment" ? header.comments : header.objectInfos;
        // Skips the keyword and one separator: "comment made by hand" gives "made by hand", and a
        // bare "comment" gives an empty text.
        texts.push_back(line.size() > keyword.size() + 1 ? line.substr(keyword.size() + 1) : "");
    } else if (keyword == "format") {
        std::string format;
        std::string version;
        words >> format >> version;
        if (format == "ascii") {
            header.format = PlyFormat::ascii;
        } else if (format == "binary_little_endian") {
            header.format = PlyFormat::binaryLittleEndian;
        } else if (format == "binary_big_endian") {
            header.format = PlyFormat::binaryBigEndian;
        } else {
            throw plyError("unknown format \"" + format + "\"");
        }
    } else if (keyword == "element") {
        PlyElement element;
        std::string count;
        words >> element.name >> count;
        // The parse accepts no minus sign, and it has to use up the whole word, so "-1", "12x" and
        // a missing count are all refused.
        const auto parsed = std::from_chars(count.data(), count.data() + count.size(), element.count);
        // Every row takes at least one byte, so a count beyond the file size is a lie.
        if (parsed.ec != std::errc() || parsed.ptr != count.data() + count.size() || element.count > fileSize) {
            throw plyError("element \"" + element.name + "\" count \"" + count + "\" is not a number up to " +
                           std::to_string(fileSize));
        }
        header.elements.push_back(std::move(element));
    } else if (keyword == "property") {
        if (header.elements.empty()) {
            throw plyError("property before any element");
        }
        PlyProperty property;
        std::string type;
        words >> type;
        // A list names its count type before its item type, as in "property list uchar int
        // vertex_indices".
        if (type == "list") {
            std::string countType;
            std::string itemType;
            words >> countType >> itemType;
            property.isList = true;
            property.countType = typeOf(countType);
            property.type = typeOf(itemType);
            if (!isInteger(property.countType)) {
                throw plyError("list count type \"" + countType + "\" is not an integer type");
            }
        } else {
            property.type = typeOf(type);
        }
        words >> property.name;
        header.elements.back().properties.push_back(std::move(property));
    } else if (!keyword.empty()) {
        throw plyError("unknown header line \"" + line + "\"");
    }
}

PlyHeader readHeader(const std::vector<std::uint8_t>& bytes) {
    PlyHeader header;
    std::size_t position = 0;
    if (nextHeaderLine(bytes, position) != "ply") {
        throw plyError("the first line is not \"ply\"");
    }
    bool formatSeen = false;
    // Counts the lines after "ply", with "end_header" among them, so a header with exactly
    // maxHeaderLines of them still passes.
    for (std::uint64_t lines = 1;; ++lines) {
        if (lines > PlyFile::maxHeaderLines) {
            throw plyError("the header has more than " + std::to_string(PlyFile::maxHeaderLines) + " lines");
        }
        const std::string line = nextHeaderLine(bytes, position);
        if (line == "end_header") {
            break;
        }
        // Searching backwards from 0 tests the start of the line only. The flag is needed because
        // the format defaults to ASCII, which would hide a missing format line.
        formatSeen = formatSeen || line.rfind("format", 0) == 0;
        readHeaderLine(line, header, bytes.size());
    }
    if (!formatSeen) {
        throw plyError("the header has no \"format\" line");
    }
    header.bodyOffset = position;
    return header;
}

// Stores values by property, not by row. Two rows with lists of 3 and 4 items leave 7 entries in
// values and {3, 4} in listLengths, so a row's list starts at the sum of the lengths before it.
void readElementRows(PlyBodyReader& reader, PlyElement& element) {
    for (std::uint64_t row = 0; row < element.count; ++row) {
        for (auto& property : element.properties) {
            if (!property.isList) {
                property.values.push_back(reader.read(property.type));
                continue;
            }
            const double length = reader.read(property.countType);
            // Checked before the cast to unsigned, since a signed count type can give -1. It also
            // bounds the loop below.
            if (length < 0 || length > PlyFile::maxListLength) {
                throw plyError("list length " + std::to_string(static_cast<std::int64_t>(length)) + " of \"" +
                               property.name + "\" exceeds the limit of " + std::to_string(PlyFile::maxListLength));
            }
            property.listLengths.push_back(static_cast<std::uint32_t>(length));
            for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(length); ++i) {
                property.values.push_back(reader.read(property.type));
            }
        }
    }
}

}

// The first property of that name wins, and null means there is none. The pointer leads into the
// vector, so changing the vector may invalidate it.
const PlyProperty* PlyElement::property(const std::string& propertyName) const {
    for (const auto& candidate : properties) {
        if (candidate.name == propertyName) {
            return &candidate;
        }
    }
    return nullptr;
}

// Each short name maps back to the same type through typeNamed.
const char* plyTypeName(PlyType type) {
    switch (type) {
    case PlyType::int8:
        return "char";
    case PlyType::uint8:
        return "uchar";
    case PlyType::int16:
        return "short";
    case PlyType::uint16:
        return "ushort";
    case PlyType::int32:
        return "int";
    case PlyType::uint32:
        return "uint";
    case PlyType::float32:
        return "float";
    case PlyType::float64:
        return "double";
    }
    return "unknown";
}

// Fills the header's elements in place, then moves them into the result, which keeps no reference
// to the bytes. Elements nobody asks for are read too, because the next one starts where they end.
// Bytes after the last row are ignored.
PlyFile PlyFile::parse(const std::vector<std::uint8_t>& bytes) {
    PlyHeader header = readHeader(bytes);
    PlyBodyReader reader(bytes, header.bodyOffset, header.format);
    for (auto& element : header.elements) {
        readElementRows(reader, element);
    }
    PlyFile file;
    file.binary = header.format != PlyFormat::ascii;
    file.headerComments = std::move(header.comments);
    file.headerObjectInfos = std::move(header.objectInfos);
    file.fileElements = std::move(header.elements);
    return file;
}

// Returns the first element of that name, or null; the pointer leads into this file's own list.
const PlyElement* PlyFile::element(const std::string& name) const {
    for (const auto& candidate : fileElements) {
        if (candidate.name == name) {
            return &candidate;
        }
    }
    return nullptr;
}

}
