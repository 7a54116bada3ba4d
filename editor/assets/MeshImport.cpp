/*
 * Turns OBJ and PLY files into meshes of triangles with one index list shared by positions,
 * normals and texture coordinates. loadMesh picks a loader by extension; the loader reads the file
 * within a size limit, fills the mesh and refuses values that are not finite or a mesh without
 * triangles. loadMesh then generates missing normals, reverses them on request and pads the vertex
 * lists to equal length. The order matters, because generation runs only while the normal list is
 * empty. A loader called directly may return a mesh with no normals or texture coordinates.
 */
#include "editor/assets/MeshImport.h"

#include <glm/glm.hpp>
#include <spdlog/spdlog.h>
#include <tiny_obj_loader.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <tuple>

#include "editor/assets/AssetFileAccess.h"
#include "editor/assets/PlyFile.h"

namespace lumeditor::assets {
namespace {

using emberlume::MeshResource;

// With 3 entries the indices 0 to 2 pass and 3 is refused; with no entries every index is refused.
void checkIndex(std::uint64_t index, std::uint64_t count, const char* what) {
    if (index >= count) {
        throw std::runtime_error(std::string("Mesh ") + what + " index " + std::to_string(index) +
                                 " is out of range for " + std::to_string(count) + " entries");
    }
}

// Code that uses a face index to address positions directly, as generateMeshNormals does, relies
// on this having passed.
void checkFaceIndices(const MeshResource& mesh) {
    for (std::uint32_t index : mesh.faces()) {
        checkIndex(index, mesh.positions().size(), "vertex");
    }
}

// An OBJ corner has separate indices for position, normal and texture coordinate, while the mesh
// has one index per vertex. Each distinct triple therefore becomes one vertex: corners (0,0,0),
// (1,0,1), (0,0,0) give faces 0, 1, 0, and (0,1,0) then adds vertex 2 with the position of vertex
// 0. The attributes and the mesh are held by reference and must outlive the builder.
class ObjVertexBuilder {
public:
    ObjVertexBuilder(const tinyobj::attrib_t& attrib, MeshResource& mesh) : attrib(attrib), mesh(mesh) {}

    void addCorner(const tinyobj::index_t& corner) {
        // A corner must have a position; a negative normal or texture coordinate index only means
        // that the corner has none.
        if (corner.vertex_index < 0) {
            throw std::runtime_error("Failed to create index list for mesh");
        }
        const auto key = std::make_tuple(corner.vertex_index, corner.normal_index, corner.texcoord_index);
        const auto found = vertexIndices.find(key);
        if (found != vertexIndices.end()) {
            mesh.faces().push_back(found->second);
            return;
        }
        // Read before the position is appended, so it is the index that the new vertex is about to
        // get.
        const auto index = static_cast<std::uint32_t>(mesh.positions().size());
        mesh.positions().push_back(vectorAt<glm::vec3>(attrib.vertices, corner.vertex_index, "vertex"));
        if (corner.normal_index >= 0) {
            mesh.normals().push_back(vectorAt<glm::vec3>(attrib.normals, corner.normal_index, "normal"));
            anyNormal = true;
        } else {
            // The zero keeps the normals parallel to the positions, so that one index serves both
            // lists.
            mesh.normals().emplace_back(0.0f);
        }
        if (corner.texcoord_index >= 0) {
            mesh.textureCoords().push_back(vectorAt<glm::vec2>(attrib.texcoords, corner.texcoord_index, "texture coordinate"));
        } else {
            mesh.textureCoords().emplace_back(0.0f);
        }
        mesh.faces().push_back(index);
        vertexIndices.emplace(key, index);
    }

