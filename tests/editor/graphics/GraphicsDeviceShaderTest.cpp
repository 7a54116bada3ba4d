/*
 * Checks the shader side of the graphics device on a live OpenGL context: putting define text into
 * sources, reporting failed builds, writing uniforms into a memory image of a block, and binding
 * blocks, samplers and vertex attributes. Tests address programs by device handle, while raw
 * OpenGL queries need the program name, which is read back once a device look-up has made the
 * program current. The setters fill a byte image, which must be uploaded to a buffer before a draw
 * can use it. Results are judged by OpenGL queries, image bytes, call counts or pixels read back.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/editor/graphics/GlCallCounter.h"
#include "tests/support/GlTestContext.h"

namespace lumeditor::graphics {
namespace {

using emberlume::test::clipSpaceVertexSource;
using test::GlCallCounter;


// Every member type the setters know, laid out by std140 rules in the linked program.
const char* blockFragmentSource = R"(#version 330 core
layout(std140) uniform ub_MaterialParameters {
    vec3 u_Emission;
    float u_Strength;
    int u_Mode;
    vec2 u_Scale;
    vec4 u_Tint;
    mat3 u_Rotation;
    mat4 u_Transform;
};
uniform sampler2D u_Texture;
uniform sampler2D u_Other;
out vec4 o_Color;
void main() {
    vec3 turned = u_Rotation * u_Emission;
    o_Color = u_Transform * vec4(turned * u_Strength + vec3(u_Scale, float(u_Mode)), 1.0) * u_Tint
              + texture(u_Texture, vec2(0.5)) + texture(u_Other, vec2(0.5));
}
)";

// Has no uniforms or inputs, so a build that uses it tests the build path alone.
const char* plainFragmentSource = R"(#version 330 core
out vec4 o_Color;
void main() { o_Color = vec4(1.0); }
)";

// Asks OpenGL directly, so the setters are checked against a source other than the device's own
// look-up. An unknown name leaves the index at GL_INVALID_INDEX, the second query then fails, and
// the result stays -1.
GLint uniformOffset(GLuint program, const char* name) {
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(program, 1, &name, &index);
    GLint offset = -1;
    glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
    return offset;
}

// Each test gets its own context and device, so handles, caches and current bindings do not carry
// over from one test to the next.
class GraphicsDeviceShaderTest : public ::testing::Test {
protected:
    // Must stay declared before the reference below: members are initialised in declaration order,
    // and the reference is taken from this object's device.
    emberlume::test::GlTestContext gl;
    GraphicsDevice& device = *gl.device;

    // Passes no log buffer, so a failed build shows only as invalidHandle. Empty geometry and
    // defines strings mean a program without that stage or text.
    std::uint32_t build(const char* fragment, const char* geometry = "", const char* defines = "") {
        return device.createShaderProgram(clipSpaceVertexSource, fragment, geometry, defines, nullptr, 0);
    }

    // The program that the last look-up made current.
    GLuint programName() {
        // OpenGL knows only its own names, not device handles. Call this after a device look-up or
        // bind on the wanted program; otherwise it returns whichever program happens to be
        // current.
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        return static_cast<GLuint>(current);
    }
};

// Works on strings alone, so it needs no fixture and no OpenGL context.
TEST(ShaderSourcePreparation, DefinesGoRightAfterTheVersionLine) {
    struct Case {
        std::string name;
        const char* source;
        std::string defines;
        std::string expected;
    };
    // GLSL allows only comments and white space before the version directive, so the text goes in
    // after the newline that ends that line. Where no such newline is found, with or without a
    // directive, the expected result has the defines at the front. A null source counts as empty
    // text.
    const std::vector<Case> cases = {
        {"version on the first line", "#version 330 core\nvoid main() {}\n", "#define LIT 1\n",
            "#version 330 core\n#define LIT 1\nvoid main() {}\n"},
        {"version after a comment", "// lit\n#version 330 core\nvoid main() {}\n", "#define A\n#define B\n",
            "// lit\n#version 330 core\n#define A\n#define B\nvoid main() {}\n"},
        {"no version line", "void main() {}\n", "#define LIT 1\n", "#define LIT 1\nvoid main() {}\n"},
        {"version without a line end", "#version 330 core", "#define LIT 1\n", "#define LIT 1\n#version 330 core"},
        {"null source", nullptr, "#define LIT 1\n", "#define LIT 1\n"},
        {"no defines", "#version 330 core\nvoid main() {}\n", "", "#version 330 core\nvoid main() {}\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GraphicsDeviceGL3::prepareShaderSource(row.source, row.defines), row.expected);
    }
}

TEST_F(GraphicsDeviceShaderTest, DefinesReachEveryStage) {
    // The #error directive turns a missing define into a compile failure, so the returned handle
    // alone tells whether the text arrived.
    const char* fragment = R"(#version 330 core
#ifndef FROM_DEFINES
#error the defines text did not arrive
#endif
out vec4 o_Color;
void main() { o_Color = vec4(FROM_DEFINES); }
)";
    // Passes each triangle through unchanged. It carries its own #error check, so the build with
    // geometry succeeds only if this stage received the defines as well as the fragment stage.
    const char* geometry = R"(#version 330 core
#ifndef FROM_DEFINES
#error the defines text did not arrive
#endif
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main() {
    for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }
    EndPrimitive();
}
)";
    EXPECT_NE(build(fragment, "", "#define FROM_DEFINES 1.0\n"), invalidHandle);
    EXPECT_NE(build(fragment, geometry, "#define FROM_DEFINES 1.0\n"), invalidHandle);
    EXPECT_EQ(build(fragment, "", ""), invalidHandle);
    EXPECT_EQ(build(fragment, geometry, ""), invalidHandle);
}

TEST_F(GraphicsDeviceShaderTest, AFailedBuildReportsTheStagesInOrder) {
    // The vertex stage compiles with a warning; the fragment stage does not compile.
    const char* warningVertex = "#version 330 core\n#extension GL_EMBERLUME_none : warn\n"
                                "void main() { gl_Position = vec4(0.0); }\n";
    // The undeclared identifier doubles as a marker: the compiler's message names it, so the test
    // can find the fragment stage's part of the log.
    const char* brokenFragment = "#version 330 core\nout vec4 o_Color;\nvoid main() { o_Color = undefinedThing; }\n";
    std::array<char, 2048> log{};
    std::uint32_t program = device.createShaderProgram(warningVertex, brokenFragment, "", "", log.data(), log.size());

    EXPECT_EQ(program, invalidHandle);
    std::string text(log.data());
    // Driver messages differ in wording, so only the two marker names are searched for. The vertex
    // marker must come at the lower position, which also shows that the log of a stage that
    // compiled with a warning is kept.
    auto warning = text.find("GL_EMBERLUME_none");
    auto error = text.find("undefinedThing");
    ASSERT_NE(warning, std::string::npos) << text;
    ASSERT_NE(error, std::string::npos) << text;
    EXPECT_LT(warning, error) << text;
    // Handles count up from 0 in a fresh device, so the first successful build must get 0 even
    // after a failed one. Zero is therefore a valid handle, and failure is tested against
    // invalidHandle.
    EXPECT_EQ(device.createShaderProgram(clipSpaceVertexSource, plainFragmentSource, "", "", nullptr, 0), 0u)
        << "a failed build advanced the handle counter";
}

TEST_F(GraphicsDeviceShaderTest, TheLogBufferIsFilledOnlyOnFailureAndNeverOverrun) {
    const char* brokenFragment = "#version 330 core\nvoid main() { nonsense; }\n";
    struct Case {
        std::string name;
        const char* fragment;
        std::uint32_t logSize;
        std::size_t expectedLength;  // of the text before the NUL; npos: untouched
    };
    const std::vector<Case> cases = {
        {"success leaves the buffer alone", plainFragmentSource, 32, std::string::npos},
        {"size 0 writes nothing", brokenFragment, 0, std::string::npos},
        {"size 1 holds only the NUL", brokenFragment, 1, 0},
        {"size 8 holds seven characters", brokenFragment, 8, 7},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Larger than any log size in the table, so the bytes past the stated size act as a guard.
        // Filling with '#' rather than zero makes even a stray NUL visible.
        std::array<char, 40> buffer;
        buffer.fill('#');
        // The size passed is the row's, not the buffer's real 40 bytes. For size 8 the device may
        // fill bytes 0 to 7, the last being the NUL, and bytes 8 to 39 must stay '#'.
        device.createShaderProgram(clipSpaceVertexSource, row.fragment, "", "", buffer.data(), row.logSize);
        if (row.expectedLength == std::string::npos) {
            // Built with an explicit length because an untouched buffer holds no NUL to stop at.
            EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(buffer.size(), '#'));
            continue;
        }
        EXPECT_EQ(std::strlen(buffer.data()), row.expectedLength);
        for (std::size_t i = row.logSize; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], '#') << "written past the log size at " << i;
        }
    }
}

TEST_F(GraphicsDeviceShaderTest, UniformsAreWrittenAtTheOffsetsTheProgramReports) {
    std::uint32_t program = build(blockFragmentSource);
    ASSERT_NE(program, invalidHandle);
    // Comes before programName() because this look-up makes the program current. By std140 rules
    // the members start at 0, 12, 16, 24, 32, 48 and 96, and the mat4 of 64 bytes ends the block
    // at 160.
    std::uint32_t blockSize = device.getShaderUniformBlockSize(program, "ub_MaterialParameters");
    GLuint name = programName();
    ASSERT_GT(blockSize, 0u);

    const float emission[3] = {1.5f, 2.5f, 3.5f};
    const float scale[2] = {4.0f, 5.0f};
    const float tint[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    const float rotation[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float transform[16];
    for (int i = 0; i < 16; ++i) {
        transform[i] = 10.0f + i;
    }
    // The fill value marks bytes that no setter wrote, which the padding check below relies on.
    std::vector<unsigned char> image(blockSize, 0xAB);
    device.setShaderUniformVec3(program, "u_Emission", emission, image.data());
    device.setShaderUniformFloat(program, "u_Strength", 0.75f, image.data());
    device.setShaderUniformInt(program, "u_Mode", -3, image.data());
    device.setShaderUniformVec2(program, "u_Scale", scale, image.data());
    device.setShaderUniformVec4(program, "u_Tint", tint, image.data());
    device.setShaderUniformMat3(program, "u_Rotation", rotation, image.data());
    device.setShaderUniformMat4(program, "u_Transform", transform, image.data());

    // Copies the bytes instead of casting the pointer, which avoids alignment and aliasing
    // trouble. The offset must be a real one: the -1 of an unknown name would read before the
    // image.
    auto floatAt = [&](GLint offset) {
        float value;
        std::memcpy(&value, image.data() + offset, 4);
        return value;
    };
    EXPECT_EQ(uniformOffset(name, "u_Emission"), 0) << "the first member";
    EXPECT_EQ(floatAt(0), 1.5f);
    // Byte 8 holds the third float of the vec3, so all 12 bytes were copied and not just the first
    // component.
    EXPECT_EQ(floatAt(8), 3.5f);
    EXPECT_EQ(floatAt(uniformOffset(name, "u_Strength")), 0.75f);
    std::int32_t mode = 0;
    std::memcpy(&mode, image.data() + uniformOffset(name, "u_Mode"), 4);
    EXPECT_EQ(mode, -3);
    // Four bytes on is the second component of the vec2; the check on u_Tint likewise looks 12
    // bytes on, at the fourth.
    EXPECT_EQ(floatAt(uniformOffset(name, "u_Scale") + 4), 5.0f);
    EXPECT_EQ(floatAt(uniformOffset(name, "u_Tint") + 12), 0.4f);
    // mat3 columns go 16 bytes apart, the padding after each left as it was.
    GLint rotationOffset = uniformOffset(name, "u_Rotation");
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        for (int row = 0; row < 3; ++row) {
            // The source is nine packed floats, the image has a gap after each three. Column 1,
            // row 2 is read at 16 + 8 = 24 bytes past the start and must equal rotation[5], which
            // is 6.
            EXPECT_EQ(floatAt(rotationOffset + column * 16 + row * 4), rotation[column * 3 + row]);
        }
        EXPECT_EQ(image[rotationOffset + column * 16 + 12], 0xAB);
    }
    // Byte 60 is element 15 of the matrix, set to 10 + 15 = 25. A mat4 has no padding, so its last
    // element lands there.
    EXPECT_EQ(floatAt(uniformOffset(name, "u_Transform") + 60), 25.0f);
}

TEST_F(GraphicsDeviceShaderTest, LookUpsAreCachedAndMissingNamesWriteNothing) {
    std::uint32_t program = build(blockFragmentSource);
    std::uint32_t blockSize = device.getShaderUniformBlockSize(program, "ub_MaterialParameters");
    std::vector<unsigned char> image(blockSize, 0xAB);
    // Created after the block size look-up, so that look-up is not counted and the known block
    // must cost no further call.
    GlCallCounter counter;

    device.setShaderUniformFloat(program, "u_Missing", 1.0f, image.data());
    device.setShaderUniformFloat(program, "u_Missing", 2.0f, image.data());
    device.setShaderUniformFloat(program, "u_Strength", 1.0f, image.data());
    device.setShaderUniformFloat(program, "u_Strength", 2.0f, image.data());
    EXPECT_EQ(counter.calls("glGetUniformIndices"), 2) << "each name asked of OpenGL once";
    // Only u_Strength may change the image: its four bytes no longer hold 0xAB, since 2.0f
    // contains no such byte. In a block of 160 bytes, 156 marks remain.
    EXPECT_EQ(std::count(image.begin(), image.end(), 0xAB), static_cast<long>(blockSize) - 4);

    EXPECT_EQ(device.getShaderUniformBlockSize(program, "ub_Missing"), 0u);
    EXPECT_EQ(device.getShaderUniformBlockSize(program, "ub_Missing"), 0u);
    // Binding a missing block does nothing and shares the cache with the size look-up. Three
    // requests for ub_Missing therefore cost one OpenGL call, which shows that misses are
    // remembered too.
    device.bindShaderUniformBlock(program, "ub_Missing", 3);
    EXPECT_EQ(device.getShaderUniformBlockSize(program, "ub_MaterialParameters"), blockSize);
    EXPECT_EQ(counter.calls("glGetUniformBlockIndex"), 1) << "the known block was asked of OpenGL before";
}

TEST_F(GraphicsDeviceShaderTest, WritesThatWouldPassTheBlockEndAreRefused) {
    std::uint32_t program = build(blockFragmentSource);
    std::uint32_t blockSize = device.getShaderUniformBlockSize(program, "ub_MaterialParameters");
    // A guard after the image: nothing may land there.
    std::vector<unsigned char> image(blockSize + 256, 0xAB);
    // Holds 256 bytes, as much as the largest write asked for below, so the source is never read
    // past its end.
    std::vector<float> large(64, 1.0f);
    GLuint name = programName();
    GLint last = uniformOffset(name, "u_Transform");

    // Exactly fits: the matrix is the last member, at 96, and 96 + 64 = 160 is the block size. One
    // byte more gives 161 and must throw.
    EXPECT_NO_THROW(device.setShaderUniform(program, "u_Transform", large.data(), 64, image.data()));
    try {
        device.setShaderUniform(program, "u_Transform", large.data(), 65, image.data());
        ADD_FAILURE() << "no exception";
    } catch (const GraphicsDeviceException& error) {
        EXPECT_EQ(error.what(), "Uniform \"u_Transform\": 65 bytes at offset " + std::to_string(last) +
                                    " exceed its block of " + std::to_string(blockSize) + " bytes");
    }
    // Were this write let through, it would end at 96 + 256 = 352, still inside the 416 bytes of
    // the image. The loop below would then report it instead of the test corrupting memory.
    EXPECT_THROW(device.setShaderUniform(program, "u_Transform", large.data(), 256, image.data()), GraphicsDeviceException);
    for (std::size_t i = blockSize; i < image.size(); ++i) {
        ASSERT_EQ(image[i], 0xAB) << "written past the block at " << i;
    }
}

TEST_F(GraphicsDeviceShaderTest, BlocksAndSamplersAreBoundByName) {
    std::uint32_t program = build(blockFragmentSource);
    device.bindShaderUniformBlock(program, "ub_MaterialParameters", 3);
    device.bindShaderSampler(program, "u_Other", 5);
    // A sampler name the program lacks must be ignored without an exception and without touching
    // another sampler.
    device.bindShaderSampler(program, "u_NotThere", 6);
    GLuint name = programName();

    GLint binding = -1;
    glGetActiveUniformBlockiv(name, glGetUniformBlockIndex(name, "ub_MaterialParameters"), GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(binding, 3);
    GLint unit = -1;
    glGetUniformiv(name, glGetUniformLocation(name, "u_Other"), &unit);
    EXPECT_EQ(unit, 5);
    glGetUniformiv(name, glGetUniformLocation(name, "u_Texture"), &unit);
    // Samplers start at unit 0 in OpenGL, and nothing bound this one.
    EXPECT_EQ(unit, 0);
}

TEST_F(GraphicsDeviceShaderTest, ADrawReadsItsParametersFromTheUploadedBlock) {
    // The fragment colour comes only from the block, through the texture unit of a sampler
    // bound by name and a buffer range bound to the block's binding point.
    const char* fragment = R"(#version 330 core
layout(std140) uniform ub_Colors { float u_Pad; vec3 u_Color; mat3 u_Mix; };
uniform sampler2D u_Texture;
out vec4 o_Color;
void main() { o_Color = vec4(u_Mix * u_Color, 1.0) * texture(u_Texture, vec2(0.5)); }
)";
    std::uint32_t program = build(fragment);
    ASSERT_NE(program, invalidHandle);
    // Binding point 1 is the link between program and data: the buffer range bound below must use
    // the same index. Sampler unit 2 pairs in the same way with slot 2 of the draw's textures and
    // samplers.
    device.bindShaderUniformBlock(program, "ub_Colors", 1);
    device.bindShaderSampler(program, "u_Texture", 2);
    std::uint32_t size = device.getShaderUniformBlockSize(program, "ub_Colors");
    std::vector<unsigned char> image(size, 0);
    const float color[3] = {1.0f, 0.5f, 0.0f};
    // The mix matrix turns (1, 0.5, 0) into (0, 0.5, 1), so a misplaced column or colour would
    // show in the pixels.
    const float swap[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};  // red and blue trade places
    device.setShaderUniformVec3(program, "u_Color", color, image.data());
    device.setShaderUniformMat3(program, "u_Mix", swap, image.data());
    std::uint32_t uniforms = device.createDynamicBuffer(BufferType::uniform, size, nullptr);
    // The setters wrote to the image only, so the upload has to follow them and precede the draw.
    device.uploadBufferData(uniforms, 0, size, image.data());
    device.bindBuffer(uniforms, 1, 0, size);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    std::uint32_t texture = device.create2dTexture(TextureDataFormat::rgba8, 1, 1, DataType::uint8, PixelFormat::rgba, false, white);
    auto [target, frameBuffer] = gl.createColorTarget(4, 4);
    // One triangle reaching out to 3 covers the whole clip square from -1 to 1, so all 16 pixels
    // get drawn.
    const float positions[6] = {-1, -1, -1, 3, 3, -1};
    std::uint32_t buffer = device.createBuffer(BufferType::attribute, sizeof(positions), positions);
    VertexLayoutDescription description;
    description.attributes[0] = {0, 0, 2, DataType::float32, 0, 0, 0};
    description.attributeCount = 1;

    DrawCommand draw;
    draw.type = GeometryDescription::Type::arrays;
    draw.primitive = GeometryDescription::Primitive::triangles;
    draw.vertexLayout = device.createVertexLayout(invalidHandle, &buffer, 1, description);
    draw.count = 3;
    draw.frameBuffer = frameBuffer;
    draw.shader = program;
    draw.textures[2] = texture;
    draw.samplers[2] = device.createSampler(TextureFilter::nearest, TextureWrapMode::clamp, false);
    // Counts slots from 0, so 3 is needed to include slot 2 even though slots 0 and 1 are not set.
    draw.textureCount = 3;
    device.setViewport(0, 0, 4, 4);
    device.draw(draw);

    auto pixels = gl.readTexture(target, 4, 4);
    for (std::size_t pixel = 0; pixel < 16; ++pixel) {
        SCOPED_TRACE(pixel);
        EXPECT_EQ(pixels[pixel * 4 + 0], 0);
        // Half of 255 is 127.5, which may be rounded either way, hence the tolerance of 1.
        EXPECT_NEAR(pixels[pixel * 4 + 1], 128, 1);
        EXPECT_EQ(pixels[pixel * 4 + 2], 255);
    }
}

// glVertexAttribPointer converts values to float, while integer shader inputs need the integer
// call. Only the 32-bit integer types are expected to take that path; the smaller ones go the
// float way.
TEST_F(GraphicsDeviceShaderTest, IntegerAttributesUseTheIntegerPointerCall) {
    std::uint32_t buffers[2] = {device.createBuffer(BufferType::attribute, 64, nullptr),
        device.createBuffer(BufferType::attribute, 64, nullptr)};
    struct Case {
        std::string name;
        DataType type;
        bool integer;
    };
    const std::vector<Case> cases = {
        {"int32", DataType::int32, true},
        {"uint32", DataType::uint32, true},
        {"float32", DataType::float32, false},
        {"float64", DataType::float64, false},
        {"uint8", DataType::uint8, false},
        {"int16", DataType::int16, false},
    };
    GlCallCounter counter;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        counter.reset();
        VertexLayoutDescription description;
        // The first field selects from the buffer list and the second is the attribute's location.
        // Here 1 picks the second buffer, while the 2 below lies past a list of two.
        description.attributes[0] = {1, 0, 1, row.type, 0, 0, 0};
        // Left out: the buffer index is past the list, and the second entry is not a buffer.
        description.attributes[1] = {2, 1, 1, row.type, 0, 0, 0};
        description.attributeCount = 2;
        device.createVertexLayout(invalidHandle, buffers, 2, description);
        EXPECT_EQ(counter.calls("glVertexAttribIPointer"), row.integer ? 1 : 0);
        EXPECT_EQ(counter.calls("glVertexAttribPointer"), row.integer ? 0 : 1);
    }
    VertexLayoutDescription tooMany;
    tooMany.attributeCount = 17;
    EXPECT_THROW(device.createVertexLayout(invalidHandle, buffers, 2, tooMany), GraphicsDeviceException);
    // The attribute selects buffer 1, which is invalidHandle here, so no pointer call may be made
    // for it.
    std::uint32_t withHole[2] = {buffers[0], invalidHandle};
    VertexLayoutDescription hole;
    hole.attributes[0] = {1, 0, 1, DataType::float32, 0, 0, 0};
    hole.attributeCount = 1;
    counter.reset();
    device.createVertexLayout(invalidHandle, withHole, 2, hole);
    EXPECT_EQ(counter.calls("glVertexAttribPointer"), 0);
}

}
}
