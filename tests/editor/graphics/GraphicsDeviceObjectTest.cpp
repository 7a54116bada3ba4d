/*
 * Checks the objects that own device handles: buffers, framebuffers, render buffers, samplers,
 * textures, shaders and queries. They run on a counting device set up over a real one, so a test
 * can compare how often an operation was called and also read the resulting OpenGL state. A table
 * describes each kind through its base class, which lets the ownership and refusal tests run the
 * same steps on all of them. The later tests cover what is special to textures, shaders and
 * queries. Counts add up until resetCounts() is called, so tests that loop over kinds reset them
 * for each row.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/graphics/BufferObject.h"
#include "editor/graphics/FrameBuffer.h"
#include "editor/graphics/Query.h"
#include "editor/graphics/RenderBuffer.h"
#include "editor/graphics/Sampler.h"
#include "editor/graphics/Shader.h"
#include "editor/graphics/Texture.h"
#include "tests/support/CountingGraphicsDevice.h"
#include "tests/support/GlTestContext.h"

namespace lumeditor::graphics {
namespace {

const std::string originVertexSource = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
// Every block and sampler contributes to o_Color. A sampler the shader did not use could be
// dropped by the linker, and its location lookup would then give -1.
const std::string bindingsFragmentSource = R"(#version 330 core
layout(std140) uniform ub_Global { vec4 u_A; };
layout(std140) uniform ub_ParticleType { vec4 u_B; };
layout(std140) uniform ub_LightSources { vec4 u_C; };
uniform sampler2D u_DepthTexture;
uniform sampler2D u_Texture1;
out vec4 o_Color;
void main() { o_Color = u_A + u_B + u_C + texture(u_DepthTexture, vec2(0.0)) + texture(u_Texture1, vec2(0.0)); }
)";

class GraphicsDeviceObjectTest : public ::testing::Test {
protected:
    emberlume::test::GlTestContext gl;
    // Initialised from *gl.device, so it must stay declared after gl. Members are destroyed in
    // reverse order, which also ends the counting device before the context.
    emberlume::test::CountingGraphicsDevice device{*gl.device};
};

// One row per kind of device object: how to make a full one, and the device operations that
// make and release its handle.
struct ObjectKind {
    std::string name;
    std::function<std::unique_ptr<GraphicsDeviceObject>(GraphicsDevice&)> make;
    // Takes the target first and the source second. Both must be of the row's own type, because
    // the casts behind it are not checked.
    std::function<void(GraphicsDeviceObject&, GraphicsDeviceObject&)> moveAssign;
    std::function<std::unique_ptr<GraphicsDeviceObject>(GraphicsDeviceObject&)> moveConstruct;
    // The names of the device operations, used as keys for device.calls(), so they must match the
    // names the counting device records.
    std::string create;
    std::string destroy;
    // The whole expected message, compared for equality. The shader's ends in a colon and a space
    // because a refused creation adds no compiler text after it.
    std::string refusal;
};

// Hides the concrete type T behind the base class, so that one loop can move objects of different
// kinds. The static_casts back to T hold only while a row is given objects from its own make.
template <typename T>
ObjectKind kind(std::string name, std::function<T(GraphicsDevice&)> make, std::string create, std::string destroy,
    std::string refusal) {
    // make(d) returns a temporary that is moved into the heap object. This already relies on the
    // move leaving the source empty: otherwise the temporary would release the handle as it goes
    // away.
    return {std::move(name), [make](GraphicsDevice& d) { return std::make_unique<T>(make(d)); },
        [](GraphicsDeviceObject& to, GraphicsDeviceObject& from) {
            static_cast<T&>(to) = std::move(static_cast<T&>(from));
        },
        [](GraphicsDeviceObject& from) { return std::make_unique<T>(std::move(static_cast<T&>(from))); },
        std::move(create), std::move(destroy), std::move(refusal)};
}

std::vector<ObjectKind> objectKinds() {
    return {
        kind<BufferObject>("buffer", [](GraphicsDevice& d) { return BufferObject(d, BufferType::uniform, 64, nullptr); },
            "createBuffer", "destroyBuffer", "Failed to create buffer object"),
        kind<RenderBuffer>("render buffer",
            [](GraphicsDevice& d) { return RenderBuffer(d, TextureDataFormat::depth24, 8, 8); }, "createRenderBuffer",
            "destroyRenderBuffer", "Failed to create render buffer"),
        kind<Sampler>("sampler",
            [](GraphicsDevice& d) { return Sampler(d, TextureFilter::linear, TextureWrapMode::clamp, false); },
            "createSampler", "destroySampler", "Failed to create sampler"),
        kind<Texture>("texture",
            [](GraphicsDevice& d) {
                return Texture(d, TextureDataFormat::rgba8, 8, 4, DataType::uint8, PixelFormat::rgba, false, nullptr);
            },
            "create2dTexture", "destroyTexture", "Failed to create texture"),
        kind<FrameBuffer>("framebuffer",
            [](GraphicsDevice& d) {
                // Created straight on the device, so this row also calls create2dTexture each
                // time. The tests count only the operations named in the row, which leaves its
                // expected numbers unaffected.
                auto texture = d.create2dTexture(
                    TextureDataFormat::rgba8, 8, 8, DataType::uint8, PixelFormat::rgba, false, nullptr);
                return FrameBuffer(d, FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, texture);
            },
            "createFrameBuffer", "destroyFrameBuffer", "Failed to create frame buffer"),
        kind<Shader>("shader",
            [](GraphicsDevice& d) { return Shader(d, originVertexSource, bindingsFragmentSource, "", ""); },
            "createShaderProgram", "destroyShaderProgram", "Failed to create shader: "),
        kind<Query>("query", [](GraphicsDevice& d) { return Query(d); }, "createQuery", "destroyQuery",
            "Failed to create query"),
    };
}

// With handles A and B, original passes A to moved, and moved passes it to other, which first held
// B. B is released by that assignment and A at the end of the scope, giving two releases for two
// creations.
TEST_F(GraphicsDeviceObjectTest, EveryHandleIsReleasedExactlyOnceWhateverTheMoves) {
    for (const auto& row : objectKinds()) {
        SCOPED_TRACE(row.name);
        device.resetCounts();
        {
            // The objects live in an inner scope so that their destructors have run before the
            // final count is read.
            auto original = row.make(device);
            std::uint32_t handle = original->deviceHandle();
            ASSERT_TRUE(*original);
            EXPECT_EQ(device.calls(row.create), 1);

            // After the move, exactly one of the two objects may hold the handle. If original kept
            // it as well, the same handle would be released twice.
            auto moved = row.moveConstruct(*original);
            EXPECT_FALSE(*original);
            EXPECT_EQ(original->deviceHandle(), invalidHandle);
            EXPECT_EQ(moved->deviceHandle(), handle);

            auto other = row.make(device);
            std::uint32_t overwritten = other->deviceHandle();
            row.moveAssign(*other, *moved);
            EXPECT_EQ(device.calls(row.destroy), 1) << "the overwritten handle was not released";
            EXPECT_EQ(other->deviceHandle(), handle);
            EXPECT_FALSE(*moved);
            EXPECT_NE(overwritten, handle);

            // Both references name one object. An assignment that released its own handle before
            // taking over the source's would lose the handle and raise the count to 2.
            row.moveAssign(*other, *other);
            EXPECT_EQ(other->deviceHandle(), handle) << "self-assignment changed the object";
            EXPECT_EQ(device.calls(row.destroy), 1);
        }
        EXPECT_EQ(device.calls(row.destroy), 2) << "two handles made, two released";
    }
}

TEST_F(GraphicsDeviceObjectTest, ARefusedCreationRaisesTheKindsMessage) {
    // Stays set for every row and needs no reset, since the fixture is built anew for each test.
    device.refuseCreation = true;
    for (const auto& row : objectKinds()) {
        SCOPED_TRACE(row.name);
        device.resetCounts();
        try {
            row.make(device);
            ADD_FAILURE() << "no exception";
        } catch (const GraphicsDeviceException& error) {
            EXPECT_EQ(std::string(error.what()), row.refusal);
        }
        // A constructor that throws leaves no object to destroy, and no handle was obtained, so
        // nothing may be released.
        EXPECT_EQ(device.calls(row.destroy), 0);
    }
}

TEST_F(GraphicsDeviceObjectTest, EmptyObjectsHoldNothingAndReleaseNothing) {
    {
        Texture texture(device);
        EXPECT_FALSE(texture);
        EXPECT_EQ(texture.width(), 0u);
        EXPECT_EQ(texture.height(), 0u);
        // A missing vertex or fragment source gives an empty shader, not an exception, and the
        // device is not asked to create a program.
        Shader noFragment(device, originVertexSource, "", "", "");
        EXPECT_FALSE(noFragment);
        EXPECT_EQ(noFragment.log(), "");
        Shader noVertex(device, "", bindingsFragmentSource, "", "");
        EXPECT_FALSE(noVertex);
        BufferObject buffer(device);
        FrameBuffer frameBuffer(device);
        RenderBuffer renderBuffer(device);
        Sampler sampler(device);
        EXPECT_FALSE(buffer || frameBuffer || renderBuffer || sampler);
    }
    // Read after the scope has closed, so the release counts below include the destructors of the
    // empty objects. No reset is needed because the counts start fresh with the fixture.
    EXPECT_EQ(device.calls("createShaderProgram"), 0);
    for (const char* destroy : {"destroyTexture", "destroyShaderProgram", "destroyBuffer", "destroyFrameBuffer",
             "destroyRenderBuffer", "destroySampler"}) {
        SCOPED_TRACE(destroy);
        EXPECT_EQ(device.calls(destroy), 0);
    }
}

TEST_F(GraphicsDeviceObjectTest, TexturesKeepTheirSizeThroughMoves) {
    Texture texture(device, TextureDataFormat::rgba8, 8, 4, DataType::uint8, PixelFormat::rgba, false, nullptr);
    // The id obtained through the counting device must equal the real device's id for the same
    // handle, so handles mean the same on both.
    EXPECT_EQ(texture.internalId(), gl.device->getInternalTextureId(texture.deviceHandle()));
    Texture moved(std::move(texture));
    EXPECT_EQ(moved.width(), 8u);
    EXPECT_EQ(moved.height(), 4u);
    // Reads the moved-from texture on purpose: its size must return to 0 by 0 along with the loss
    // of its handle.
    EXPECT_EQ(texture.width(), 0u);
    EXPECT_EQ(texture.height(), 0u);

    const std::uint8_t pixel[4] = {10, 20, 30, 40};
    // Writes the last pixel of the 8 by 4 texture, the furthest position a 1 by 1 region can have.
    moved.upload(7, 3, 1, 1, DataType::uint8, PixelFormat::rgba, pixel);
    auto pixels = gl.readTexture(moved.deviceHandle(), 8, 4);
    // Row 3, column 7 is pixel 31, and its alpha sits at byte 31 * 4 + 3 = 127, the last of the
    // 128 bytes read back.
    EXPECT_EQ(pixels[(3 * 8 + 7) * 4 + 3], 40);
    // Starting at column 7 with width 2 would end at 9, one past the width of 8.
    EXPECT_THROW(moved.upload(7, 3, 2, 1, DataType::uint8, PixelFormat::rgba, pixel), GraphicsDeviceException)
        << "a region past the texture";
}

TEST_F(GraphicsDeviceObjectTest, ShaderBuildFailuresCarryTheCompilerMessage) {
    // Valid except for one undeclared name, which the compiler is expected to repeat in its
    // message.
    const std::string broken = "#version 330 core\nout vec4 o_Color;\nvoid main() { o_Color = missingValue; }\n";
    try {
        Shader shader(device, originVertexSource, broken, "", "");
        FAIL() << "no exception";
    } catch (const GraphicsDeviceException& error) {
        std::string message = error.what();
        // With start position 0, rfind can match only at the beginning, so this tests for a
        // prefix.
        EXPECT_EQ(message.rfind("Failed to create shader: ", 0), 0u) << message;
        EXPECT_NE(message.find("missingValue"), std::string::npos) << message;
    }
}

// An entry's index in its list is its binding point, and an empty name skips that index without
// shifting later ones. The three block entries therefore cause two calls, with ub_LightSources
// still at 2.
TEST_F(GraphicsDeviceObjectTest, BlockAndSamplerListsGiveBindingPointsByPosition) {
    Shader shader(device, originVertexSource, bindingsFragmentSource, "", "", {"ub_Global", "", "ub_LightSources"},
        {"u_DepthTexture", "u_Texture1"});
    EXPECT_EQ(device.calls("bindShaderUniformBlock"), 2);
    EXPECT_EQ(device.calls("bindShaderSampler"), 2);

    // Asks OpenGL for the program in use, since the shader exposes a device handle and not an
    // OpenGL name. This relies on the program still being current after construction.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    auto program = static_cast<GLuint>(current);
    auto binding = [&](const char* block) {
        // Starts at -1, which no expectation below accepts, so a query that writes nothing is
        // noticed.
        GLint value = -1;
        glGetActiveUniformBlockiv(program, glGetUniformBlockIndex(program, block), GL_UNIFORM_BLOCK_BINDING, &value);
        return value;
    };
    EXPECT_EQ(binding("ub_Global"), 0);
    // A block without an assigned binding keeps OpenGL's default of 0, the same number ub_Global
    // has been given explicitly.
    EXPECT_EQ(binding("ub_ParticleType"), 0) << "position 1 was left free";
    EXPECT_EQ(binding("ub_LightSources"), 2);
    GLint unit = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "u_Texture1"), &unit);
    EXPECT_EQ(unit, 1);
    EXPECT_GT(shader.uniformBlockSize("ub_Global"), 0u);
}

// Steps share one query and depend on their order, as each starts in the state the previous one
// left.
TEST_F(GraphicsDeviceObjectTest, QueriesFollowTheirMeasurementCycle) {
    struct Step {
        std::string name;
        std::function<std::uint64_t(Query&)> action;
        // Given to the device before the step as its answer on readiness. Only the check steps
        // fill it in.
        std::optional<bool> ready;
        // Expected totals since resetCounts(), not calls made by this step alone; inserting a step
        // changes the numbers of those after it.
        int begins;
        int ends;
        int reads;
    };
    // Query::start() yields no result to compare, so a 0 is returned to fit the common signature.
    auto start = [](Query& q) {
        q.start();
        return std::uint64_t{0};
    };
    auto check = [](Query& q) { return q.check(); };
    auto wait = [](Query& q) { return q.wait(); };
    // The first check ends the measurement but reads nothing, so begin, end and read stand at 1,
    // 1, 0. Until a check finds the result ready and reads it, another start is ignored. A wait
    // reads each time it is called but ends only a running measurement, which is why the last step
    // raises just the reads.
    const std::vector<Step> steps = {
        {"start", start, std::nullopt, 1, 0, 0},
        {"a second start during the measurement is ignored", start, std::nullopt, 1, 0, 0},
        {"check before the result: ends the measurement, previous result", check, false, 1, 1, 0},
        {"start before the result was collected is ignored", start, std::nullopt, 1, 1, 0},
        {"check again, result ready", check, true, 1, 1, 1},
        {"start again", start, std::nullopt, 2, 1, 1},
        {"wait ends and reads", wait, std::nullopt, 2, 2, 2},
        {"wait again only reads", wait, std::nullopt, 2, 2, 3},
    };
    Query query(device);
    device.resetCounts();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        device.queryReadyAnswer = step.ready;
        std::uint64_t result = step.action(query);
        EXPECT_EQ(device.calls("beginQuery"), step.begins);
        EXPECT_EQ(device.calls("endQuery"), step.ends);
        EXPECT_EQ(device.calls("getQueryResult"), step.reads);
        // An empty optional does not compare equal to false, so this applies only to the check
        // made before the result was ready.
        if (step.ready == false) {
            EXPECT_EQ(result, 0u) << "a new query's previous result is 0";
        }
    }
    // Beginning a query that is already active, or ending one that is not, would leave an error
    // here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}
}