    // One corner with a normal is enough. The zero normals of the others then stay, since
    // generateMeshNormals leaves a list that is not empty alone.
    bool hasNormals() const { return anyNormal; }

private:
    // The parser passes indices through as the file writes them, so each is checked against
    // the list it points into.
    template <typename Vector>
    static Vector vectorAt(const std::vector<tinyobj::real_t>& values, int index, const char* what) {
        // The list is flat, so entries are counted in whole vectors: 7 numbers of width 2 are 3
        // entries, and index 2 reads numbers 4 and 5. Callers pass no negative index.
        constexpr auto width = static_cast<std::size_t>(Vector::length());
        checkIndex(static_cast<std::uint64_t>(index), values.size() / width, what);
        Vector result;
        for (std::size_t i = 0; i < width; ++i) {
            result[static_cast<glm::length_t>(i)] = values[std::size_t(index) * width + i];
        }
        return result;
    }

    const tinyobj::attrib_t& attrib;
    MeshResource& mesh;
    std::map<std::tuple<int, int, int>, std::uint32_t> vertexIndices;
    bool anyNormal = false;
};

std::runtime_error nonFiniteValue(const std::string& what, std::size_t vertex) {
    return std::runtime_error("Mesh " + what + " of vertex " + std::to_string(vertex) +
                              " is not a finite number");
}

// Refuses a property whose kind differs from the one asked for: face indices must be integers,
// vertex vectors floating point.
PlyType checkedType(const PlyProperty& property, const char* message, bool integers) {
    const bool isInteger = property.type != PlyType::float32 && property.type != PlyType::float64;
    if (isInteger != integers) {
        throw std::runtime_error(message);
    }
    return property.type;
}

// The index as the file's integer type holds it, widened to 32 bits: signed 8- and 16-bit
// values sign-extended, the rest taken bit for bit.
std::uint32_t widenIndex(double value) {
    // A negative double has no defined conversion to an unsigned type, so it goes through int32:
    // -1 becomes 4294967295, which checkFaceIndices later finds out of range.
    if (value < 0) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    }
    return static_cast<std::uint32_t>(value);
}

void readPlyFaces(const PlyFile& file, MeshResource& mesh) {
    const PlyElement* faces = file.element("face");
    // Stanford's name first, then the singular one that Blender and assimp write.
    const PlyProperty* indices = nullptr;
    for (const char* name : {"vertex_indices", "vertex_index"}) {
        // The first name found is kept. Without a "face" element the pointer stays null and the
        // check below throws.
        indices = indices ? indices : (faces ? faces->property(name) : nullptr);
    }
    if (!indices || !indices->isList) {
        throw std::runtime_error("PLY file has no list property \"vertex_indices\" of element \"face\"");
    }
    spdlog::debug("Processing {0} faces...", faces->count);
    checkedType(*indices, "Index data has unsupported data format", true);
    // With every list exactly three long, the flat values can be copied as they are, each three in
    // a row being one triangle.
    for (std::uint32_t length : indices->listLengths) {
        if (length > 3) {
            throw std::runtime_error("Mesh contains faces with more than 3 vertices, which is not supported");
        }
        if (length < 3) {
            throw std::runtime_error("Mesh contains a face with " + std::to_string(length) +
                                     " vertices, at least 3 are needed");
        }
    }
    // The values are not compared with the vertex count here, because loadMeshPLY reads the
    // positions only afterwards.
    mesh.faces().reserve(indices->values.size());
    for (double value : indices->values) {
        mesh.faces().push_back(widenIndex(value));
    }
}

void logPlyHeader(const PlyFile& file) {
    spdlog::debug("Reading {0} ply file...", file.isBinary() ? "binary" : "ascii");
    for (const auto& comment : file.comments()) {
        spdlog::debug("PLY file comment: \"{0}\"", comment);
    }
    for (const auto& info : file.objectInfos()) {
        spdlog::debug("PLY file info: \"{0}\"", info);
    }
    for (const auto& element : file.elements()) {
        spdlog::debug("PLY element \"{0}\" (size={1})", element.name, element.count);
        for (const auto& property : element.properties) {
            spdlog::debug("PLY property \"{0}\" (type={1}, list_type={2})", property.name, plyTypeName(property.type),
                          property.isList ? plyTypeName(property.countType) : "-");
        }
    }
}

// Whether the element holds the named scalar properties (an empty name asks for nothing).
bool hasPlyVectors(const PlyElement& vertices, const std::array<const char*, 3>& names) {
    for (const char* name : names) {
        if (*name == '\0') {
            continue;
        }
        const PlyProperty* property = vertices.property(name);
        if (!property || property->isList) {
            return false;
        }
    }
    return true;
}

// Gathers one column per component into vectors, one per row. A missing or list property returns
// false, while a wrong number type or a value that does not fit a float throws. For two-component
// vectors the third name is not looked at.
template <typename Vector>
bool readPlyVectors(const PlyElement& vertices, const std::array<const char*, 3>& names, const char* message,
                    std::vector<Vector>& target) {
    constexpr auto width = static_cast<std::size_t>(Vector::length());
    std::array<const PlyProperty*, 3> properties{};
    for (std::size_t i = 0; i < width; ++i) {
        properties[i] = vertices.property(names[i]);
        if (!properties[i] || properties[i]->isList) {
            return false;
        }
        checkedType(*properties[i], message, false);
    }
    // Reached only when each property was found and has the right type, so a false result leaves
    // the target as it was.
    target.resize(vertices.count);
    for (std::size_t row = 0; row < vertices.count; ++row) {
        for (std::size_t i = 0; i < width; ++i) {
            const double value = properties[i]->values[row];
            // A double beyond the float range has no float value; the conversion alone would be
            // undefined.
            if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
                // The negated comparison catches NaN as well as infinity, since a comparison with
                // NaN is false.
                throw nonFiniteValue("property \"" + std::string(names[i]) + "\"", row);
            }
            target[row][static_cast<glm::length_t>(i)] = static_cast<float>(value);
        }
    }
    return true;
}

