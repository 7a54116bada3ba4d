/*
 * Checks the vertex and index arrays that the geometry functions compute, without a graphics
 * context. Grids are unindexed quads with four floats per position and a parallel array holding
 * each vertex's centre line; spheres are indexed, with three floats per position and normal; the
 * fixed quads are six plain vertices. The functions are called with plain numbers and share no
 * state here, so the tests can run in any order. Expected sizes follow from counting lines, rings
 * and segments, and unusable input gives either empty arrays or std::length_error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/rendering/MeshGeometry.h"

using namespace lumeditor::rendering;

TEST(MeshGeometry, GridLineCounts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        std::string name;
        float width, minimum, maximum, step;
        std::size_t vertices;
    };
    // Lines stand at minimum, minimum + step and so on, with the maximum left out, and each takes
    // six vertices in both directions. From -50 to 50 that is 100 * 2 * 6 = 1200; a step of 0.25
    // from 0 to 1 gives 4 * 2 * 6 = 48. A step beyond the range still leaves the line at the
    // minimum, hence 12. Steps that cannot advance give an empty grid instead of an endless loop.
    const std::vector<Row> rows{
        {"the pipeline's grid", 0.08f, -50.0f, 50.0f, 1.0f, 1200},
        {"one line each way", 0.08f, 0.0f, 1.0f, 1.0f, 12},
        {"minimum equal to maximum", 0.08f, 1.0f, 1.0f, 1.0f, 0},
        {"maximum below minimum", 0.08f, 2.0f, 1.0f, 1.0f, 0},
        {"zero step never reaches the maximum", 0.08f, 0.0f, 1.0f, 0.0f, 0},
        {"negative step", 0.08f, 0.0f, 1.0f, -1.0f, 0},
        {"NaN step", 0.08f, 0.0f, 1.0f, nan, 0},
        {"NaN bounds", 0.08f, nan, 1.0f, 1.0f, 0},
        {"step beyond the range", 0.1f, 0.0f, 1.0f, 5.0f, 12},
        {"fractional step", 0.1f, 0.0f, 1.0f, 0.25f, 48},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto grid = gridGeometry(row.width, row.minimum, row.maximum, row.step);
        EXPECT_EQ(grid.vertexCount(), row.vertices);
        EXPECT_EQ(grid.linePositions.size(), grid.positions.size());
        EXPECT_EQ(grid.positions.size() % 4, 0u);
    }
    // A positive step, so not one of the empty cases: it asks for about a billion lines each way,
    // or 12 billion vertices, and is refused by an exception.
    EXPECT_THROW(gridGeometry(0.1f, 0.0f, 1.0f, 1e-9f), std::length_error);
}

TEST(MeshGeometry, GridVerticesStraddleTheirCentreLines) {
    auto grid = gridGeometry(0.08f, -50.0f, 50.0f, 1.0f);
    // Asserted because the loop and the fixed split at 600 below rely on this count.
    ASSERT_EQ(grid.vertexCount(), 1200u);
    std::set<float> zLines;
    std::set<float> xLines;
    for (std::size_t v = 0; v < grid.vertexCount(); ++v) {
        const float* position = &grid.positions[v * 4];
        const float* line = &grid.linePositions[v * 4];
        EXPECT_EQ(position[1], 0.0f);
        EXPECT_EQ(position[3], 1.0f);
        EXPECT_EQ(line[3], 1.0f);
        // The first 100 lines * 6 vertices run along Z and are spaced in X; the second half swaps
        // the two axes.
        bool parallelToZ = v < 600;
        int across = parallelToZ ? 0 : 2;
        int along = parallelToZ ? 2 : 0;
        // Half the width of 0.08 to either side of the centre line.
        EXPECT_NEAR(std::abs(position[across] - line[across]), 0.04f, 1e-5f) << "vertex " << v;
        EXPECT_EQ(position[along], line[along]) << "vertex " << v;
        // The quads reach the full extent at both ends, even though the last centre line lies at
        // 49.
        EXPECT_TRUE(line[along] == -50.0f || line[along] == 50.0f) << "vertex " << v;
        (parallelToZ ? zLines : xLines).insert(line[across]);
    }
    // Sets merge the six equal entries of each line, so 100 means that no line is missing or
    // doubled.
    EXPECT_EQ(zLines.size(), 100u);
    EXPECT_EQ(*zLines.begin(), -50.0f);
    EXPECT_EQ(*zLines.rbegin(), 49.0f);
    EXPECT_EQ(xLines, zLines);
    // The first quad of the first line, vertex by vertex.
    const std::vector<float> firstQuad{-50.04f, 0, -50, 1, -49.96f, 0, -50, 1, -50.04f, 0, 50, 1,
                                       -49.96f, 0, -50, 1, -49.96f, 0, 50,  1, -50.04f, 0, 50, 1};
    // The line at x = -50 widened by 0.04 gives the edges -50.04 and -49.96, split into two
    // triangles that share a diagonal.
    for (std::size_t i = 0; i < firstQuad.size(); ++i) {
        EXPECT_NEAR(grid.positions[i], firstQuad[i], 1e-5f) << "float " << i;
    }
}

TEST(MeshGeometry, SphereOfThePreview) {
    // The first argument is the diameter, so the radius is 0.1. The 24 * 24 vertices span 23 * 23
    // quads of six indices, which makes 3174.
    auto sphere = sphereGeometry(0.2f, 24, 24);
    ASSERT_EQ(sphere.vertexCount(), 576u);
    ASSERT_EQ(sphere.indices.size(), 3174u);
    EXPECT_EQ(sphere.normals.size(), 576u * 3);
    EXPECT_EQ(sphere.textureCoords.size(), 576u * 2);
    for (std::size_t v = 0; v < 576; ++v) {
        glm::vec3 normal(sphere.normals[v * 3], sphere.normals[v * 3 + 1], sphere.normals[v * 3 + 2]);
        glm::vec3 position(sphere.positions[v * 3], sphere.positions[v * 3 + 1], sphere.positions[v * 3 + 2]);
        EXPECT_NEAR(glm::length(normal), 1.0f, 1e-6f) << "vertex " << v;
        // The sphere is centred on the origin, so a position is its normal times the radius.
        EXPECT_NEAR(glm::length(position - normal * 0.1f), 0.0f, 1e-6f) << "vertex " << v;
    }
    struct Row {
        std::string name;
        std::size_t vertex;
        glm::vec3 position;
        glm::vec2 textureCoord;
    };
    // A vertex index is ring * 24 + segment, and texture coordinates divide by 23, so they reach
    // exactly 1. Ring 12 lies just above the equator at y = 0.0068. Its segments 0 and 23 share a
    // position but have u = 0 and u = 1, which lets a texture wrap without running backwards
    // across the seam.
    const std::vector<Row> rows{
        {"first ring is the pole at -Y", 5, {0, -0.1f, 0}, {5.0f / 23, 0}},
        {"last ring is the pole at +Y", 23 * 24 + 7, {0, 0.1f, 0}, {7.0f / 23, 1}},
        {"equator-near ring starts at -Z", 12 * 24, {0, std::sin(12 * M_PI / 23 - M_PI / 2) * 0.1f,
                                                     -std::sin(12 * M_PI / 23) * 0.1f}, {0, 12.0f / 23}},
        {"seam closes the ring", 12 * 24 + 23, {0, std::sin(12 * M_PI / 23 - M_PI / 2) * 0.1f,
                                                -std::sin(12 * M_PI / 23) * 0.1f}, {1, 12.0f / 23}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(sphere.positions[row.vertex * 3 + i], row.position[i], 1e-6f);
        }
        EXPECT_NEAR(sphere.textureCoords[row.vertex * 2], row.textureCoord.x, 1e-6f);
        EXPECT_NEAR(sphere.textureCoords[row.vertex * 2 + 1], row.textureCoord.y, 1e-6f);
    }
    // Vertex 24 sits one ring above vertex 0, so each quad joins two neighbouring rings.
    const std::vector<std::uint32_t> firstQuad{0, 1, 24, 1, 25, 24};
    EXPECT_EQ(std::vector<std::uint32_t>(sphere.indices.begin(), sphere.indices.begin() + 6), firstQuad);
    // Works out to 550, 551, 574 and 551, 575, 574, ending at 575, the last vertex there is.
    const std::vector<std::uint32_t> lastQuad{22 * 24 + 22, 22 * 24 + 23, 23 * 24 + 22,
                                              22 * 24 + 23, 23 * 24 + 23, 23 * 24 + 22};
    EXPECT_EQ(std::vector<std::uint32_t>(sphere.indices.end() - 6, sphere.indices.end()), lastQuad);
}

TEST(MeshGeometry, DegenerateSpheresAreEmpty) {
    struct Row {
        std::string name;
        std::uint32_t rings, segments;
        std::size_t vertices, indices;
    };
    // Both counts must be at least 2, as angles and coordinates divide by the count minus one.
    // From there on the indices number (rings - 1) * (segments - 1) * 6: for 3 and 5 that is 2 * 4
    // * 6 = 48.
    const std::vector<Row> rows{
        {"no rings", 0, 24, 0, 0},
        {"one ring would divide by zero", 1, 24, 0, 0},
        {"one segment would divide by zero", 24, 1, 0, 0},
        {"smallest sphere", 2, 2, 4, 6},
        {"more segments than rings", 3, 5, 15, 48},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto sphere = sphereGeometry(1.0f, row.rings, row.segments);
        EXPECT_EQ(sphere.vertexCount(), row.vertices);
        EXPECT_EQ(sphere.indices.size(), row.indices);
        for (float value : sphere.positions) {
            EXPECT_TRUE(std::isfinite(value));
        }
    }
    // 70000 * 70000 is 4.9 billion vertices, more than a 32-bit index can number.
    EXPECT_THROW(sphereGeometry(1.0f, 70000, 70000), std::length_error);
}

TEST(MeshGeometry, FixedQuads) {
    EXPECT_EQ(screenQuadPositions(),
              (std::vector<float>{-1, -1, 0, 0, 1, -1, 0, 0, -1, 1, 0, 0, 1, -1, 0, 0, 1, 1, 0, 0, -1, 1, 0, 0}));
    // Width and height are halved around the origin, so 0.2 by 0.4 gives corners at 0.1 and 0.2.
    // The vertex order matches that of the texture coordinates below, which puts (0, 0) at the
    // lower left.
    EXPECT_EQ(spritePositions(0.2f, 0.4f), (std::vector<float>{-0.1f, -0.2f, 0, 0.1f, -0.2f, 0, -0.1f, 0.2f, 0,
                                                              0.1f, -0.2f, 0, 0.1f, 0.2f, 0, -0.1f, 0.2f, 0}));
    EXPECT_EQ(spriteNormals().size(), 18u);
    for (std::size_t v = 0; v < 6; ++v) {
        EXPECT_EQ(spriteNormals()[v * 3 + 2], 1.0f);
    }
    EXPECT_EQ(quadTextureCoords(), (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1}));
    auto ground = groundPositions();
    ASSERT_EQ(ground.size(), 18u);
    for (std::size_t v = 0; v < 6; ++v) {
        // The same height as the lower pole of a sphere with diameter 0.2, which therefore touches
        // the ground.
        EXPECT_EQ(ground[v * 3 + 1], -0.1f);
        EXPECT_EQ(std::abs(ground[v * 3]), 1.0f);
        EXPECT_EQ(std::abs(ground[v * 3 + 2]), 1.0f);
    }
}
