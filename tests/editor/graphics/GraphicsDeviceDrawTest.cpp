/*
 * Draws small triangles through the device into an off-screen texture of 32 by 32 pixels, reads it
 * back and checks it pixel by pixel. SetUp makes the target, its frame buffer and a shader that
 * turns an integer id into a plain colour; the tests build their input with layout and command and
 * hand the triangles they expect to expectTriangles. That helper works out the coverage on the CPU
 * from clip coordinates, independently of the GPU. Other tests cover refused commands and frame
 * buffers, a depth-only target and a scaled copy. Tests that draw several rows clear the target
 * before each one.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/GlTestContext.h"
#include "tests/support/PngFile.h"

namespace lumeditor::graphics {
namespace {

// Side of the square target in pixels. The viewport, the coverage arithmetic and the read-back all
// use it, so they change together.
constexpr std::uint32_t size = 32;

// Positions in clip space; the colour is picked by an integer id, which only arrives intact
// when the attribute is fed with the integer pointer call.
const char* colorIdVertexSource = R"(#version 330 core
layout(location = 0) in vec2 a_Position;
layout(location = 1) in uint a_ColorId;
layout(location = 2) in vec2 a_Offset;
flat out uint v_ColorId;
void main() {
    v_ColorId = a_ColorId;
    gl_Position = vec4(a_Position + a_Offset, 0.0, 1.0);
}
)";

// An id of 3 or more comes out yellow, so a damaged id shows as a colour that no triangle test
// expects instead of reading past the palette.
const char* paletteFragmentSource = R"(#version 330 core
flat in uint v_ColorId;
out vec4 o_Color;
void main() {
    const vec4 palette[3] = vec4[3](vec4(1.0, 0.0, 0.0, 1.0), vec4(0.0, 1.0, 0.0, 1.0), vec4(0.0, 0.0, 1.0, 1.0));
    o_Color = v_ColorId < 3u ? palette[v_ColorId] : vec4(1.0, 1.0, 0.0, 1.0);
}
)";

struct Pixel {
    std::uint8_t r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

// Lets a failed comparison print the colour. The casts matter because a stream writes a uint8_t as
// a character, not as a number.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

// Matches the clear colour (0, 0, 0, 1) that the tests use, including its full alpha.
const Pixel clear{0, 0, 0, 255};
const Pixel red{255, 0, 0, 255};
const Pixel green{0, 255, 0, 255};
const Pixel blue{0, 0, 255, 255};

// A triangle given in clip space, to tell which pixels it must cover. Pixel centres within
// `margin` pixels of an edge are left to the rasteriser's tie rules.
struct Triangle {
    // Three corners as x, y pairs in clip space, in either winding.
    std::array<float, 6> clip;

    // The smallest distance, in pixels, of the pixel centre from the three edges: positive
    // inside, negative outside, whatever the winding.
    float inset(int x, int y) const {
        // Maps clip space from -1..1 to 0..32 pixels: -0.9 becomes 1.6 and 0.9 becomes 30.4.
        auto px = [](float c) { return (c * 0.5f + 0.5f) * size; };
        float fx = x + 0.5f;
        float fy = y + 0.5f;
        // Twice the signed area, negative for a clockwise triangle with y up. Its sign turns the
        // edge distances round so that inside is positive: lowerLeft gives -(28.8 * 28.8), so its
        // orientation is -1.
        float area = (px(clip[2]) - px(clip[0])) * (px(clip[5]) - px(clip[1])) -
                     (px(clip[3]) - px(clip[1])) * (px(clip[4]) - px(clip[0]));
        float orientation = area > 0 ? 1.0f : -1.0f;
        float smallest = INFINITY;
        for (int i = 0; i < 3; ++i) {
            float ax = px(clip[i * 2]), ay = px(clip[i * 2 + 1]);
            // The remainder leads the third edge back to the first corner: for i = 2 the indices 6
            // and 7 become 0 and 1.
            float bx = px(clip[(i * 2 + 2) % 6]), by = px(clip[(i * 2 + 3) % 6]);
            // Signed distance from the line through the edge, by cross product over edge length.
            // For lowerLeft and pixel (5, 5), with its centre at 5.5, the left and bottom edges
            // both give 5.5 - 1.6 = 3.9 and the long edge 14.8, so the inset is 3.9.
            float distance = ((bx - ax) * (fy - ay) - (by - ay) * (fx - ax)) / std::hypot(bx - ax, by - ay);
            smallest = std::min(smallest, orientation * distance);
        }
        return smallest;
    }

    static constexpr float margin = 0.75f;
    bool clearlyInside(int x, int y) const { return inset(x, y) >= margin; }
    // Not the opposite of clearlyInside: pixels with an inset between -0.75 and 0.75 are neither,
    // and the comparisons skip them.
    bool clearlyOutside(int x, int y) const { return inset(x, y) <= -margin; }
};

class GraphicsDeviceDrawTest : public ::testing::Test {
protected:
    // Declared before device, which is a reference to the device it owns.
    emberlume::test::GlTestContext gl;
    GraphicsDevice& device = *gl.device;
    std::uint32_t target = invalidHandle;
    std::uint32_t frameBuffer = invalidHandle;
    std::uint32_t program = invalidHandle;

    void SetUp() override {
        auto colorTarget = gl.createColorTarget(size, size);
        target = colorTarget.texture;
        frameBuffer = colorTarget.frameBuffer;
        program = device.createShaderProgram(colorIdVertexSource, paletteFragmentSource, "", "", nullptr, 0);
        // A fatal failure in SetUp keeps the test body from running, so no test draws without its
        // shader.
        ASSERT_NE(program, invalidHandle);
        device.setViewport(0, 0, size, size);
        device.clearFrameBufferColor(frameBuffer, 0.0f, 0.0f, 0.0f, 1.0f);
    }

    // Vertices: positions (two floats), colour ids (uint32) and instance offsets (two floats
    // per instance) in three buffers.
    std::uint32_t layout(const std::vector<float>& positions, const std::vector<std::uint32_t>& ids,
        const std::vector<float>& offsets, const std::vector<std::uint32_t>& indices) {
        // Sizes are in bytes, and both float and uint32 take four. The order of the buffers
        // matches the shader's locations: position, colour id, offset.
        std::uint32_t buffers[3] = {
            device.createBuffer(BufferType::attribute, positions.size() * 4, positions.data()),
            device.createBuffer(BufferType::attribute, ids.size() * 4, ids.data()),
            device.createBuffer(BufferType::attribute, offsets.size() * 4, offsets.data()),
        };
        // Without indices the layout has no index buffer and suits only the array draws.
        std::uint32_t index = indices.empty()
            ? invalidHandle
            : device.createBuffer(BufferType::index, indices.size() * 4, indices.data());
        VertexLayoutDescription description;
        description.attributes[0] = {0, 0, 2, DataType::float32, 0, 0, 0};
        description.attributes[1] = {1, 1, 1, DataType::uint32, 0, 0, 0};
        // The trailing 1 sets the offsets apart as per-instance data, while positions and ids
        // advance per vertex. A draw without instances reads the first offset for all its
        // vertices.
        description.attributes[2] = {2, 2, 2, DataType::float32, 0, 0, 1};
        description.attributeCount = 3;
        return device.createVertexLayout(index, buffers, 3, description);
    }

    // Fills in what a valid triangle draw needs; first index, base vertex, instance count and
    // render state keep their defaults for the tests to change.
    DrawCommand command(std::uint32_t vertexLayout, GeometryDescription::Type type, std::uint32_t count) {
        DrawCommand draw;
        draw.type = type;
        draw.primitive = GeometryDescription::Primitive::triangles;
        draw.vertexLayout = vertexLayout;
        draw.count = count;
        draw.frameBuffer = frameBuffer;
        draw.shader = program;
        return draw;
    }

    Pixel at(const std::vector<std::uint8_t>& pixels, int x, int y) const {
        // Row 0 is the bottom of the picture, as y points up in window coordinates, so no flip is
        // needed to match Triangle::inset.
        const auto* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // Compares every pixel whose centre is clearly inside or outside the triangles with the
    // colour the triangle gives it; pixels on an edge are left to the rasteriser's tie rules.
    void expectTriangles(const std::vector<std::pair<Triangle, Pixel>>& triangles) {
        auto pixels = gl.readTexture(target, size, size);
        int compared = 0;
        for (int y = 0; y < static_cast<int>(size); ++y) {
            for (int x = 0; x < static_cast<int>(size); ++x) {
                // A pixel outside all the triangles must still have the clear colour, so an empty
                // list asks for an untouched target.
                Pixel expected = clear;
                bool decided = true;
                for (const auto& [triangle, color] : triangles) {
                    if (triangle.clearlyInside(x, y)) {
                        // A later triangle replaces an earlier one, just as a later draw would, so
                        // the list has to be in drawing order.
                        expected = color;
                    } else if (!triangle.clearlyOutside(x, y)) {
                        // One close edge is enough to leave the pixel out, even if another
                        // triangle clearly covers it.
                        decided = false;
                    }
                }
                if (!decided) {
                    continue;
                }
                ++compared;
                // A failure here returns from this helper only; the calling test goes on with its
                // next statement.
                ASSERT_EQ(at(pixels, x, y), expected) << "pixel (" << x << ", " << y << ")";
            }
        }
        // More than 512 of the 1024 pixels must have been compared, so that the check cannot pass
        // by skipping nearly everything.
        EXPECT_GT(compared, static_cast<int>(size * size / 2));
    }
};

// Clockwise in window coordinates (y up): the device's front faces.
const std::vector<float> twoTriangles = {
    -0.9f, -0.9f, -0.9f, 0.9f, 0.9f, -0.9f,  // lower left, clockwise
    0.2f, 0.9f, 0.9f, 0.9f, 0.9f, 0.2f,  // upper right corner, clockwise
};
// The same corners as the two halves of twoTriangles; a change to one has to be made in the other.
const Triangle lowerLeft{{-0.9f, -0.9f, -0.9f, 0.9f, 0.9f, -0.9f}};
const Triangle upperRight{{0.2f, 0.9f, 0.9f, 0.9f, 0.9f, 0.2f}};

TEST_F(GraphicsDeviceDrawTest, ATriangleIsDrawnOffScreenAndReadBackPixelByPixel) {
    // Id 2 picks blue, the last palette entry, and the empty index list makes this a layout for an
    // array draw.
    std::uint32_t vertexLayout = layout({-0.9f, -0.9f, -0.9f, 0.9f, 0.9f, -0.9f}, {2, 2, 2}, {0, 0}, {});
    DrawCommand draw = command(vertexLayout, GeometryDescription::Type::arrays, 3);
    device.draw(draw);

    auto pixels = gl.readTexture(target, size, size);
    // The picture is written before the comparison, so it is there to look at when the comparison
    // fails.
    auto path = (std::filesystem::temp_directory_path() / "emberlume-device-triangle.png").string();
    emberlume::test::writeRgbaPng(path, size, size, pixels);
    std::cout << "frame written to " << path << "\n";
    expectTriangles({{lowerLeft, blue}});
}

TEST_F(GraphicsDeviceDrawTest, EveryGeometryTypeReadsTheVerticesItNames) {
    // Vertices 0-2 form the lower-left triangle, 3-5 the upper-right one; the index buffer
    // names the first triangle twice before the second, so an index read from byte 24 is the
    // only way to reach the second with `first`.
    std::vector<std::uint32_t> ids = {0, 0, 0, 1, 1, 1};
    // With first = 6 the draw starts at the third group, 3 4 5. With first = 0 and a base vertex
    // of 3, the indices 0 1 2 become 3 4 5 as well, which gives the same triangle by another
    // route.
    std::vector<std::uint32_t> indices = {0, 1, 2, 0, 1, 2, 3, 4, 5};
    struct Case {
        std::string name;
        GeometryDescription::Type type;
        std::uint32_t count;
        std::uint32_t first;
        std::int32_t baseVertex;
        std::uint32_t instanceCount;
        std::vector<float> offsets;
        std::vector<std::pair<Triangle, Pixel>> expected;
    };
    // The lower-left triangle raised by the second instance's offset of 0.5: -0.9 becomes -0.4 and
    // 0.9 becomes 1.4. The part above 1 is clipped at the top of the target.
    const Triangle shiftedUp{{-0.9f, -0.4f, -0.9f, 1.4f, 0.9f, -0.4f}};
    // The rows without instancing carry an instance count of 0 and must draw all the same. The
    // instanced array row has two offsets, one for each instance.
    const std::vector<Case> cases = {
        {"arrays of both", GeometryDescription::Type::arrays, 6, 0, 0, 0, {0, 0},
            {{lowerLeft, red}, {upperRight, green}}},
        {"elements from index 6", GeometryDescription::Type::elements, 3, 6, 0, 0, {0, 0}, {{upperRight, green}}},
        {"elements from index 0", GeometryDescription::Type::elements, 3, 0, 0, 0, {0, 0}, {{lowerLeft, red}}},
        {"elements with base vertex 3", GeometryDescription::Type::elementsBaseVertex, 3, 0, 3, 0, {0, 0},
            {{upperRight, green}}},
        {"instanced arrays, second instance moved up", GeometryDescription::Type::arraysInstanced, 3, 0, 0, 2,
            {0, 0, 0, 0.5f}, {{lowerLeft, red}, {shiftedUp, red}}},
        {"instanced elements from index 6", GeometryDescription::Type::elementsInstanced, 3, 6, 0, 1, {0, 0},
            {{upperRight, green}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Without this, triangles of the row before would still be in the target and be taken for
        // this row's.
        device.clearFrameBufferColor(frameBuffer, 0.0f, 0.0f, 0.0f, 1.0f);
        DrawCommand draw = command(layout(twoTriangles, ids, row.offsets, indices), row.type, row.count);
        draw.first = row.first;
        draw.baseVertex = row.baseVertex;
        draw.instanceCount = row.instanceCount;
        device.draw(draw);
        expectTriangles(row.expected);
    }
}

TEST_F(GraphicsDeviceDrawTest, ClockwiseTrianglesAreFrontFaces) {
    struct Case {
        std::string name;
        bool clockwise;
        Face culled;
        bool drawn;
    };
    // OpenGL by itself treats counter-clockwise triangles as front faces, so these rows fail if
    // the device leaves that default in place.
    const std::vector<Case> cases = {
        {"clockwise, back faces culled", true, Face::back, true},
        {"clockwise, front faces culled", true, Face::front, false},
        {"counter-clockwise, back faces culled", false, Face::back, false},
        {"counter-clockwise, front faces culled", false, Face::front, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        device.clearFrameBufferColor(frameBuffer, 0.0f, 0.0f, 0.0f, 1.0f);
        // Both lists hold the same three corners, the second with the last two swapped. The
        // covered pixels are the same, so lowerLeft serves for either winding.
        std::vector<float> positions = row.clockwise ? std::vector<float>{-0.9f, -0.9f, -0.9f, 0.9f, 0.9f, -0.9f}
                                                     : std::vector<float>{-0.9f, -0.9f, 0.9f, -0.9f, -0.9f, 0.9f};
        DrawCommand draw = command(layout(positions, {0, 0, 0}, {0, 0}, {}), GeometryDescription::Type::arrays, 3);
        draw.renderState.cull = 1;
        draw.renderState.cullFace = static_cast<std::int32_t>(row.culled);
        device.draw(draw);
        // A culled triangle leaves the whole target in the clear colour, which the empty list
        // checks.
        expectTriangles(row.drawn ? std::vector<std::pair<Triangle, Pixel>>{{lowerLeft, red}}
                                  : std::vector<std::pair<Triangle, Pixel>>{});
    }
}

TEST_F(GraphicsDeviceDrawTest, CommandsWithNothingToDrawReturnBeforeAnyLookUp) {
    struct Case {
        std::string name;
        GeometryDescription::Type type;
        std::uint32_t count;
        std::uint32_t instanceCount;
    };
    const std::vector<Case> cases = {
        {"arrays, count 0", GeometryDescription::Type::arrays, 0, 5},
        {"elements, count 0", GeometryDescription::Type::elements, 0, 5},
        {"base vertex, count 0", GeometryDescription::Type::elementsBaseVertex, 0, 5},
        {"instanced arrays, no instances", GeometryDescription::Type::arraysInstanced, 3, 0},
        {"instanced elements, count 0", GeometryDescription::Type::elementsInstanced, 0, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        DrawCommand draw;
        draw.type = row.type;
        draw.count = row.count;
        draw.instanceCount = row.instanceCount;
        // More textures than the 16 a draw may have, and no layout, shader or frame buffer is set
        // either. A command that got as far as the checks would throw, so the lack of an exception
        // shows the early return.
        draw.textureCount = 99;
        EXPECT_NO_THROW(device.draw(draw));
    }
}

TEST_F(GraphicsDeviceDrawTest, InvalidCommandsAreRefusedBeforeAnythingIsDrawn) {
    std::uint32_t vertexLayout = layout({-0.9f, -0.9f, -0.9f, 0.9f, 0.9f, -0.9f}, {0, 0, 0}, {0, 0}, {});
    struct Case {
        std::string name;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*change)(DrawCommand&);
        std::string message;
    };
    const std::vector<Case> cases = {
        {"seventeen textures", [](DrawCommand& d) { d.textureCount = 17; }, "Draw with 17 textures (at most 16)"},
        {"primitive past the table", [](DrawCommand& d) { d.primitive = static_cast<GeometryDescription::Primitive>(5); },
            "Invalid GeometryDescription::Primitive value 5 (valid values are 0 to 4)"},
        {"blend factor past the table", [](DrawCommand& d) { d.renderState.blendSrcRgb = 10; d.renderState.blendDstRgb = 1; },
            "Invalid BlendFactor value 10 (valid values are 0 to 9)"},
        {"negative depth function", [](DrawCommand& d) { d.renderState.depthFunction = -2; },
            "Invalid DepthFunction value -2 (valid values are 0 to 7)"},
        {"polygon mode past the table", [](DrawCommand& d) { d.renderState.polygonMode = 3; },
            "Invalid PolygonMode value 3 (valid values are 0 to 2)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        DrawCommand draw = command(vertexLayout, GeometryDescription::Type::arrays, 3);
        // Blending is asked for in every row, so that a device which applied state before checking
        // the command would leave GL_BLEND enabled and be caught below.
        draw.renderState.blend = 1;
        row.change(draw);
        try {
            device.draw(draw);
            ADD_FAILURE() << "no exception";
        } catch (const GraphicsDeviceException& error) {
            // Compares the text, not the pointers, because row.message is a std::string.
            EXPECT_EQ(error.what(), row.message);
        }
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "state changed by a refused command";
        // No clear is needed between the rows: none of them may draw, so the target must still be
        // as SetUp left it.
        expectTriangles({});
    }
    DrawCommand missingTexture = command(vertexLayout, GeometryDescription::Type::arrays, 3);
    missingTexture.textureCount = 1;
    // No texture was created with handle 42. The count of 1 is within the limit, so it is the
    // look-up that fails, with a different exception type from the checks above.
    missingTexture.textures[0] = 42;
    EXPECT_THROW(device.draw(missingTexture), std::out_of_range);
    DrawCommand missingProgram = command(vertexLayout, GeometryDescription::Type::arrays, 3);
    missingProgram.shader = 42;
    EXPECT_THROW(device.draw(missingProgram), std::out_of_range);
}

TEST_F(GraphicsDeviceDrawTest, AnIncompleteFramebufferIsReportedWithItsStatus) {
    FrameBufferAttachment missing(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, 77);
    try {
        device.createFrameBuffer(&missing, 1);
        FAIL() << "no exception";
    } catch (const GraphicsDeviceException& error) {
        // 36055 is 0x8CD7, OpenGL's GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT.
        EXPECT_EQ(std::string(error.what()), "Failed to create frame buffer, reported status is 36055");
    }
    // The texture is a real one here, so the buffer value is the only thing wrong with this
    // attachment.
    FrameBufferAttachment pastTheTable(
        static_cast<FrameBufferAttachment::Buffer>(9), FrameBufferAttachment::Target::texture, target);
    try {
        device.createFrameBuffer(&pastTheTable, 1);
        FAIL() << "no exception";
    } catch (const GraphicsDeviceException& error) {
        EXPECT_STREQ(error.what(), "Invalid FrameBufferAttachment::Buffer value 9 (valid values are 0 to 8)");
    }
    // The refused framebuffers took no handle.
    FrameBufferAttachment color(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, target);
    EXPECT_EQ(device.createFrameBuffer(&color, 1), 2u);
}

TEST_F(GraphicsDeviceDrawTest, ADepthOnlyFramebufferTakesDepthWithoutColourOutput) {
    std::uint32_t depth =
        device.create2dTexture(TextureDataFormat::depth24, size, size, DataType::float32, PixelFormat::depth, false, nullptr);
    FrameBufferAttachment attachment(FrameBufferAttachment::Buffer::depth, FrameBufferAttachment::Target::texture, depth);
    std::uint32_t depthOnly = device.createFrameBuffer(&attachment, 1);
    GLint drawBuffer = -1;
    // Asks about the frame buffer that is bound now, so it relies on createFrameBuffer leaving the
    // new one bound.
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
    EXPECT_EQ(drawBuffer, GL_NONE) << "no colour output was named";
    // Clears to the farthest depth, so that the triangle's 0.5 passes the less test and untouched
    // pixels can be told apart.
    device.clearFrameBufferDepth(depthOnly, 1.0f);

    // z = 0 in clip space lands at depth 0.5.
    DrawCommand draw = command(layout({-0.9f, -0.9f, -0.9f, 0.9f, 0.9f, -0.9f}, {0, 0, 0}, {0, 0}, {}),
        GeometryDescription::Type::arrays, 3);
    draw.frameBuffer = depthOnly;
    draw.renderState.depthTest = 1;
    // Depth writes have to be on as well as the test, or the triangle would pass and leave no
    // trace in the texture.
    draw.renderState.depthMask = 1;
    draw.renderState.depthFunction = static_cast<std::int32_t>(DepthFunction::less);
    device.draw(draw);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::vector<float> depths(size * size);
    device.downloadTextureData(depth, DataType::float32, PixelFormat::depth, depths.data());
    for (int y = 0; y < static_cast<int>(size); ++y) {
        for (int x = 0; x < static_cast<int>(size); ++x) {
            float value = depths[static_cast<std::size_t>(y) * size + x];
            if (lowerLeft.clearlyInside(x, y)) {
                // The tolerance is needed because a 24-bit normalised depth has 2^24 - 1 steps, an
                // odd number, so 0.5 falls between two of them. The cleared value 1.0 is stored
                // exactly and can be compared with ==.
                ASSERT_NEAR(value, 0.5f, 1e-4f) << "pixel (" << x << ", " << y << ")";
            } else if (lowerLeft.clearlyOutside(x, y)) {
                ASSERT_EQ(value, 1.0f) << "pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(GraphicsDeviceDrawTest, CopiesScaleWithNearestSampling) {
    std::uint32_t small =
        device.create2dTexture(TextureDataFormat::rgba8, 2, 2, DataType::uint8, PixelFormat::rgba, false, nullptr);
    // Four RGBA texels, bottom row first: red and green, then blue and yellow.
    const std::uint8_t quads[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    device.uploadTextureData(small, DataType::uint8, PixelFormat::rgba, quads);
    FrameBufferAttachment color(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, small);
    std::uint32_t source = device.createFrameBuffer(&color, 1);

    // Enlarges 2 by 2 texels to 32 by 32 pixels, so each texel fills a block of 16 by 16.
    device.copyFrameBufferContent(source, frameBuffer, FrameBufferContentType::color, 0, 0, 2, 2, 0, 0, size, size);

    auto pixels = gl.readTexture(target, size, size);
    const Pixel yellow{255, 255, 0, 255};
    for (int y = 0; y < static_cast<int>(size); ++y) {
        for (int x = 0; x < static_cast<int>(size); ++x) {
            // The blocks meet at 16, between the pixel centres 15.5 and 16.5, so no pixel is in
            // doubt and all 1024 are compared. Linear sampling would mix colours near that border
            // and fail the exact comparison.
            bool right = x >= static_cast<int>(size / 2);
            bool top = y >= static_cast<int>(size / 2);
            Pixel expected = top ? (right ? yellow : blue) : (right ? green : red);
            ASSERT_EQ(at(pixels, x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
    }
}

}
}