// Positions, normals and texture coordinates that are not finite would spread NaN through
// generated normals, bounds and every pixel the mesh covers.
template <typename Vector>
void checkFinite(const std::vector<Vector>& values, const char* what) {
    for (std::size_t row = 0; row < values.size(); ++row) {
        for (glm::length_t i = 0; i < Vector::length(); ++i) {
            if (!std::isfinite(values[row][i])) {
                throw nonFiniteValue(what, row);
            }
        }
    }
}

// What both loaders return: finite vectors and at least one triangle. A file that yields no
// triangle (random bytes, a face of two corners) is no mesh, however well it parsed.
void checkUsable(const MeshResource& mesh, const std::filesystem::path& path) {
    checkFinite(mesh.positions(), "position");
    checkFinite(mesh.normals(), "normal");
    checkFinite(mesh.textureCoords(), "texture coordinate");
    if (mesh.faces().size() < 3) {
        throw std::runtime_error("Mesh file holds no triangle: " + quotedPath(path));
    }
}

}

// Lower case and with the dot, as loadMesh compares them; a type added here also needs a branch
// there.
const std::set<std::string> supportedMeshImportTypes = {".obj", ".ply"};

// The messages are passed on to the OBJ loader only; a PLY file adds none.
emberlume::MeshResource loadMesh(const std::filesystem::path& path, MeshNormalsAutoGeneration mode,
                                 bool reverseNormals, MeshImportMessages* messages) {
    const std::string extension = lowerCaseExtension(path);
    spdlog::debug("Loading mesh \"{0}\"...", path.generic_string());
    MeshResource mesh;
    if (extension == ".obj") {
        mesh = loadMeshOBJ(path, messages);
    } else if (extension == ".ply") {
        mesh = loadMeshPLY(path);
    } else {
        throw std::runtime_error("Mesh file format not supported");
    }
    checkFaceIndices(mesh);
    // Must come before the padding below: a list padded with zeros is not empty, and no normals
    // would be generated.
    generateMeshNormals(mesh, mode);
    if (reverseNormals) {
        reverseMeshNormals(mesh);
    }
    // The larger size is taken so that the lists grow but do not shrink: 4 positions without
    // texture coordinates get 4 zero pairs.
    mesh.normals().resize(std::max(mesh.normals().size(), mesh.positions().size()), glm::vec3(0.0f));
    mesh.textureCoords().resize(std::max(mesh.textureCoords().size(), mesh.positions().size()), glm::vec2(0.0f));
    return mesh;
}

