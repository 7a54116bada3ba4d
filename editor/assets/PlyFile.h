#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumeditor::assets {

// The value types a PLY property may declare.
enum class PlyType { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

// The type's name as the header spells it in its short form ("char", "uchar", ..., "double").
const char* plyTypeName(PlyType type);

// One property of a PLY element with every value read from the body: for a scalar property
// one value per element row; for a list property the values of all rows one after another
// and the length of each row's list.
struct PlyProperty {
    std::string name;
    PlyType type = PlyType::float32;
    bool isList = false;
    PlyType countType = PlyType::uint8;
    // Integers up to 32 bits and single-precision values are held exactly.
    std::vector<double> values;
    std::vector<std::uint32_t> listLengths;
};

struct PlyElement {
    std::string name;
    std::uint64_t count = 0;
    std::vector<PlyProperty> properties;

    const PlyProperty* property(const std::string& propertyName) const;
};

// A PLY file in the ASCII or either binary byte order, read whole. Counts, list lengths and
// the header are bounded by the bytes the file holds, so a damaged file cannot make the
// reader allocate more than it could contain. Every failure raises std::runtime_error that
// names what was wrong.
class PlyFile {
public:
    // Longest list a row may hold; meshes need 3, a generous bound keeps other files readable.
    static constexpr std::uint32_t maxListLength = 1024;
    static constexpr std::uint64_t maxHeaderLines = 4096;

    static PlyFile parse(const std::vector<std::uint8_t>& bytes);

    bool isBinary() const { return binary; }
    // The texts of the header's "comment" and "obj_info" lines, in file order.
    const std::vector<std::string>& comments() const { return headerComments; }
    const std::vector<std::string>& objectInfos() const { return headerObjectInfos; }
    const std::vector<PlyElement>& elements() const { return fileElements; }
    const PlyElement* element(const std::string& name) const;

private:
    bool binary = false;
    std::vector<std::string> headerComments;
    std::vector<std::string> headerObjectInfos;
    std::vector<PlyElement> fileElements;
};

}
