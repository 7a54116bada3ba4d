/*
 * Checks what meshes and textures leave behind on the graphics device. The tests that need a
 * device open a GlTestContext first, then query buffers and layouts by handle or read texels back,
 * so expectations are compared with device state as well as with what the objects report. The mesh
 * tests follow handles through building, streaming, moving and destruction. The factory tests
 * compare generated shapes and textures with tables of counts, byte sizes and texels, and the last
 * test only examines computed formats and pixel arrays.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "editor/rendering/MeshFactory.h"
#include "editor/rendering/TextureFactory.h"
#include "tests/support/GlTestContext.h"

using emberlume::test::GlTestContext;
using lumeditor::graphics::DataType;
using lumeditor::graphics::GeometryDescription;
using lumeditor::graphics::invalidHandle;
using lumeditor::graphics::PixelFormat;
using lumeditor::graphics::TextureDataFormat;
using lumeditor::graphics::VertexLayoutDescription;
using namespace lumeditor::rendering;

namespace {

// One attribute of four 32-bit floats, which is 16 bytes per vertex. Only slot 0 is filled in, and
// attributeCount has to agree with the number of slots filled.
VertexLayoutDescription oneFloatAttribute() {
    VertexLayoutDescription layout;
    layout.attributes[0].elementCount = 4;
    layout.attributes[0].dataType = DataType::float32;
    layout.attributeCount = 1;
    return layout;
}

}

TEST(Mesh, BuildsItsObjectsAndReleasesThemOnce) {
    GlTestContext gl;
    auto& device = *gl.device;
    {
        // With neither index nor attribute data the mesh still counts as built. The bool
        // conversion tells whether the mesh was built, while empty() tells whether there is
        // anything to draw, so both are true here until configure sets a count.
        Mesh empty(device, Mesh::BufferData{}, {}, VertexLayoutDescription(), Mesh::Type::arrays,
                   Mesh::Primitive::triangles);
        EXPECT_TRUE(static_cast<bool>(empty));
        EXPECT_TRUE(empty.empty());
        EXPECT_EQ(empty.geometry().indexBuffer, invalidHandle);
        EXPECT_EQ(empty.geometry().attributeBufferCount, 0u);
        // For a non-indexed, non-instanced mesh a count of 3 is enough; the zero instance count in
        // the last argument does not make it empty.
        empty.configure(3, 0, 0, 0);
        EXPECT_FALSE(empty.empty());
    }
    Mesh unbuilt(device);
    EXPECT_FALSE(static_cast<bool>(unbuilt));

    const std::vector<std::uint32_t> indices{0, 1, 2};
    // Seventeen buffers are one more than a mesh holds. The surplus one is dropped without an
    // error, which is why the count below is 16 and the last valid slot is 15. The null pointer
    // asks for 16 bytes of storage without initial content.
    std::vector<Mesh::BufferData> attributes(17, Mesh::BufferData{nullptr, 16, true});
    // Three 32-bit indices take 3 * 4 = 12 bytes, the size read back from the device below.
    auto mesh = std::make_unique<Mesh>(device, Mesh::BufferData{indices.data(), 12, false}, attributes,
                                       oneFloatAttribute(), Mesh::Type::elementsInstanced, Mesh::Primitive::triangles);
    // A copy, not a reference: its handles are still needed after the mesh has been moved from and
    // destroyed, to ask the device whether the objects live on.
    GeometryDescription geometry = mesh->geometry();
    EXPECT_EQ(geometry.attributeBufferCount, 16u);
    EXPECT_EQ(geometry.type, GeometryDescription::Type::elementsInstanced);
    EXPECT_EQ(device.getBufferSize(geometry.indexBuffer), 12u);
    mesh->configure(3, 0, 0, 0);
    EXPECT_TRUE(mesh->empty()); // instanced: no instances yet
    mesh->configure(3, 0, 0, 2);
    EXPECT_FALSE(mesh->empty());

    // Ownership passes to the new mesh together with the handles. The source must turn false,
    // otherwise its destructor would delete objects that the new owner still uses.
    Mesh moved(std::move(*mesh));
    EXPECT_FALSE(static_cast<bool>(*mesh));
    mesh.reset(); // the moved-from mesh releases nothing
    EXPECT_TRUE(device.hasBuffer(geometry.indexBuffer));
    EXPECT_TRUE(device.hasBuffer(geometry.attributeBuffers[15]));
    EXPECT_TRUE(device.hasVertexLayout(geometry.vertexLayout));

    // The target owns a buffer of its own, so the assignment has something to release before it
    // takes over the other mesh's handles.
    Mesh target(device, Mesh::BufferData{}, {Mesh::BufferData{nullptr, 4, false}}, oneFloatAttribute(),
                Mesh::Type::arrays, Mesh::Primitive::points);
    // Read before the assignment, because afterwards the target's geometry describes the adopted
    // buffers and this handle could no longer be found there.
    std::uint32_t targetBuffer = target.geometry().attributeBuffers[0];
    target = std::move(moved);
    EXPECT_FALSE(device.hasBuffer(targetBuffer)); // assignment released what the target held
    EXPECT_TRUE(device.hasBuffer(geometry.indexBuffer));
    EXPECT_EQ(target.geometry().vertexLayout, geometry.vertexLayout);
    {
        // The final owner lives only for this block. When it ends, the index buffer, the attribute
        // buffers and the vertex layout must all go, although the handles passed through four
        // meshes by then. The checks look at the first and last attribute slots, 0 and 15, to
        // catch a release loop that stops early.
        Mesh last(std::move(target));
    }
    EXPECT_FALSE(device.hasBuffer(geometry.indexBuffer));
    EXPECT_FALSE(device.hasBuffer(geometry.attributeBuffers[0]));
    EXPECT_FALSE(device.hasBuffer(geometry.attributeBuffers[15]));
    EXPECT_FALSE(device.hasVertexLayout(geometry.vertexLayout));
}

TEST(Mesh, StreamingGrowsBuffersButNeverShrinksThem) {
    GlTestContext gl;
    auto& device = *gl.device;
    // As long as the largest upload in the table, 800 bytes, so that no row reads past the end of
    // the vector.
    std::vector<std::uint8_t> bytes(800, 7);
    Mesh mesh(device, Mesh::BufferData{bytes.data(), 400, true}, {Mesh::BufferData{nullptr, 400, true}},
              oneFloatAttribute(), Mesh::Type::elements, Mesh::Primitive::triangles);
    // Both handles are fetched once and used for all rows, so growing a buffer has to keep its
    // handle valid and not replace it with a new one.
    std::uint32_t attribute = mesh.geometry().attributeBuffers[0];
    std::uint32_t index = mesh.geometry().indexBuffer;
    struct Row {
        std::string name;
        std::uint32_t size;
        // Has no effect in rows that upload to the index buffer.
        std::uint32_t bufferIndex;
        bool indexBuffer;
        std::uint32_t attributeSize, indexSize;
    };
    // The rows share one mesh and must run in this order, since each expected size includes the
    // effect of the earlier uploads. For example, the 200-byte upload expects 800 because the row
    // before it grew the buffer from 400. Index 16 lies just past the last slot, while index 5 is
    // a valid slot that this mesh, with its single attribute buffer, has not filled.
    const std::vector<Row> rows{
        {"smaller upload keeps the size", 100, 0, false, 400, 400},
        {"larger upload resizes exactly", 800, 0, false, 800, 400},
        {"later smaller upload does not shrink", 200, 0, false, 800, 400},
        {"zero bytes do nothing", 0, 0, false, 800, 400},
        {"buffer index 16 does nothing", 800, 16, false, 800, 400},
        {"missing buffer does nothing", 800, 5, false, 800, 400},
        {"index buffer grows", 600, 0, true, 800, 600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.indexBuffer) {
            mesh.uploadIndexBufferData(bytes.data(), row.size);
        } else {
            mesh.uploadAttributeBufferData(bytes.data(), row.size, row.bufferIndex);
        }
        EXPECT_EQ(device.getBufferSize(attribute), row.attributeSize);
        EXPECT_EQ(device.getBufferSize(index), row.indexSize);
    }
    Mesh withoutIndex(device, Mesh::BufferData{}, {}, oneFloatAttribute(), Mesh::Type::arrays,
                      Mesh::Primitive::points);
    withoutIndex.uploadIndexBufferData(bytes.data(), 100); // no index buffer: nothing happens
    EXPECT_EQ(withoutIndex.geometry().indexBuffer, invalidHandle);
}

TEST(MeshFactory, FixedMeshesCarryTheirCounts) {
    GlTestContext gl;
    auto& device = *gl.device;
    struct Row {
        std::string name;
        // Being a unique_ptr, this makes the row movable but not copyable, so the table is filled
        // with push_back; an initializer list would have to copy the rows.
        std::unique_ptr<Mesh> mesh;
        GeometryDescription::Type type;
        std::uint32_t count;
        std::uint32_t buffers;
        std::vector<std::uint32_t> bufferBytes;
    };
    std::vector<Row> rows;
    // The byte sizes follow from the vertex counts: 96 is 6 vertices of 16 bytes, and in the next
    // two rows 72 is 6 * 12 and 48 is 6 * 8.
    rows.push_back({"screen quad", createScreenQuadMesh(device), GeometryDescription::Type::arrays, 6, 1, {96}});
    rows.push_back({"sprite", createSpriteMesh(device, 0.2f, 0.2f), GeometryDescription::Type::arrays, 6, 3,
                    {72, 72, 48}});
    rows.push_back({"ground", createGroundMesh(device), GeometryDescription::Type::arrays, 6, 2, {72, 48}});
    // 1200 vertices make 200 rectangles of two triangles, two for each of the 100 unit steps
    // between -50 and 50.
    rows.push_back({"grid", createGridMesh(device, 0.08f, -50, 50, 1), GeometryDescription::Type::arrays, 1200, 2,
                    {1200 * 16, 1200 * 16}});
    // A 24 by 24 sphere has 24 * 24 = 576 vertices. Between them lie 23 * 23 = 529 quads of 6
    // indices each, which gives the count of 3174. Here the count is of indices, not of vertices.
    rows.push_back({"sphere", createSphereMesh(device, 0.2f, 24, 24), GeometryDescription::Type::elements, 3174, 3,
                    {576 * 12, 576 * 12, 576 * 8}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto& geometry = row.mesh->geometry();
        EXPECT_EQ(geometry.type, row.type);
        EXPECT_EQ(geometry.primitive, GeometryDescription::Primitive::triangles);
        EXPECT_EQ(geometry.count, row.count);
        EXPECT_EQ(geometry.first, 0u);
        EXPECT_EQ(geometry.instanceCount, 0u);
        // Stops the test on a mismatch, because the loop below uses this number to index both the
        // mesh's handles and the expected sizes.
        ASSERT_EQ(geometry.attributeBufferCount, row.buffers);
        for (std::uint32_t i = 0; i < row.buffers; ++i) {
            EXPECT_EQ(device.getBufferSize(geometry.attributeBuffers[i]), row.bufferBytes[i]) << "buffer " << i;
        }
        EXPECT_EQ(geometry.indexBuffer != invalidHandle, row.type == GeometryDescription::Type::elements);
    }
    // Relies on the sphere being the last row, as it is the only indexed mesh; each index takes 4
    // bytes.
    EXPECT_EQ(device.getBufferSize(rows.back().mesh->geometry().indexBuffer), 3174u * 4);
}

TEST(TextureFactory, ColorAndImageTexturesHoldTheirTexels) {
    GlTestContext gl;
    auto& device = *gl.device;
    auto color = createColorTexture(device, 2, 1, 10, 20, 30, 40);
    EXPECT_EQ(gl.readTexture(color->deviceHandle(), 2, 1),
              (std::vector<std::uint8_t>{10, 20, 30, 40, 10, 20, 30, 40}));
    auto fallback = createColorTexture(device, 16, 16, 0, 0, 0, 255);
    EXPECT_EQ(fallback->width(), 16u);
    auto texels = gl.readTexture(fallback->deviceHandle(), 16, 16);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        // Every fourth byte is alpha and must be 255, the others 0. Asserting ends the test at the
        // first wrong byte, so a bad texture does not report up to 1024 failures.
        ASSERT_EQ(texels[i], i % 4 == 3 ? 255 : 0) << "byte " << i;
    }

    // Rows of 9 and 3 bytes are not 4-byte aligned: they must arrive intact.
    struct Row {
        std::string name;
        std::uint32_t width, height, channels;
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> expected;
    };
    // Read-back has four bytes per texel: channels the image lacks come back as 0, and a missing
    // alpha as 255. With OpenGL's default 4-byte row alignment, the second 9-byte row of the first
    // image would be fetched from offset 12, so its first texel would start with 13 instead of 10.
    const std::vector<Row> rows{
        {"three channels, unaligned rows", 3, 2, 3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}},
        {"one channel", 3, 1, 1, {50, 60, 70}, {50, 0, 0, 255, 60, 0, 0, 255, 70, 0, 0, 255}},
        {"two channels", 1, 2, 2, {1, 2, 3, 4}, {1, 2, 0, 255, 3, 4, 0, 255}},
        {"four channels", 1, 1, 4, {9, 8, 7, 6}, {9, 8, 7, 6}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::ImageResource image("image", row.width, row.height, row.channels, emberlume::ColorSpace::linear,
                                       row.pixels.data());
        auto texture = createImageTexture(device, image);
        EXPECT_EQ(gl.readTexture(texture->deviceHandle(), row.width, row.height), row.expected);
    }
}

TEST(TextureFactory, ImageFormatsFollowColourSpaceAndChannels) {
    struct Row {
        std::string name;
        std::uint32_t channels;
        emberlume::ColorSpace colorSpace;
        TextureDataFormat dataFormat;
        PixelFormat pixelFormat;
    };
    // Colour space alone picks the storage format and the channel count alone picks the pixel
    // format, so the two rgb rows differ only in the former.
    const std::vector<Row> rows{
        {"linear grey", 1, emberlume::ColorSpace::linear, TextureDataFormat::rgba8, PixelFormat::red},
        {"linear two channels", 2, emberlume::ColorSpace::linear, TextureDataFormat::rgba8, PixelFormat::rg},
        {"linear rgb", 3, emberlume::ColorSpace::linear, TextureDataFormat::rgba8, PixelFormat::rgb},
        {"srgb rgb", 3, emberlume::ColorSpace::srgb, TextureDataFormat::srgba8, PixelFormat::rgb},
        {"srgb rgba", 4, emberlume::ColorSpace::srgb, TextureDataFormat::srgba8, PixelFormat::rgba},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::ImageResource image("image", 2, 2, row.channels, row.colorSpace);
        auto format = imageTextureFormat(image);
        EXPECT_EQ(format.dataFormat, row.dataFormat);
        EXPECT_EQ(format.pixelFormat, row.pixelFormat);
    }
    // This texture would take 100000 * 100000 * 4 = 40,000,000,000 bytes, more than 32 bits can
    // hold, so the size must be rejected and not wrapped to a small allocation.
    EXPECT_THROW(colorTexturePixels(100000, 100000, 0, 0, 0, 0), std::length_error);
    // A zero side is valid input and yields no bytes.
    EXPECT_EQ(colorTexturePixels(0, 5, 1, 2, 3, 4).size(), 0u);
}
