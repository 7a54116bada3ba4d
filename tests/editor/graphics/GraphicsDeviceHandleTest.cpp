/*
 * Exercises the device's numeric handles against a real OpenGL context that each test sets up for
 * itself. Handles are counted separately for each kind of object and are not given out again after
 * destruction. Table-driven tests run one sequence over every row, so a new kind or operation
 * needs only a new row. Unknown handles meet three answers here: destroying is ignored, lookups
 * return a null or invalid value, and operations on the object throw std::out_of_range. The
 * remaining tests cover start-up without a current context and the facts the device reports about
 * it.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/GlTestContext.h"

namespace lumeditor::graphics {
namespace {

std::uint32_t makeTexture(GraphicsDevice& device) {
    return device.create2dTexture(TextureDataFormat::rgba8, 4, 4, DataType::uint8, PixelFormat::rgba, false, nullptr);
}

// Each call also makes a texture for the colour attachment, so it advances the texture counter as
// well as the framebuffer one. The texture's handle is not returned, so the caller can destroy
// only the framebuffer.
std::uint32_t makeFrameBuffer(GraphicsDevice& device) {
    FrameBufferAttachment color(
        FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, makeTexture(device));
    return device.createFrameBuffer(&color, 1);
}

std::uint32_t makeProgram(GraphicsDevice& device) {
    const char* vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* fragment = "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    return device.createShaderProgram(vertex, fragment, "", "", nullptr, 0);
}

// One row per object kind: how to make one, destroy one and ask whether it is held.
struct Kind {
    std::string name;
    // What the first create must return on a fresh device. It is 1 for framebuffers, because the
    // window's framebuffer is held before any is created, and 0 for the rest.
    std::uint32_t firstHandle;
    std::function<std::uint32_t(GraphicsDevice&)> create;
    std::function<void(GraphicsDevice&, std::uint32_t)> destroy;
    std::function<bool(GraphicsDevice&, std::uint32_t)> has;
};

// Both buffer rows share destroyBuffer and hasBuffer, so the two ways of creating a buffer lead to
// one set of handles. Both rows can still expect 0 because the test gives each row its own device.
std::vector<Kind> kinds() {
    return {
        {"buffer", 0, [](auto& d) { return d.createBuffer(BufferType::attribute, 16, nullptr); },
            [](auto& d, auto h) { d.destroyBuffer(h); }, [](auto& d, auto h) { return d.hasBuffer(h); }},
        {"dynamic buffer", 0, [](auto& d) { return d.createDynamicBuffer(BufferType::uniform, 0, nullptr); },
            [](auto& d, auto h) { d.destroyBuffer(h); }, [](auto& d, auto h) { return d.hasBuffer(h); }},
        {"render buffer", 0, [](auto& d) { return d.createRenderBuffer(TextureDataFormat::depth24, 4, 4); },
            [](auto& d, auto h) { d.destroyRenderBuffer(h); }, [](auto& d, auto h) { return d.hasRenderBuffer(h); }},
        {"texture", 0, makeTexture, [](auto& d, auto h) { d.destroyTexture(h); },
            [](auto& d, auto h) { return d.hasTexture(h); }},
        {"sampler", 0, [](auto& d) { return d.createSampler(TextureFilter::linear, TextureWrapMode::repeat, true); },
            [](auto& d, auto h) { d.destroySampler(h); }, [](auto& d, auto h) { return d.hasSampler(h); }},
        {"vertex layout", 0,
            [](auto& d) { return d.createVertexLayout(invalidHandle, nullptr, 0, VertexLayoutDescription()); },
            [](auto& d, auto h) { d.destroyVertexLayout(h); }, [](auto& d, auto h) { return d.hasVertexLayout(h); }},
        {"framebuffer", 1, makeFrameBuffer, [](auto& d, auto h) { d.destroyFrameBuffer(h); },
            [](auto& d, auto h) { return d.hasFrameBuffer(h); }},
        {"shader program", 0, makeProgram, [](auto& d, auto h) { d.destroyShaderProgram(h); },
            [](auto& d, auto h) { return d.hasShaderProgram(h); }},
        {"query", 0, [](auto& d) { return d.createQuery(); }, [](auto& d, auto h) { d.destroyQuery(h); },
            [](auto& d, auto h) { return d.hasQuery(h); }},
    };
}

// For a kind starting at 0 the run is: create gives 0 and 1, 0 is destroyed, and the next create
// gives 2. Framebuffers run 1, 2, 3 in the same way.
TEST(GraphicsDeviceHandleTest, EachKindCountsFromItsOwnStartAndNeverReusesAHandle) {
    emberlume::test::GlTestContext gl;
    for (const auto& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        // A fresh device per row: the other kinds made before must not move the counter.
        gl.device = std::make_unique<GraphicsDeviceGL3>();
        // Bound only after the device has been replaced; a reference taken before that would point
        // at the previous row's device.
        GraphicsDevice& device = *gl.device;

        std::uint32_t first = kind.create(device);
        std::uint32_t second = kind.create(device);
        EXPECT_EQ(first, kind.firstHandle);
        EXPECT_EQ(second, first + 1);

        kind.destroy(device, first);
        EXPECT_FALSE(kind.has(device, first));
        EXPECT_TRUE(kind.has(device, second));
        // Handle first is free at this point, so an allocator that filled gaps would return it
        // here instead of second + 1.
        EXPECT_EQ(kind.create(device), second + 1) << "a destroyed handle came back";

        // Destroying what the device does not hold is ignored.
        kind.destroy(device, first);
        // The stale handle and invalidHandle must both pass without an exception and without
        // touching second, which is still held.
        kind.destroy(device, invalidHandle);
        EXPECT_TRUE(kind.has(device, second));
        EXPECT_FALSE(kind.has(device, invalidHandle));
    }
}

TEST(GraphicsDeviceHandleTest, TheWindowFramebufferExistsFromTheStart) {
    emberlume::test::GlTestContext gl;
    EXPECT_TRUE(gl.device->hasFrameBuffer(windowFrameBuffer));
    // Handle 1 is unknown until makeFrameBuffer creates it, which shows that the window's
    // framebuffer is the only one taking up a place in the count.
    EXPECT_FALSE(gl.device->hasFrameBuffer(1));
    EXPECT_EQ(makeFrameBuffer(*gl.device), 1u);
}

// Passing an unheld handle to these operations must throw, in contrast to the destroy functions,
// which ignore one.
TEST(GraphicsDeviceHandleTest, HandlesTheDeviceDoesNotHoldAreProgrammingErrors) {
    emberlume::test::GlTestContext gl;
    GraphicsDevice& device = *gl.device;
    // The test creates no objects, so 7 is unknown whichever kind of handle an operation expects.
    const std::uint32_t missing = 7;
    // Real memory is passed so that the handle is the only bad argument. The 64 bytes would hold a
    // 4 by 4 image with four bytes per pixel.
    unsigned char image[64] = {};
    float values[16] = {};
    struct Case {
        std::string name;
        std::function<void()> call;
    };
    // The lambdas capture by reference and run only in the loop below, so device, missing, image
    // and values must outlive this table. The vertex layout row passes an unheld index buffer and
    // must throw, whereas kinds() passes invalidHandle in that place and gets a layout.
    const std::vector<Case> cases = {
        {"resizeBuffer", [&] { device.resizeBuffer(missing, 4); }},
        {"uploadBufferData", [&] { device.uploadBufferData(missing, 0, 4, image); }},
        {"mapBuffer", [&] { device.mapBuffer(missing); }},
        {"bindBuffer", [&] { device.bindBuffer(missing, 0, 0, 4); }},
        {"getBufferSize", [&] { device.getBufferSize(missing); }},
        {"uploadTextureData", [&] { device.uploadTextureData(missing, DataType::uint8, PixelFormat::rgba, image); }},
        {"downloadTextureData",
            [&] { device.downloadTextureData(missing, DataType::uint8, PixelFormat::rgba, image); }},
        {"setTextureDefaultFilter", [&] { device.setTextureDefaultFilter(missing, TextureFilter::linear); }},
        {"setTextureDefaultWrapMode", [&] { device.setTextureDefaultWrapMode(missing, TextureWrapMode::repeat); }},
        {"createVertexLayout index buffer",
            [&] { device.createVertexLayout(missing, nullptr, 0, VertexLayoutDescription()); }},
        {"setFrameBufferAttachment", [&] { device.setFrameBufferAttachment(missing, FrameBufferAttachment()); }},
        {"setFrameBufferDrawBuffers", [&] { device.setFrameBufferDrawBuffers(missing, nullptr, 0); }},
        {"clearFrameBufferColor", [&] { device.clearFrameBufferColor(missing, 0, 0, 0, 0); }},
        {"clearFrameBufferDepth", [&] { device.clearFrameBufferDepth(missing, 1); }},
        {"copyFrameBufferContent",
            [&] { device.copyFrameBufferContent(missing, 0, FrameBufferContentType::color, 0, 0, 1, 1, 0, 0, 1, 1); }},
        {"bindShaderUniformBlock", [&] { device.bindShaderUniformBlock(missing, "ub_Global", 0); }},
        {"bindShaderSampler", [&] { device.bindShaderSampler(missing, "u_Texture", 0); }},
        {"setShaderUniformVec4", [&] { device.setShaderUniformVec4(missing, "u_Color", values, image); }},
        {"getShaderUniformBlockSize", [&] { device.getShaderUniformBlockSize(missing, "ub_Global"); }},
        {"beginQuery", [&] { device.beginQuery(missing); }},
        {"getQueryResult", [&] { device.getQueryResult(missing); }},
        {"isQueryResultReady", [&] { device.isQueryResultReady(missing); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // An exception of another type fails the row too. The expectation is not fatal, so the
        // remaining rows still run and each failure carries its operation's name.
        EXPECT_THROW(row.call(), std::out_of_range);
    }
}

TEST(GraphicsDeviceHandleTest, InternalTextureIdsLeadBackToTheirHandles) {
    emberlume::test::GlTestContext gl;
    GraphicsDevice& device = *gl.device;
    std::uint32_t first = makeTexture(device);
    std::uint32_t second = makeTexture(device);

    EXPECT_NE(device.getInternalTextureId(first), nullptr);
    EXPECT_NE(device.getInternalTextureId(first), device.getInternalTextureId(second));
    EXPECT_EQ(device.findTextureWithId(device.getInternalTextureId(second)), second);
    // A lookup with an unheld handle answers null instead of throwing.
    EXPECT_EQ(device.getInternalTextureId(99), nullptr);
    EXPECT_EQ(device.findTextureWithId(reinterpret_cast<void*>(std::uintptr_t{123456})), invalidHandle);

    // The id has to be saved before the destruction, since the device answers null for the handle
    // afterwards. The saved id must then no longer lead back to a handle.
    void* firstId = device.getInternalTextureId(first);
    device.destroyTexture(first);
    EXPECT_EQ(device.getInternalTextureId(first), nullptr);
    EXPECT_EQ(device.findTextureWithId(firstId), invalidHandle);
}

TEST(GraphicsDeviceHandleTest, ALoaderThatCannotStartEndsCreationWithItsMessage) {
    emberlume::test::GlTestContext gl;
    // GLEW needs a context current on the calling thread to read the OpenGL version; without one
    // it fails with GLEW_ERROR_NO_GL_VERSION.
    glfwMakeContextCurrent(nullptr);
    try {
        GraphicsDeviceGL3 device;
        // Records the failure without leaving the test, so the context is still restored below.
        // FAIL() would return at once and skip that.
        ADD_FAILURE() << "no exception";
    } catch (const GraphicsDeviceException& error) {
        EXPECT_STREQ(error.what(), reinterpret_cast<const char*>(glewGetErrorString(GLEW_ERROR_NO_GL_VERSION)));
    }
    // Makes the context current again before gl is destroyed, because OpenGL calls need a current
    // context.
    glfwMakeContextCurrent(gl.window->glfwWindow());
}

TEST(GraphicsDeviceHandleTest, DeviceInformationComesFromTheContext) {
    emberlume::test::GlTestContext gl;
    GraphicsDevice& device = *gl.device;
    int major = 0;
    int minor = 0;
    // Both numbers must be read or the test stops, as the next check depends on them. Any text
    // after the version is ignored by sscanf.
    ASSERT_EQ(std::sscanf(device.getVersionInfo().c_str(), "%d.%d", &major, &minor), 2) << device.getVersionInfo();
    // Combines the version into one number, so 3.3 becomes 33 and 4.6 becomes 46, and 33 is the
    // lowest accepted.
    EXPECT_GE(major * 10 + minor, 33) << device.getVersionInfo();
    EXPECT_NE(device.getDeviceInfo().find(", "), std::string::npos) << device.getDeviceInfo();
    EXPECT_TRUE(device.isVersionSupported("GL_VERSION_3_3"));
    EXPECT_FALSE(device.isVersionSupported("GL_VERSION_9_9"));
    // 1024 is the smallest limit an OpenGL 3.3 implementation may report, so the check holds on
    // any conforming driver.
    EXPECT_GE(device.getMaxTextureSize(), 1024);
}

}
}