emberlume::MeshResource loadMeshOBJ(const std::filesystem::path& path, MeshImportMessages* messages) {
    const std::string text = readFileText(path, maxMeshFileBytes);
    if (text.empty()) {
        throw std::runtime_error("Mesh file corrupt: " + quotedPath(path));
    }
    tinyobj::ObjReaderConfig config;
    // Larger polygons are split by the parser, because the loop below accepts only faces of three
    // corners.
    config.triangulate = true;
    config.triangulation_method = "simple";
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromString(text, "", config)) {
        throw std::runtime_error("Failed to load mesh: " + reader.Error());
    }
    // The parser can leave messages although it succeeded; without a receiver they are dropped.
    if (messages && !reader.Error().empty()) {
        messages->errors.push_back(reader.Error());
    }
    if (messages && !reader.Warning().empty()) {
        messages->warnings.push_back(reader.Warning());
    }
    const auto& attrib = reader.GetAttrib();
    spdlog::debug("Processing {0} vertices, {1} normals and {2} texture coordinates...", attrib.vertices.size() / 3,
                  attrib.normals.size() / 3, attrib.texcoords.size() / 2);

    MeshResource mesh("unknown");
    ObjVertexBuilder builder(reader.GetAttrib(), mesh);
    const auto& shapes = reader.GetShapes();
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        const auto& shape = shapes[s];
        spdlog::debug("Processing shape {0} of {1} with {2} faces...", s + 1, shapes.size(),
                      shape.mesh.num_face_vertices.size());
        std::size_t offset = 0;
        for (const auto cornerCount : shape.mesh.num_face_vertices) {
            // The indices of a shape lie in one flat list, so triangle k starts at 3k. A face of
            // another size would shift the ones after it, and a short list would be read past its
            // end.
            if (cornerCount != 3 || offset + 3 > shape.mesh.indices.size()) {
                throw std::runtime_error("Failed to triangulate mesh");
            }
            for (std::size_t corner = 0; corner < 3; ++corner) {
                builder.addCorner(shape.mesh.indices[offset + corner]);
            }
            offset += 3;
        }
    }
    // Without any normal in the file the list holds only placeholders. Clearing it lets
    // generateMeshNormals see that normals are missing.
    if (!builder.hasNormals()) {
        mesh.normals().clear();
    }
    auto& faces = mesh.faces();
    // Swapping the first and third corner turns (0, 1, 2) into (2, 1, 0), which reverses the
    // winding. PLY faces keep the order of their file.
    for (std::size_t k = 0; k + 2 < faces.size(); k += 3) {
        std::swap(faces[k], faces[k + 2]);
    }
    checkUsable(mesh, path);
    return mesh;
}

