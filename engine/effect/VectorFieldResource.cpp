/*
 * Converts a grid of vectors to compressed text inside a JSON object and back. Writing checks the
 * size, formats every component and packs the text through encodePayload. Reading works from cheap
 * checks to costly steps: the declared sizes are bounded first, then the text is decoded, then the
 * sizes are compared with the length of that text, and only then is the grid allocated and filled.
 * The result is built in a local resource and moved to the caller at the end.
 */
#include "engine/effect/VectorFieldResource.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/common/CompressionJson.h"
#include "engine/common/DeserializationException.h"
#include "engine/common/SerializationException.h"
#include "engine/effect/PayloadText.h"
#include "engine/effect/ResourcePayload.h"

namespace emberlume {

namespace {

// A cell (1, 0, -2.5) becomes "1.000000 0.000000 -2.500000 " including the final space. Cells
// follow one another in the order of cells(), which fillCells relies on when reading.
std::string fieldText(const Grid3d<glm::dvec3>& field) {
    std::string text;
    for (const auto& cell : field.cells()) {
        for (glm::length_t component = 0; component < 3; ++component) {
            appendFixed(text, cell[component]);
            text += ' ';
        }
    }
    return text;
}

// A missing size counts as 0, which makes the whole grid empty and is not an error.
std::uint64_t readUnsigned32(const nlohmann::ordered_json& j, const char* key, const std::string& fieldName) {
    auto found = j.find(key);
    if (found == j.end()) {
        return 0;
    }
    return readBoundedUnsigned(*found, std::numeric_limits<std::uint32_t>::max(),
                               "Vector field \"" + fieldName + "\" " + key);
}

// A field that the reader would refuse is not written at all.
void checkWritable(const Grid3d<glm::dvec3>& field, const std::string& fieldName) {
    constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    // Each side is tested as well as the product, because a zero side hides a huge one: 5000000000
    // x 0 x 1 has no cells, yet the reader would refuse its width.
    if (field.width() > limit || field.height() > limit || field.depth() > limit ||
        field.size() > VectorFieldResource::maxCellCount) {
        throw SerializationException("Vector field \"" + fieldName + "\" size " + std::to_string(field.width()) +
                                     " x " + std::to_string(field.height()) + " x " + std::to_string(field.depth()) +
                                     " exceeds the limit of " + std::to_string(VectorFieldResource::maxCellCount) +
                                     " cells");
    }
}

// Checked before anything is allocated for the grid.
void checkCellCount(std::uint64_t width, std::uint64_t height, std::uint64_t depth, const std::string& fieldName) {
    std::uint64_t count = 0;
    // The products are checked for overflow because a wrapped value could pass the limit: 2^31 x
    // 2^31 x 4 is 2^64, which would wrap to 0 cells.
    bool overflow = __builtin_mul_overflow(width, height, &count) || __builtin_mul_overflow(count, depth, &count);
    if (overflow || count > VectorFieldResource::maxCellCount) {
        throw DeserializationException("Vector field \"" + fieldName + "\" size " + std::to_string(width) + " x " +
                                       std::to_string(height) + " x " + std::to_string(depth) +
                                       " exceeds the limit of " + std::to_string(VectorFieldResource::maxCellCount) +
                                       " cells");
    }
}

std::vector<unsigned char> readFieldBytes(const nlohmann::ordered_json& j, CompressionMethod method,
                                          const std::string& fieldName) {
    auto sizeKey = j.find("uncompressed_size");
    // Taken by reference to avoid copying a text that may be large. A missing "field" throws here,
    // even for a grid without cells.
    const auto& text = j.at("field").get_ref<const std::string&>();
    if (sizeKey == j.end()) {
        return decodeUnsizedPayload(text, method);
    }
    auto size = readBoundedUnsigned(*sizeKey, std::numeric_limits<std::uint32_t>::max(),
                                    "Vector field \"" + fieldName + "\" uncompressed_size");
    return decodePayload(text, size, method);
}

void checkTextHoldsCells(std::uint64_t width, std::uint64_t height, std::uint64_t depth, std::size_t textBytes,
                         const std::string& fieldName) {
    const std::uint64_t limit = VectorFieldResource::maxCellsForText(textBytes);
    // The product cannot wrap, since checkCellCount has already limited it to maxCellCount. A text
    // of 5 bytes such as "1 2 3" allows (5 + 1) / 6 + 65536 = 65537 cells, so a 256 x 256 x 256
    // grid is refused.
    if (width * height * depth > limit) {
        throw DeserializationException("Vector field \"" + fieldName + "\" size " + std::to_string(width) + " x " +
                                       std::to_string(height) + " x " + std::to_string(depth) + " exceeds the " +
                                       std::to_string(limit) + " cells that its text of " +
                                       std::to_string(textBytes) + " bytes can hold");
    }
}

// Cells are filled in storage order, which is the order of the text.
void fillCells(Grid3d<glm::dvec3>& field, const std::vector<unsigned char>& bytes) {
    // The reader only views the bytes, so the vector has to outlive it.
    PayloadTextReader reader(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    for (auto& cell : field.cells()) {
        // The end is tested once per cell, before its x. Returning here leaves this cell and the
        // later ones as the grid was constructed.
        if (reader.atEnd()) {
            return;
        }
        cell.x = reader.readDouble();
        cell.y = reader.readDouble();
        cell.z = reader.readDouble();
    }
}

}

VectorFieldResource::VectorFieldResource() : Resource("unknown") {}

VectorFieldResource::VectorFieldResource(const std::string& name, const Grid3d<glm::dvec3>& field)
    : Resource(name), vectorField(field) {}

void to_json(nlohmann::ordered_json& j, const VectorFieldResource& vectorField) {
    const auto& field = vectorField.field();
    // Comes first so that an oversized grid is refused before its text is built and before j is
    // touched.
    checkWritable(field, vectorField.name());
    auto payload = encodePayload(fieldText(field));
    j = nlohmann::ordered_json::object();
    j["name"] = vectorField.name();
    j["width"] = field.width();
    j["height"] = field.height();
    j["depth"] = field.depth();
    j["compression"] = CompressionMethod::zlib;
    j["uncompressed_size"] = payload.uncompressedSize;
    j["field"] = std::move(payload.text);
}

void from_json(const nlohmann::ordered_json& j, VectorFieldResource& vectorField) {
    auto name = j.value("name", std::string("unknown"));
    auto width = readUnsigned32(j, "width", name);
    auto height = readUnsigned32(j, "height", name);
    auto depth = readUnsigned32(j, "depth", name);
    auto method = readCompressionMethod(j);
    // Has to precede both the decoding and checkTextHoldsCells, which multiplies the sizes without
    // an overflow check.
    checkCellCount(width, height, depth, name);
    auto bytes = readFieldBytes(j, method, name);
    checkTextHoldsCells(width, height, depth, bytes.size(), name);
    VectorFieldResource result(name, Grid3d<glm::dvec3>(width, height, depth));
    if (result.field().size() != 0) {
        fillCells(result.field(), bytes);
    }
    vectorField = std::move(result);
}

}
