/*
 * Checks loading OBJ and PLY meshes, the generation of normals, and the messages for meshes that
 * are refused. loadMesh picks a reader by extension, then keeps the normals of the file or fills
 * them in by the chosen mode, and reverses them on request; loadMeshOBJ is called directly where
 * the mesh is wanted without that step. Inputs are small texts written to a scratch folder,
 * exported cubes and resources built by hand. Vertices are looked up by position where their order
 * is not part of the check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/assets/MeshImport.h"
#include "tests/support/FailureMessage.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"

// Meshes under tests/data/assets were exported by assimp (the PLY files and cube_assimp.obj,
// whose normals assimp generated itself); the big-endian PLY was rewritten from the ASCII
// one by python. data/meshes/cube.obj is the shipped cube.
namespace lumeditor::assets {
namespace {

using emberlume::MeshResource;
using emberlume::test::ScratchFolder;
using emberlume::test::testDataPath;
using Mode = MeshNormalsAutoGeneration;

std::filesystem::path shippedCube() {
    return std::filesystem::path(EMBERLUME_SHIPPED_DATA_DIR) / "meshes/cube.obj";
}

// Returns the text of the runtime error that the load throws. Smooth mode is used, so normals are
// generated too if the mesh gets that far.
std::string meshFailureOf(const std::filesystem::path& path) {
    return emberlume::test::runtimeErrorOf([&] { loadMesh(path, Mode::smooth, false); });
}

// Compares each component with a tolerance of 1e-5, since generated normals carry rounding errors.
void expectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// The "vn" lines of an OBJ file, in file order.
std::vector<glm::vec3> objNormals(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<glm::vec3> normals;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string keyword;
        glm::vec3 n;
        // A line counts when its keyword is exactly "vn" and three numbers follow. The keyword is
        // read first, so blank lines, positions and texture coordinates drop out before the
        // numbers are read.
        if (words >> keyword && keyword == "vn" && words >> n.x >> n.y >> n.z) {
            normals.push_back(n);
        }
    }
    return normals;
}

// Finds the first vertex at exactly this position; where several vertices share it, the later ones
// are not seen. A miss is recorded as a failure and gives 0, so the caller goes on with the first
// vertex.
std::size_t indexOfPosition(const MeshResource& mesh, const glm::vec3& position) {
    for (std::size_t i = 0; i < mesh.positions().size(); ++i) {
        if (mesh.positions()[i] == position) {
            return i;
        }
    }
    ADD_FAILURE() << "no vertex at " << position.x << " " << position.y << " " << position.z;
    return 0;
}

TEST(MeshImportTest, ObjCubeSharesCornersByTheirWholeTriple) {
    struct Row {
        const char* name;
        std::filesystem::path path;
        std::size_t vertices;
        bool fileNormals;
    };
    // Two corners become one vertex when their position, texture coordinate and normal indices all
    // agree. A cube with a normal per side has 6 * 4 = 24 such corners; with no normals, or one
    // normal per position, 8 are left.
    const Row rows[] = {
        {"24 distinct position and normal corners", shippedCube(), 24, true},
        {"positions only", testDataPath("assets/cube_plain.obj"), 8, false},
        {"assimp export with per-vertex normals", testDataPath("assets/cube_assimp.obj"), 8, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const MeshResource mesh = loadMeshOBJ(row.path);
        EXPECT_EQ(mesh.name(), "unknown");
        EXPECT_EQ(mesh.positions().size(), row.vertices);
        // Six sides of two triangles with three corners each make 36 indices, however many
        // vertices are shared.
        EXPECT_EQ(mesh.faces().size(), 36u);
        // loadMeshOBJ leaves the normals empty when the file has none, but gives one texture
        // coordinate per vertex in each case.
        EXPECT_EQ(mesh.normals().size(), row.fileNormals ? row.vertices : 0u);
        EXPECT_EQ(mesh.textureCoords().size(), row.vertices);
        EXPECT_NO_THROW(mesh.validate());
    }
}

TEST(MeshImportTest, GeneratedNormalsFollowTheWindingOfEachFormat) {
    ScratchFolder folder("mesh-winding");
    // One triangle running counter-clockwise seen from +z.
    const auto obj = folder.write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const auto ply = folder.write("tri.ply",
                                  "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                  "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                                  "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    const MeshResource objMesh = loadMesh(obj, Mode::flat, false);
    // The OBJ reader turns the face round, 1 2 3 becoming 2, 1, 0, while the PLY reader keeps the
    // file's order. The generator gives this triangle the normal -z when it is stored as 0, 1, 2,
    // so the same triangle faces +z from OBJ and -z from PLY.
    EXPECT_EQ(objMesh.faces(), (std::vector<std::uint32_t>{2, 1, 0}));
    expectNear(objMesh.normals()[0], {0, 0, 1});

    const MeshResource plyMesh = loadMesh(ply, Mode::flat, false);
    EXPECT_EQ(plyMesh.faces(), (std::vector<std::uint32_t>{0, 1, 2}));
    expectNear(plyMesh.normals()[0], {0, 0, -1});
}

TEST(MeshImportTest, SmoothNormalsMatchThoseAssimpGenerated) {
    const MeshResource ours = loadMesh(testDataPath("assets/cube_plain.obj"), Mode::smooth, false);
    const MeshResource assimp = loadMeshOBJ(testDataPath("assets/cube_assimp.obj"));
    const auto assimpNormals = objNormals(testDataPath("assets/cube_assimp.obj"));
    // Makes sure that the file really brings eight normals, so the values below are assimp's and
    // not generated here.
    ASSERT_EQ(assimpNormals.size(), 8u);
    for (std::size_t i = 0; i < assimp.positions().size(); ++i) {
        SCOPED_TRACE(i);
        // The two files may number their vertices differently, so the match goes by position.
        expectNear(ours.normals()[indexOfPosition(ours, assimp.positions()[i])], assimp.normals()[i]);
    }
}

TEST(MeshImportTest, NormalModesOnACubeWithoutNormals) {
    const auto path = testDataPath("assets/cube_plain.obj");
    struct Row {
        const char* name;
        Mode mode;
        bool reverse;
        glm::vec3 corner;
        glm::vec3 normal;
    };
    // At corner (1, -1, 1) two triangles of the +x side, two of the bottom and one of the +z side
    // meet. They have the same area, so their sum is in proportion to (2, -2, 1), whose length is
    // 3. In flat mode the vertices stay shared, so each triangle overwrites the normal of its
    // corners and the last one in the file wins.
    const Row rows[] = {
        {"none fills zeros", Mode::none, false, {1, 1, 1}, {0, 0, 0}},
        {"none reversed stays zero", Mode::none, true, {1, 1, 1}, {0, 0, 0}},
        {"smooth weights by area", Mode::smooth, false, {1, -1, 1}, {2.0f / 3, -2.0f / 3, 1.0f / 3}},
        {"smooth reversed", Mode::smooth, true, {1, -1, 1}, {-2.0f / 3, 2.0f / 3, -1.0f / 3}},
        {"flat takes the last triangle: bottom", Mode::flat, false, {-1, -1, 1}, {0, -1, 0}},
        {"flat takes the last triangle: top", Mode::flat, false, {-1, 1, -1}, {0, 1, 0}},
        {"flat takes the last triangle: top again", Mode::flat, false, {1, 1, -1}, {0, 1, 0}},
        {"flat reversed", Mode::flat, true, {1, -1, -1}, {0, 1, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const MeshResource mesh = loadMesh(path, row.mode, row.reverse);
        ASSERT_EQ(mesh.normals().size(), 8u);
        expectNear(mesh.normals()[indexOfPosition(mesh, row.corner)], row.normal);
    }
}

TEST(MeshImportTest, FileNormalsAreKeptAndOnlyReversed) {
    ScratchFolder folder("mesh-partial-normals");
    // Only the first face has normals, and (0, 0, 2) is not of unit length, which shows that file
    // normals are not normalised and that missing ones are not generated beside them.
    const auto path = folder.write("partial.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvn 0 0 2\n"
                                                  "f 1//1 2//1 3//1\nf 2 4 3\n");
    const MeshResource kept = loadMesh(path, Mode::smooth, false);
    // Corners with and without a normal are different triples, so six vertices.
    ASSERT_EQ(kept.normals().size(), 6u);
    // Positions 1 and 4 of the file belong to one face each, so the lookup by position is unique
    // for them; positions 2 and 3 each give two vertices.
    expectNear(kept.normals()[indexOfPosition(kept, {0, 0, 0})], {0, 0, 2});
    expectNear(kept.normals()[indexOfPosition(kept, {1, 1, 0})], {0, 0, 0});
    const MeshResource reversed = loadMesh(path, Mode::smooth, true);
    expectNear(reversed.normals()[indexOfPosition(reversed, {0, 0, 0})], {0, 0, -2});
}

TEST(MeshImportTest, PlyEncodingsOfOneMeshLoadEqual) {
    const MeshResource ascii = loadMesh(testDataPath("assets/cube_ascii.ply"), Mode::none, false);
    // PLY vertices are taken as the file lists them, without merging: this export has one for each
    // of the 36 corners.
    EXPECT_EQ(ascii.positions().size(), 36u);
    EXPECT_EQ(ascii.faces().size(), 36u);
    for (const char* file : {"assets/cube_binary_le.ply", "assets/cube_binary_be.ply"}) {
        SCOPED_TRACE(file);
        const MeshResource binary = loadMesh(testDataPath(file), Mode::none, false);
        EXPECT_EQ(binary, ascii);
    }
}

TEST(MeshImportTest, ReversedFlatNormalsOfTheExportedCubePointOutwards) {
    // The PLY winding is kept, and the generator then points the normals of this export inwards,
    // hence the reversal. The cube lies around the origin, so each position points outwards and
    // has to agree with its normal.
    const MeshResource mesh = loadMesh(testDataPath("assets/cube_binary_le.ply"), Mode::flat, true);
    for (std::size_t i = 0; i < mesh.positions().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(glm::dot(mesh.normals()[i], mesh.positions()[i]), 0.5f);
    }
}

TEST(MeshImportTest, PlyNormalsAndTextureCoordinatesComeFromTheFile) {
    const MeshResource mesh = loadMesh(testDataPath("assets/cube_normals_uv.ply"), Mode::none, false);
    const MeshResource obj = loadMesh(shippedCube(), Mode::none, false);
    ASSERT_EQ(mesh.positions().size(), 24u);
    for (std::size_t i = 0; i < mesh.positions().size(); ++i) {
        SCOPED_TRACE(i);
        // The exported file is the shipped cube; every vertex keeps its normal and texture
        // coordinate through the export.
        bool found = false;
        // Vertex order may differ, so each vertex is searched for; position, normal and texture
        // coordinate have to match exactly and in the same vertex j.
        for (std::size_t j = 0; j < obj.positions().size(); ++j) {
            found = found || (obj.positions()[j] == mesh.positions()[i] && obj.normals()[j] == mesh.normals()[i] &&
                              obj.textureCoords()[j] == mesh.textureCoords()[i]);
        }
        EXPECT_TRUE(found);
    }
}

// Builds a small ASCII file. The property arguments bring their own line breaks, and the counts
// are given apart from the body, so that a row can announce more elements than it holds.
std::string plyText(const std::string& vertexProperties, const std::string& faceProperty, const std::string& body,
                    std::size_t vertices, std::size_t faces) {
    return "ply\nformat ascii 1.0\ncomment hand-written\nelement vertex " + std::to_string(vertices) + "\n" +
           vertexProperties + "element face " + std::to_string(faces) + "\n" + faceProperty + "end_header\n" + body;
}

const std::string xyzFloat = "property float x\nproperty float y\nproperty float z\n";
const std::string triangleVertices = "0 0 0\n1 0 0\n0 1 0\n";

TEST(MeshImportTest, PlyValueTypesConvert) {
    ScratchFolder folder("mesh-ply-types");
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::uint32_t> faces;
    };
    // In a list property the first type is that of the count, the second that of the indices.
    // Whichever of these types the file uses, the mesh holds 32-bit indices and float positions.
    const Row rows[] = {
        {"unsigned 32-bit indices", plyText(xyzFloat, "property list uchar uint vertex_indices\n", triangleVertices + "3 2 1 0\n", 3, 1), {2, 1, 0}},
        {"16-bit indices with a 32-bit count", plyText(xyzFloat, "property list uint ushort vertex_indices\n", triangleVertices + "3 0 2 1\n", 3, 1), {0, 2, 1}},
        {"double coordinates", plyText("property double x\nproperty double y\nproperty double z\n", "property list uchar int vertex_indices\n", "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 3, 1), {0, 1, 2}},
        {"the singular property name", plyText(xyzFloat, "property list uchar int vertex_index\n", triangleVertices + "3 0 1 2\n", 3, 1), {0, 1, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const MeshResource mesh = loadMesh(folder.write("mesh.ply", row.text), Mode::none, false);
        EXPECT_EQ(mesh.faces(), row.faces);
        EXPECT_EQ(mesh.positions(), (std::vector<glm::vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
        // Mode none and a file without these properties give zeros, one entry per vertex.
        EXPECT_EQ(mesh.normals(), std::vector<glm::vec3>(3, glm::vec3(0)));
        EXPECT_EQ(mesh.textureCoords(), std::vector<glm::vec2>(3, glm::vec2(0)));
    }
}

TEST(MeshImportTest, RefusesMeshesItCannotUse) {
    ScratchFolder folder("mesh-refusals");
    const std::string indices = "property list uchar int vertex_indices\n";
    struct Row {
        const char* name;
        std::string file;
        std::string text;
        std::string message;
    };
    // OBJ indices start at 1, so 9 is reported as 8. The signed index -1 becomes 4294967295, which
    // is 2^32 - 1, and fails the range check. The bound 202 for the face count is the length of
    // that file in bytes, 184 of header and 18 of vertices. The value 300 exceeds the 255 that an
    // uchar holds.
    const Row rows[] = {
        {"stl", "cube.stl", "solid", "Mesh file format not supported"},
        {"no extension", "cube", "v 0 0 0", "Mesh file format not supported"},
        {"empty obj", "empty.obj", "", "Mesh file corrupt: \"" + (folder / "empty.obj").string() + "\""},
        {"obj index beyond the positions", "far.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n",
         "Mesh vertex index 8 is out of range for 3 entries"},
        {"ply quad", "quad.ply", plyText(xyzFloat, indices, triangleVertices + "0 0 1\n4 0 1 2 3\n", 4, 1),
         "Mesh contains faces with more than 3 vertices, which is not supported"},
        {"ply face of two corners", "two.ply", plyText(xyzFloat, indices, triangleVertices + "2 0 1\n", 3, 1),
         "Mesh contains a face with 2 vertices, at least 3 are needed"},
        {"ply signed 8-bit -1 widens past the vertices", "minus.ply",
         plyText(xyzFloat, "property list uchar char vertex_indices\n", triangleVertices + "3 0 1 -1\n", 3, 1),
         "Mesh vertex index 4294967295 is out of range for 3 entries"},
        {"ply floating point indices", "floatindex.ply",
         plyText(xyzFloat, "property list uchar float vertex_indices\n", triangleVertices + "3 0 1 2\n", 3, 1),
         "Index data has unsupported data format"},
        {"ply integer positions", "intpos.ply",
         plyText("property int x\nproperty int y\nproperty int z\n", indices, triangleVertices + "3 0 1 2\n", 3, 1),
         "Vertex data has unsupported data format"},
        {"ply integer normals", "intnormal.ply",
         plyText(xyzFloat + "property char nx\nproperty char ny\nproperty char nz\n", indices,
                 "0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2\n", 3, 1),
         "Normal data has unsupported data format"},
        {"ply without faces", "noface.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\n" + xyzFloat + "end_header\n" + triangleVertices,
         "PLY file has no list property \"vertex_indices\" of element \"face\""},
        {"ply without z", "noz.ply", plyText("property float x\nproperty float y\n", indices, "0 0\n1 0\n0 1\n3 0 1 2\n", 3, 1),
         "PLY file has no properties \"x\", \"y\", \"z\" of element \"vertex\""},
        {"ply count larger than the file", "huge.ply", plyText(xyzFloat, indices, triangleVertices, 3, 4000000000u),
         "PLY file corrupt: element \"face\" count \"4000000000\" is not a number up to 202"},
        {"ply body shorter than its counts", "short.ply", plyText(xyzFloat, indices, triangleVertices, 3, 1),
         "PLY file corrupt: the body ends before its last element"},
        {"ply value too wide for its type", "wide.ply",
         plyText(xyzFloat, "property list uchar uchar vertex_indices\n", triangleVertices + "3 0 1 300\n", 3, 1),
         "PLY file corrupt: value 300 does not fit its integer type"},
        {"ply missing end of header", "noend.ply", "ply\nformat ascii 1.0\n", "PLY file corrupt: the header has no \"end_header\" line"},
        {"not a ply", "text.ply", "hello\nend_header\n", "PLY file corrupt: the first line is not \"ply\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(meshFailureOf(folder.write(row.file, row.text)), row.message);
    }
    EXPECT_EQ(meshFailureOf(testDataPath("assets/cube_quads.ply")),
              "Mesh contains faces with more than 3 vertices, which is not supported");
    EXPECT_EQ(meshFailureOf(folder / "missing.ply"), "Could not open file: \"" + (folder / "missing.ply").string() + "\"");
}

// Non-finite values once loaded and came out as NaN normals; files without a triangle once
// loaded as an empty mesh and reported success.
TEST(MeshImportTest, RefusesMeshesWithoutFiniteValuesOrATriangle) {
    ScratchFolder folder("mesh-unusable");
    const std::string indices = "property list uchar int vertex_indices\n";
    const std::string oneFace = "3 0 1 2\n";
    std::string randomBytes;
    for (int i = 0; i < 512; ++i) {
        // A fixed formula gives the same bytes, from 0 to 250, in each run.
        randomBytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
    }
    struct Row {
        const char* name;
        std::string file;
        std::string text;
        std::string message;
    };
    // The first value that is not finite is the one named, here x although y and z are infinite as
    // well. 1e300 is a finite double but beyond the largest float, about 3.4e38, so it is refused
    // once a float has to hold it; 1e39 in the OBJ file is treated alike. An OBJ face of two
    // corners is dropped and leaves no triangle, whereas the PLY reader refuses such a face with a
    // message of its own.
    const Row rows[] = {
        {"ply positions nan inf -inf", "nan.ply", plyText(xyzFloat, indices, "nan inf -inf\n1 0 0\n0 1 0\n" + oneFace, 3, 1),
         "Mesh property \"x\" of vertex 0 is not a finite number"},
        {"ply infinite z of the last vertex", "inf.ply",
         plyText(xyzFloat, indices, "0 0 0\n1 0 0\n0 1 inf\n" + oneFace, 3, 1),
         "Mesh property \"z\" of vertex 2 is not a finite number"},
        {"ply double beyond the float range", "wide.ply",
         plyText("property double x\nproperty double y\nproperty double z\n", indices,
                 "0 0 0\n1e300 0 0\n0 1 0\n" + oneFace, 3, 1),
         "Mesh property \"x\" of vertex 1 is not a finite number"},
        {"ply normal nan", "normal.ply",
         plyText(xyzFloat + "property float nx\nproperty float ny\nproperty float nz\n", indices,
                 "0 0 0 0 0 1\n1 0 0 0 nan 1\n0 1 0 0 0 1\n" + oneFace, 3, 1),
         "Mesh property \"ny\" of vertex 1 is not a finite number"},
        {"ply texture coordinate infinite", "uv.ply",
         plyText(xyzFloat + "property float u\nproperty float v\n", indices,
                 "0 0 0 0 0\n1 0 0 1 0\n0 1 0 -inf 1\n" + oneFace, 3, 1),
         "Mesh property \"u\" of vertex 2 is not a finite number"},
        {"obj position beyond the float range", "wide.obj", "v 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n",
         "Mesh position of vertex 1 is not a finite number"},
        {"ply without faces", "noface.ply", plyText(xyzFloat, indices, triangleVertices, 3, 0),
         "Mesh file holds no triangle: \"" + (folder / "noface.ply").string() + "\""},
        {"obj of random bytes", "random.obj", randomBytes,
         "Mesh file holds no triangle: \"" + (folder / "random.obj").string() + "\""},
        {"obj whose only face has two corners", "two.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2\n",
         "Mesh file holds no triangle: \"" + (folder / "two.obj").string() + "\""},
        {"obj of vertices only", "points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n",
         "Mesh file holds no triangle: \"" + (folder / "points.obj").string() + "\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(meshFailureOf(folder.write(row.file, row.text)), row.message);
    }
}

TEST(MeshImportTest, TruncatedBinaryBodyIsRefused) {
    std::ifstream file(testDataPath("assets/cube_binary_be.ply"), std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(file), {});
    ScratchFolder folder("mesh-truncated");
    // The header stays whole, so its counts promise five bytes more than the body has.
    const auto path = folder.write("cut.ply", bytes.substr(0, bytes.size() - 5));
    EXPECT_EQ(meshFailureOf(path), "PLY file corrupt: the body ends before its last element");
}

TEST(MeshImportTest, CapitalExtensionsChooseTheReader) {
    ScratchFolder folder("mesh-case");
    std::filesystem::copy_file(shippedCube(), folder / "cube.OBJ");
    std::filesystem::copy_file(testDataPath("assets/cube_ascii.ply"), folder / "MODEL.PLY");
    // The copies keep their contents, so the counts are those of the lower-case files. Matching
    // ignores case, while the list of supported types stays in lower case with the dot.
    EXPECT_EQ(loadMesh(folder / "cube.OBJ", Mode::none, false).positions().size(), 24u);
    EXPECT_EQ(loadMesh(folder / "MODEL.PLY", Mode::none, false).positions().size(), 36u);
    EXPECT_EQ(std::vector<std::string>(supportedMeshImportTypes.begin(), supportedMeshImportTypes.end()),
              (std::vector<std::string>{".obj", ".ply"}));
}

TEST(MeshImportTest, NormalGenerationRefusesIndicesPastThePositions) {
    MeshResource mesh("broken");
    mesh.positions() = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Index 7 with three positions: the call has to throw before it stores a normal, so the mesh
    // stays without any.
    mesh.faces() = {0, 1, 7};
    EXPECT_THROW(generateMeshNormals(mesh, Mode::smooth), std::runtime_error);
    EXPECT_TRUE(mesh.normals().empty());
}

// Found by fuzzing: finite positions whose edges' cross product exceeds the float range once
// gave NaN normals.
TEST(MeshImportTest, HugeCoordinatesGiveFiniteUnitNormals) {
    struct Row {
        const char* name;
        Mode mode;
    };
    for (const Row& row : {Row{"smooth", Mode::smooth}, Row{"flat", Mode::flat}}) {
        SCOPED_TRACE(row.name);
        MeshResource mesh("huge");
        // The edge from vertex 0 to vertex 1 is 6e38 long, already beyond the float range of about
        // 3.4e38 before a product is taken. Both triangles run the same way round, so the normals
        // at the two shared vertices do not cancel out.
        mesh.positions() = {{-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}, {0, -3e38f, 0}};
        mesh.faces() = {0, 1, 2, 0, 3, 1};
        generateMeshNormals(mesh, row.mode);
        for (const auto& normal : mesh.normals()) {
            expectNear(normal, {0, 0, -1});
        }
    }
}

TEST(MeshImportTest, DegenerateTrianglesLeaveZeroNormalsNotNan) {
    MeshResource mesh("flat");
    // Three points on one line give a cross product of zero, and the fourth position belongs to no
    // face. Both leave a sum of zero, which must not be divided by its own length.
    mesh.positions() = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 5, 5}};
    mesh.faces() = {0, 1, 2};
    generateMeshNormals(mesh, Mode::smooth);
    for (const auto& normal : mesh.normals()) {
        EXPECT_EQ(normal, glm::vec3(0.0f));
    }
}

}
}
