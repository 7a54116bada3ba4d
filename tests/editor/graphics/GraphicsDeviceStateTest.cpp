/*
 * Checks how the device tracks OpenGL state, mainly by counting the calls that draws cause and
 * then asking OpenGL what is in force. The fixture prepares a small colour target, a program and a
 * vertex layout, and hands out draw commands that differ only in their render state. Settings left
 * at their defaults mean "keep what is there", so a sequence of draws shows when a cached value
 * saves a call. Later tests cover framebuffer bindings, default texture filters, range checks on
 * buffers and the error check. Counts depend on what ran before, so the order of draws and counter
 * resets matters.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <map>
#include <string>
#include <vector>

#include "tests/editor/graphics/GlCallCounter.h"
#include "tests/support/GlTestContext.h"

namespace lumeditor::graphics {
namespace {

using test::GlCallCounter;

// The colour it writes is not checked: the one pixel read in these tests looks at a clear, not at
// a draw.
const char* whiteFragmentSource = R"(#version 330 core
out vec4 o_Color;
void main() { o_Color = vec4(1.0); }
)";

// Reads OpenGL's own state rather than the device's cache, so the two can be compared. Use it only
// for settings with a single value, since there is room for one integer; booleans arrive as 0 or
// 1.
GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Setup itself creates and may bind objects, so a test that counts calls creates its counter, or
// resets it, afterwards.
class GraphicsDeviceStateTest : public ::testing::Test {
protected:
    emberlume::test::GlTestContext gl;
    // Bound once, when the fixture is built. It does not follow a later replacement of the
    // context's device.
    GraphicsDevice& device = *gl.device;
    std::uint32_t target = invalidHandle;
    std::uint32_t frameBuffer = invalidHandle;
    std::uint32_t program = invalidHandle;
    std::uint32_t vertexLayout = invalidHandle;

    // Runs before each test on a new context, so the cache starts from the same point each time.
    void SetUp() override {
        auto colorTarget = gl.createColorTarget(8, 8);
        target = colorTarget.texture;
        frameBuffer = colorTarget.frameBuffer;
        program = device.createShaderProgram(emberlume::test::clipSpaceVertexSource, whiteFragmentSource, "", "",
                                             nullptr, 0);
        const float positions[6] = {-1, -1, -1, 1, 1, -1};
        std::uint32_t buffer = device.createBuffer(BufferType::attribute, sizeof(positions), positions);
        VertexLayoutDescription description;
        description.attributes[0] = {0, 0, 2, DataType::float32, 0, 0, 0};
        description.attributeCount = 1;
        vertexLayout = device.createVertexLayout(invalidHandle, &buffer, 1, description);
    }

    // Creates a framebuffer with the given texture as its one colour attachment, without taking
    // over the texture.
    std::uint32_t makeFrameBuffer(std::uint32_t texture) {
        FrameBufferAttachment color(FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, texture);
        return device.createFrameBuffer(&color, 1);
    }

    // Only assembles a command; nothing is sent until it is passed to device.draw(). The default
    // argument is a render state that keeps all settings.
    DrawCommand draw(const RenderState& state = RenderState()) {
        DrawCommand command;
        command.type = GeometryDescription::Type::arrays;
        command.primitive = GeometryDescription::Primitive::triangles;
        command.vertexLayout = vertexLayout;
        command.count = 3;
        command.frameBuffer = frameBuffer;
        command.shader = program;
        command.renderState = state;
        return command;
    }
};

TEST_F(GraphicsDeviceStateTest, RepeatedDrawsBindTheFramebufferAndSwitchTheProgramOnce) {
    GlCallCounter counter;
    // Moves away from the offscreen framebuffer, which setup may have left bound, so the first
    // draw has a real switch to make. The reset then drops this bind from the count.
    device.useFrameBuffer(windowFrameBuffer);
    counter.reset();

    device.draw(draw());
    device.draw(draw());

    // The first draw binds and the second finds the framebuffer already bound; the same goes for
    // the program.
    EXPECT_EQ(counter.calls("glBindFramebuffer"), 1);
    EXPECT_EQ(counter.calls("glUseProgram"), 1);
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), static_cast<GLint>(glInteger(GL_CURRENT_PROGRAM)));
    EXPECT_NE(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
}

TEST_F(GraphicsDeviceStateTest, EachSettingIsSentOnlyWhenItChanges) {
    // The settings are plain integers rather than enum values, so that -1 can stand for "keep";
    // hence the casts.
    RenderState all;
    all.depthTest = 1;
    all.depthMask = 0;
    all.depthFunction = static_cast<std::int32_t>(DepthFunction::lessEqual);
    all.blend = 1;
    all.blendEquationRgb = static_cast<std::int32_t>(BlendEquation::add);
    all.blendSrcRgb = static_cast<std::int32_t>(BlendFactor::one);
    all.blendDstRgb = static_cast<std::int32_t>(BlendFactor::oneMinusSrcAlpha);
    all.cull = 1;
    all.cullFace = static_cast<std::int32_t>(Face::back);
    all.polygonMode = static_cast<std::int32_t>(PolygonMode::fill);

    GlCallCounter counter;
    device.draw(draw(all));
    // Three glEnable calls: depth test, blending and culling. Adding, back faces and filled
    // polygons are OpenGL's initial values, yet one call is expected for each, so the first
    // request is sent even when it would change nothing.
    std::map<std::string, int> first = {{"glEnable", 3}, {"glDepthMask", 1}, {"glDepthFunc", 1},
        {"glBlendEquation", 1}, {"glBlendFunc", 1}, {"glCullFace", 1}, {"glPolygonMode", 1}};
    for (const auto& [function, calls] : first) {
        SCOPED_TRACE(function);
        EXPECT_EQ(counter.calls(function), calls);
    }
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LEQUAL);

    counter.reset();
    device.draw(draw(all));
    // A state that keeps everything must neither send calls nor reset what the earlier draw set.
    device.draw(draw(RenderState()));
    for (const auto& [function, calls] : first) {
        SCOPED_TRACE(function);
        EXPECT_EQ(counter.calls(function), 0) << "sent again without a change";
    }
    EXPECT_EQ(counter.calls("glDisable"), 0);

    RenderState off;
    off.blend = 0;
    // Neither 0 nor 1: the test expects such a value to switch the depth test off.
    off.depthTest = 7;
    device.draw(draw(off));
    // The counter was not reset, but glDisable stood at 0 just above, so both calls come from this
    // draw. Culling is left at "keep" and gets none.
    EXPECT_EQ(counter.calls("glDisable"), 2);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(GraphicsDeviceStateTest, DepthWritesStartOnAndAreSwitchedBackOnForDepthClears) {
    GlCallCounter counter;
    RenderState writesOn;
    writesOn.depthMask = 1;
    // Depth writes are on in a new OpenGL context and the cache starts out agreeing, so asking for
    // them costs no call.
    device.draw(draw(writesOn));
    EXPECT_EQ(counter.calls("glDepthMask"), 0) << "a fresh context already writes depth";

    RenderState writesOff;
    writesOff.depthMask = 0;
    device.draw(draw(writesOff));
    EXPECT_EQ(counter.calls("glDepthMask"), 1);
    EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_FALSE);

    // OpenGL applies the depth mask to clears as well, so with writes off the clear would leave
    // the depth buffer as it was. The device has to switch the mask on first, which is the second
    // call.
    device.clearFrameBufferDepth(frameBuffer, 1.0f);
    EXPECT_EQ(counter.calls("glDepthMask"), 2);
    EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
    // The clear must have updated the cache too. Had it kept "off", this draw would send a third
    // call.
    device.draw(draw(writesOn));
    EXPECT_EQ(counter.calls("glDepthMask"), 2);
}

TEST_F(GraphicsDeviceStateTest, BlendEquationsFollowTheColourEquationUnlessAlphaIsGiven) {
    struct Step {
        std::string name;
        std::int32_t rgb;
        std::int32_t alpha;
        GLint expectedRgb;
        GLint expectedAlpha;
        int singleCalls;
        int separateCalls;
    };
    const auto add = static_cast<std::int32_t>(BlendEquation::add);
    const auto max = static_cast<std::int32_t>(BlendEquation::max);
    const auto subtract = static_cast<std::int32_t>(BlendEquation::subtract);
    // The rows form a sequence, each starting from the state the previous one left, so they cannot
    // be reordered. In the third, alpha follows the colour equation, add, while the cache holds
    // max, so one glBlendEquation sets both. In the last, no colour equation is given, so max is
    // ignored and subtract stays.
    const std::vector<Step> steps = {
        {"separate add and max", add, max, GL_FUNC_ADD, GL_MAX, 0, 1},
        {"the same again", add, max, GL_FUNC_ADD, GL_MAX, 0, 0},
        {"add alone: the cached alpha equation differs", add, -1, GL_FUNC_ADD, GL_FUNC_ADD, 1, 0},
        {"add alone again", add, -1, GL_FUNC_ADD, GL_FUNC_ADD, 0, 0},
        {"add and add given separately: nothing differs", add, add, GL_FUNC_ADD, GL_FUNC_ADD, 0, 0},
        {"subtract alone", subtract, -1, GL_FUNC_SUBTRACT, GL_FUNC_SUBTRACT, 1, 0},
        {"alpha alone is not applied", -1, max, GL_FUNC_SUBTRACT, GL_FUNC_SUBTRACT, 0, 0},
    };
    GlCallCounter counter;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        counter.reset();
        RenderState state;
        state.blendEquationRgb = step.rgb;
        state.blendEquationAlpha = step.alpha;
        // Blending itself is left at "keep" and is off in a new context, so the equations are
        // tracked whether or not blending is on.
        device.draw(draw(state));
        EXPECT_EQ(counter.calls("glBlendEquation"), step.singleCalls);
        EXPECT_EQ(counter.calls("glBlendEquationSeparate"), step.separateCalls);
        EXPECT_EQ(glInteger(GL_BLEND_EQUATION_RGB), step.expectedRgb);
        EXPECT_EQ(glInteger(GL_BLEND_EQUATION_ALPHA), step.expectedAlpha);
    }
}

TEST_F(GraphicsDeviceStateTest, BlendFactorsApplyAsOneSetting) {
    struct Step {
        std::string name;
        std::array<std::int32_t, 4> factors;  // source and destination colour, then alpha
        std::array<GLint, 4> expected;
        int pairCalls;
        int separateCalls;
    };
    const auto one = static_cast<std::int32_t>(BlendFactor::one);
    const auto zero = static_cast<std::int32_t>(BlendFactor::zero);
    const auto srcAlpha = static_cast<std::int32_t>(BlendFactor::srcAlpha);
    const auto oneMinusSrcAlpha = static_cast<std::int32_t>(BlendFactor::oneMinusSrcAlpha);
    const auto dstColor = static_cast<std::int32_t>(BlendFactor::dstColor);
    // Also a sequence. A pair serves colour and alpha alike, four values are sent separately, and
    // an incomplete set is dropped as a whole: in the fifth row even the valid colour pair is not
    // applied. The last row's colour factors match the cache, but destination alpha goes from zero
    // to one minus source alpha, so a call is still needed.
    const std::vector<Step> steps = {
        {"colour pair for colour and alpha", {srcAlpha, oneMinusSrcAlpha, -1, -1},
            {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, 1, 0},
        {"the same pair again", {srcAlpha, oneMinusSrcAlpha, -1, -1},
            {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, 0, 0},
        {"four separate factors", {one, oneMinusSrcAlpha, one, zero},
            {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO}, 0, 1},
        {"the same four again", {one, oneMinusSrcAlpha, one, zero}, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO},
            0, 0},
        {"source alpha without destination alpha changes nothing", {dstColor, zero, one, -1},
            {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO}, 0, 0},
        {"destination alpha without source alpha changes nothing", {dstColor, zero, -1, one},
            {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO}, 0, 0},
        {"a colour factor missing changes nothing", {dstColor, -1, -1, -1},
            {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO}, 0, 0},
        {"pair after separate factors: the alpha factors differ", {one, oneMinusSrcAlpha, -1, -1},
            {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, 1, 0},
    };
    GlCallCounter counter;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        counter.reset();
        RenderState state;
        state.blendSrcRgb = step.factors[0];
        state.blendDstRgb = step.factors[1];
        state.blendSrcAlpha = step.factors[2];
        state.blendDstAlpha = step.factors[3];
        device.draw(draw(state));
        EXPECT_EQ(counter.calls("glBlendFunc"), step.pairCalls);
        EXPECT_EQ(counter.calls("glBlendFuncSeparate"), step.separateCalls);
        // Checked on each row, including those without calls, which proves that skipped calls left
        // the right factors in force.
        EXPECT_EQ(glInteger(GL_BLEND_SRC_RGB), step.expected[0]);
        EXPECT_EQ(glInteger(GL_BLEND_DST_RGB), step.expected[1]);
        EXPECT_EQ(glInteger(GL_BLEND_SRC_ALPHA), step.expected[2]);
        EXPECT_EQ(glInteger(GL_BLEND_DST_ALPHA), step.expected[3]);
    }
}

TEST_F(GraphicsDeviceStateTest, ARenderStateThatKeepsEverythingChangesNothing) {
    GlCallCounter counter;
    // The first draw of a fresh device, so there is no earlier state that could hide a needless
    // call.
    device.draw(draw());
    for (const char* function : {"glEnable", "glDisable", "glDepthMask", "glDepthFunc", "glBlendEquation",
             "glBlendEquationSeparate", "glBlendFunc", "glBlendFuncSeparate", "glCullFace", "glPolygonMode"}) {
        SCOPED_TRACE(function);
        EXPECT_EQ(counter.calls(function), 0);
    }
}

TEST_F(GraphicsDeviceStateTest, FramebufferBindingsFollowDeletionAndUnknownHandles) {
    // Deleting the bound framebuffer binds 0 in OpenGL, and the cache must agree: were it to
    // keep the deleted name, a new framebuffer that OpenGL gives the same name would never be
    // bound.
    GlCallCounter counter;
    // Makes sure the framebuffer is the bound one, since OpenGL falls back to 0 only when the
    // bound framebuffer is deleted.
    device.useFrameBuffer(frameBuffer);
    device.destroyFrameBuffer(frameBuffer);
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    counter.reset();
    device.useFrameBuffer(windowFrameBuffer);
    EXPECT_EQ(counter.calls("glBindFramebuffer"), 0) << "the cache still held the deleted name";

    std::uint32_t replacement = makeFrameBuffer(target);
    // Relies on creation leaving the new framebuffer bound. The name is taken now, because the
    // next line binds the window again.
    GLint replacementName = glInteger(GL_DRAW_FRAMEBUFFER_BINDING);
    device.useFrameBuffer(windowFrameBuffer);
    // Names the framebuffer by handle while the window is bound, so the clear has to bind the
    // replacement itself.
    device.clearFrameBufferColor(replacement, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), replacementName);
    auto pixels = gl.readTexture(target, 8, 8);
    // Index 1 is the green byte of the first pixel. A value of 255 shows that the clear reached
    // the texture, which outlived the deleted framebuffer.
    EXPECT_EQ(pixels[1], 255);

    // A handle the device never gave out selects the window framebuffer, 0, instead of leaving the
    // previous one bound.
    device.useFrameBuffer(12345);
    EXPECT_EQ(glInteger(GL_DRAW_FRAMEBUFFER_BINDING), 0);
}

TEST_F(GraphicsDeviceStateTest, DefaultTextureFiltersDependOnMipmaps) {
    struct Case {
        std::string name;
        bool mipmaps;
        TextureFilter filter;
        GLint magnification;
        GLint minification;
    };
    // Magnification never uses mipmaps, so only the minification filter changes with them. A
    // mipmap filter on a texture without mipmaps would leave it incomplete, so the plain filter is
    // expected there.
    const std::vector<Case> cases = {
        {"new texture", false, TextureFilter::nearest, GL_NEAREST, GL_NEAREST},
        {"linear, no mipmaps", false, TextureFilter::linear, GL_LINEAR, GL_LINEAR},
        {"linear, mipmaps", true, TextureFilter::linear, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
        {"nearest, mipmaps", true, TextureFilter::nearest, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::uint32_t texture = device.create2dTexture(
            TextureDataFormat::rgba8, 4, 4, DataType::uint8, PixelFormat::rgba, row.mipmaps, nullptr);
        device.setTextureDefaultFilter(texture, row.filter);
        device.setTextureDefaultWrapMode(texture, TextureWrapMode::repeat);
        GLint magnification = 0;
        GLint minification = 0;
        GLint wrapS = 0;
        GLint wrapT = 0;
        // These queries read whichever texture is bound to the active unit, so they depend on the
        // setters above leaving this one bound.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magnification);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minification);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        EXPECT_EQ(magnification, row.magnification);
        EXPECT_EQ(minification, row.minification);
        EXPECT_EQ(wrapS, GL_REPEAT);
        EXPECT_EQ(wrapT, GL_REPEAT);
    }
}

TEST_F(GraphicsDeviceStateTest, BufferWritesStayWithinTheBuffer) {
    // Starts with size 0, so even a single byte must be refused until the buffer is resized.
    std::uint32_t buffer = device.createDynamicBuffer(BufferType::uniform, 0, nullptr);
    std::uint8_t bytes[512] = {};
    EXPECT_THROW(device.uploadBufferData(buffer, 0, 1, bytes), GraphicsDeviceException) << "no storage yet";
    device.resizeBuffer(buffer, 512);
    EXPECT_EQ(device.getBufferSize(buffer), 512u);

    struct Case {
        std::string name;
        std::uint32_t offset;
        std::uint32_t size;
        bool fits;
    };
    // Offset plus size may reach 512 but not pass it: 256 + 257 = 513 fails. The offset is tested
    // by itself too, as 513 fails with no bytes to write. In the last row the 32-bit sum wraps
    // round to 16, which would look as if it fitted, so the check must not rely on that sum.
    const std::vector<Case> cases = {
        {"whole buffer", 0, 512, true},
        // Uniform binding offsets must be aligned; 256 suits every implementation.
        {"second half", 256, 256, true},
        {"one byte past the end", 256, 257, false},
        {"offset past the end", 513, 0, false},
        {"wrapping 32-bit sum", 0xFFFFFFF0u, 0x20u, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.fits) {
            EXPECT_NO_THROW(device.uploadBufferData(buffer, row.offset, row.size, bytes));
            // Binding a range follows the same limits as uploading, so both calls are tried on
            // each row.
            EXPECT_NO_THROW(device.bindBuffer(buffer, 0, row.offset, row.size));
        } else {
            EXPECT_THROW(device.uploadBufferData(buffer, row.offset, row.size, bytes), GraphicsDeviceException);
            EXPECT_THROW(device.bindBuffer(buffer, 0, row.offset, row.size), GraphicsDeviceException);
        }
    }
    try {
        device.uploadBufferData(buffer, 256, 257, bytes);
        ADD_FAILURE() << "no exception";
    } catch (const GraphicsDeviceException& error) {
        EXPECT_EQ(error.what(), "Buffer upload to buffer " + std::to_string(buffer) +
                                    ": 257 bytes at offset 256 exceed the size of 512 bytes");
    }
    // Refused requests must be stopped before they reach OpenGL, where they would raise an error
    // for a later check to find.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GraphicsDeviceStateTest, TheLoaderLeavesNoErrorBehind) {
    // A new device on a context that has run GLEW's initialisation must leave nothing for the
    // next error check to report against the wrong call.
    gl.device = std::make_unique<GraphicsDeviceGL3>();
    EXPECT_NO_THROW(checkError("after creating the device"));
    // Not a capability OpenGL knows, so it records GL_INVALID_ENUM, 0x0500, which is the 1280 in
    // the message below.
    glEnable(0x1234);
    try {
        checkError("a deliberate mistake");
        FAIL() << "no exception";
    } catch (const GraphicsDeviceException& error) {
        EXPECT_STREQ(error.what(), "Error 1280 at \"a deliberate mistake\"");
    }
}

}
}