emberlume::MeshResource loadMeshPLY(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error("Could not open file: " + quotedPath(path));
    }
    const std::vector<std::uint8_t> bytes = readFileBytes(path, maxMeshFileBytes);
    const PlyFile file = PlyFile::parse(bytes);
    logPlyHeader(file);
    const PlyElement* vertices = file.element("vertex");
    // "s", "t" is the other common naming of texture coordinates (assimp writes it).
    const std::array<const char*, 3> uvNames = vertices && hasPlyVectors(*vertices, {"u", "v", ""})
                                                   ? std::array<const char*, 3>{"u", "v", ""}
                                                   : std::array<const char*, 3>{"s", "t", ""};
    // These two tests only look for the properties; their number types are checked when
    // readPlyVectors reads them.
    const bool hasNormals = vertices && hasPlyVectors(*vertices, {"nx", "ny", "nz"});
    const bool hasTextureCoords = vertices && hasPlyVectors(*vertices, uvNames);
    if (!hasNormals) {
        spdlog::debug("Mesh contains no normal data");
    }
    if (!hasTextureCoords) {
        spdlog::debug("Mesh contains no texture coordinate data");
    }
    MeshResource mesh("unknown");
    readPlyFaces(file, mesh);
    spdlog::debug("Processing {0} vertices...", vertices ? vertices->count : 0);
    // The null test comes first, as a file may have faces but no "vertex" element.
    if (!vertices || !readPlyVectors(*vertices, {"x", "y", "z"}, "Vertex data has unsupported data format",
                                     mesh.positions())) {
        throw std::runtime_error("PLY file has no properties \"x\", \"y\", \"z\" of element \"vertex\"");
    }
    if (hasNormals) {
        spdlog::debug("Processing {0} normals...", vertices->count);
        // The result can be ignored: hasPlyVectors has already found the same three names as
        // scalar properties.
        readPlyVectors(*vertices, {"nx", "ny", "nz"}, "Normal data has unsupported data format", mesh.normals());
    }
    if (hasTextureCoords) {
        spdlog::debug("Processing {0} texture coordinates...", vertices->count);
        readPlyVectors(*vertices, uvNames, "Texture coordinate data has unsupported data format",
                       mesh.textureCoords());
    }
    // Possible only now that both faces and positions are read. It also refuses faces in a file
    // whose "vertex" element has no rows.
    checkFaceIndices(mesh);
    checkUsable(mesh, path);
    return mesh;
}

void generateMeshNormals(emberlume::MeshResource& mesh, MeshNormalsAutoGeneration mode) {
    // Normals that came with the file are kept, even if some of them are zero.
    if (mode == MeshNormalsAutoGeneration::none || !mesh.normals().empty()) {
        return;
    }
    checkFaceIndices(mesh);
    spdlog::debug(mode == MeshNormalsAutoGeneration::smooth ? "Computing smooth mesh normals..."
                                                            : "Computing flat mesh normals...");
    // In double precision: the cross product of two edges of finite float positions can exceed
    // the float range, and its normalised direction would then be NaN.
    const auto& p = mesh.positions();
    std::vector<glm::dvec3> sums(p.size(), glm::dvec3(0.0));
    const auto& faces = mesh.faces();
    // Written as k + 2 < size, the condition holds for short lists too; size() - 2 would wrap
    // around for an empty one.
    for (std::size_t k = 0; k + 2 < faces.size(); k += 3) {
        const std::uint32_t i0 = faces[k];
        const std::uint32_t i1 = faces[k + 1];
        const std::uint32_t i2 = faces[k + 2];
        const glm::dvec3 a = glm::dvec3(p[i1]) - glm::dvec3(p[i0]);
        const glm::dvec3 b = glm::dvec3(p[i2]) - glm::dvec3(p[i0]);
        // The normal is b x a, so it faces the side from which the corners run clockwise. For
        // (0,0,0), (1,0,0), (0,1,0) it is (0,0,-1). An OBJ triangle listed in that order was
        // swapped on loading and gets (0,0,1).
        const glm::dvec3 n = glm::cross(b, a);
        for (std::uint32_t index : {i0, i1, i2}) {
            // The cross product is as long as twice the triangle's area, so in smooth mode large
            // triangles weigh more: areas 1 and 3 count as 2 and 6. In flat mode the last triangle
            // that uses a vertex decides, as shared vertices are not split.
            sums[index] = mode == MeshNormalsAutoGeneration::smooth ? sums[index] + n : n;
        }
    }
    auto& normals = mesh.normals();
    // Vertices that no triangle uses, or only triangles without area, keep this zero normal.
    normals.assign(p.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i < sums.size(); ++i) {
        const double length = glm::length(sums[i]);
        // A vertex of no proper triangle has no direction; dividing by zero would make NaN.
        if (length > 0.0) {
            normals[i] = glm::vec3(sums[i] / length);
        }
    }
}

// Only the normals flip; the order of the face corners stays. An empty list is left empty, so
// loadMesh calls this after generating normals.
void reverseMeshNormals(emberlume::MeshResource& mesh) {
    for (auto& normal : mesh.normals()) {
        normal = -normal;
    }
}

}
