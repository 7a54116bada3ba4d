/*
 * Runs the particle shaders on the graphics device with hand-built meshes, without the particle
 * renderers, and checks the pixels they write. The fixture binds the uniform blocks, draws into
 * two floating-point targets and reads both back; one holds a debug colour made of texture
 * coordinate and id, the other the motion vector. Each test builds a mesh whose attribute order
 * matches the shader inputs, draws it per row and compares pixels with a rectangle computed from
 * the particle. A changed particleType reaches the shaders only after another bindBlock call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/graphics/Shader.h"
#include "editor/rendering/Camera.h"
#include "editor/rendering/Mesh.h"
#include "editor/rendering/MeshGeometry.h"
#include "editor/rendering/PipelineUniformBlocks.h"
#include "editor/rendering/ShaderSources.h"
#include "tests/support/GlTestContext.h"

using emberlume::test::GlTestContext;
using namespace lumeditor::graphics;
using namespace lumeditor::rendering;

namespace {

// Over a world range of 2 a pixel is 0.05 wide, with centres at odd multiples of 0.025. The
// expected rectangles have edges at multiples of 0.05, so no pixel centre lies on an edge.
constexpr std::uint32_t frameSize = 40;

// One particle's attributes, one instance each, after the quad corners of buffer 0.
struct Particle {
    glm::vec3 position;
    glm::vec3 size;
    // Degrees, with the turn in the picture plane first: {90, 0, 0} is the quarter turn used
    // below.
    glm::vec3 rotation;
    glm::vec3 velocity;
};

// The result points into the vector instead of copying it, so the vector must stay alive and
// unchanged until the mesh has been constructed. The callers keep named local vectors for that
// reason.
template <typename T>
Mesh::BufferData bytesOf(const std::vector<T>& values) {
    return {values.data(), static_cast<std::uint32_t>(values.size() * sizeof(T)), false};
}

// Builds a quad drawn as one instance. The shader finds its inputs by location, so the order of
// the buffers, the component counts and the locations must agree.
std::unique_ptr<Mesh> particleMesh(GraphicsDevice& device, const Particle& particle) {
    const auto corners = spritePositions(1.0f, 1.0f);
    const std::vector<float> position{particle.position.x, particle.position.y, particle.position.z};
    const std::vector<float> size{particle.size.x, particle.size.y, particle.size.z};
    const std::vector<float> rotation{particle.rotation.x, particle.rotation.y, particle.rotation.z};
    const std::vector<float> color{1.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<float> velocity{particle.velocity.x, particle.velocity.y, particle.velocity.z};
    const std::vector<float> life{0.5f};
    const std::vector<std::int32_t> id{7};
    VertexLayoutDescription layout;
    // Corner, position, size, rotation, colour, velocity, life and id, in the order of the buffer
    // list below.
    const std::uint32_t components[] = {3, 3, 3, 3, 4, 3, 1, 1};
    for (std::uint32_t k = 0; k < 8; ++k) {
        auto& attribute = layout.attributes[k];
        attribute.bufferIndex = k;
        attribute.location = k;
        attribute.elementCount = components[k];
        // The id is the one integer input. Declaring it as float would reinterpret its bits, and
        // the id check on blue would fail.
        attribute.dataType = k == 7 ? DataType::int32 : DataType::float32;
        // The corners advance per vertex, while the rest advance per instance and so stay constant
        // over the quad.
        attribute.divisor = k == 0 ? 0 : 1;
    }
    layout.attributeCount = 8;
    auto mesh = std::make_unique<Mesh>(
        device, Mesh::BufferData{},
        std::vector<Mesh::BufferData>{bytesOf(corners), bytesOf(position), bytesOf(size), bytesOf(rotation),
                                      bytesOf(color), bytesOf(velocity), bytesOf(life), bytesOf(id)},
        layout, Mesh::Type::arraysInstanced, Mesh::Primitive::triangles);
    // Two triangles make 6 vertices, and there is one instance.
    mesh->configure(6, 0, 0, 1);
    return mesh;
}

}

// Two floating-point targets (colour, motion vectors) seen through the default camera,
// orthographic over [-1, 1], so world x and y are clip x and y.
class ParticleStage : public ::testing::Test {
protected:
    // Order matters here: the textures must exist before the framebuffer that attaches them, and
    // the framebuffer before its draw buffers are set.
    void SetUp() override {
        colorTarget = floatTarget();
        motionTarget = floatTarget();
        const FrameBufferAttachment attachments[] = {
            {FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, colorTarget},
            {FrameBufferAttachment::Buffer::color1, FrameBufferAttachment::Target::texture, motionTarget}};
        frameBuffer = device().createFrameBuffer(attachments, 2);
        // By default a framebuffer object writes to its first colour attachment alone, so the
        // motion target would stay empty without this list.
        const FrameBufferAttachment::Buffer drawBuffers[] = {FrameBufferAttachment::Buffer::color0,
                                                             FrameBufferAttachment::Buffer::color1};
        device().setFrameBufferDrawBuffers(frameBuffer, drawBuffers, 2);

        Camera camera;
        GlobalUniformBlock global;
        global.projectionMatrix = glm::mat4(camera.projectionMatrix());
        global.viewMatrix = glm::mat4(camera.viewMatrix());
        // Bindings 0, 1 and 3 match the positions of the block names in coordinateShader, where
        // slot 2 is left empty.
        bindBlock(&global, sizeof(global), 0);
        bindBlock(&particleType, sizeof(particleType), 1);
        const std::vector<unsigned char> noParameters(16, 0);
        bindBlock(noParameters.data(), 16, 3);
    }

    GraphicsDeviceGL3& device() { return *gl.device; }

    // Floating-point storage keeps values that an 8-bit target would clamp, such as an id of 7 or
    // a motion of -0.05.
    std::uint32_t floatTarget() {
        return device().create2dTexture(TextureDataFormat::rgba32f, frameSize, frameSize, DataType::float32,
                                        PixelFormat::rgba, false, nullptr);
    }

    // Uploads a copy into a new buffer and binds it in place of the earlier one. Later changes to
    // the source have no effect until it is called again. The buffer may be larger than the data,
    // because uniformBufferSize decides its size.
    void bindBlock(const void* data, std::uint32_t dataSize, std::uint32_t binding) {
        std::uint32_t size = uniformBufferSize(dataSize);
        std::uint32_t buffer = device().createBuffer(BufferType::uniform, size, nullptr);
        device().uploadBufferData(buffer, 0, dataSize, data);
        device().bindBuffer(buffer, binding, 0, size);
    }

    // A material that shows its texture coordinate in red and green and the id in blue.
    Shader coordinateShader(const std::string& vertexSource, const std::string& geometrySource) {
        // Completes a shader template with no material code of its own.
        auto fill = [](const std::string& source) { return ShaderSources::generateShaderCode(source, "", ""); };
        return Shader(device(), fill(vertexSource),
                      ShaderSources::generateShaderCode(ShaderSources::unlitShaderTemplate,
                                                        "out_Color = vec4(v_TextureCoord, float(v_Id), 1.0);", ""),
                      geometrySource.empty() ? "" : fill(geometrySource), "",
                      {"ub_Global", "ub_ParticleType", "", "ub_MaterialParameters"}, {});
    }

    // Clears to zero first, so alpha 0 afterwards means that no fragment was written, while the
    // material writes alpha 1.
    void draw(const Mesh& mesh, Shader& shader) {
        device().clearFrameBufferColor(frameBuffer, 0, 0, 0, 0);
        DrawCommand command(mesh.geometry());
        command.frameBuffer = frameBuffer;
        command.shader = shader.deviceHandle();
        // With blending off the raw shader output lands in the targets, and without culling the
        // winding of the geometry does not matter.
        command.renderState.blend = 0;
        command.renderState.depthTest = 0;
        command.renderState.cull = 0;
        device().setViewport(0, 0, frameSize, frameSize);
        device().draw(command);
        // Sizes the vectors before the download, which writes through a bare pointer and needs
        // room for 40 x 40 pixels.
        colors.assign(frameSize * frameSize, glm::vec4(0.0f));
        motion.assign(frameSize * frameSize, glm::vec4(0.0f));
        device().downloadTextureData(colorTarget, DataType::float32, PixelFormat::rgba, colors.data());
        device().downloadTextureData(motionTarget, DataType::float32, PixelFormat::rgba, motion.data());
    }

    // Row 0 is the bottom of the image, as OpenGL stores it. Pixel 0 maps to -0.975 and pixel 39
    // to 0.975.
    static glm::vec2 pixelCentre(std::uint32_t x, std::uint32_t y) {
        return {(x + 0.5f) / frameSize * 2.0f - 1.0f, (y + 0.5f) / frameSize * 2.0f - 1.0f};
    }

    GlTestContext gl{frameSize, frameSize};
    ParticleTypeUniformBlock particleType; // alignment none, no pivot, no offset
    std::uint32_t colorTarget = 0;
    std::uint32_t motionTarget = 0;
    std::uint32_t frameBuffer = 0;
    std::vector<glm::vec4> colors;
    std::vector<glm::vec4> motion;
};

TEST_F(ParticleStage, SpritesArePlacedTexturedAndGetMotionVectors) {
    Shader shader = coordinateShader(ShaderSources::spriteVertexShaderSource, "");
    struct Row {
        std::string name;
        Particle particle;
        glm::vec2 lower, upper; // the covered rectangle in world units
        bool checkTextureCoords;
    };
    // The unit quad is scaled, turned and then moved: size 1 at (0.2, -0.1) gives x -0.3 to 0.7
    // and y -0.6 to 0.4. A size of 1 x 0.5 turned by 90 degrees covers 0.5 x 1. Its texture turns
    // with it, so the simple coordinate formula below does not apply to that row.
    const std::vector<Row> rows{
        {"size 2 spans the position plus and minus 1", {{0.0f, 0.0f, 0.0f}, {2.0f, 2.0f, 2.0f}, {}, {}},
         {-1.0f, -1.0f}, {1.0f, 1.0f}, true},
        {"offset unit particle", {{0.2f, -0.1f, 0.0f}, {1.0f, 1.0f, 1.0f}, {}, {}}, {-0.3f, -0.6f}, {0.7f, 0.4f},
         true},
        {"a quarter turn swaps width and height", {{0.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 1.0f}, {90.0f, 0.0f, 0.0f}, {}},
         {-0.25f, -0.5f}, {0.25f, 0.5f}, false},
        {"moving particle", {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {}, {6.0f, -3.0f, 0.0f}}, {-0.5f, -0.5f},
         {0.5f, 0.5f}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto mesh = particleMesh(device(), row.particle);
        draw(*mesh, shader);
        int covered = 0;
        for (std::uint32_t y = 0; y < frameSize; ++y) {
            for (std::uint32_t x = 0; x < frameSize; ++x) {
                glm::vec2 centre = pixelCentre(x, y);
                // Pixels within 0.01 of an edge count as neither inside nor outside, which leaves
                // room for rounding in the rasteriser.
                bool inside = glm::all(glm::greaterThan(centre, row.lower + 0.01f)) &&
                              glm::all(glm::lessThan(centre, row.upper - 0.01f));
                bool outside = glm::any(glm::lessThan(centre, row.lower - 0.01f)) ||
                               glm::any(glm::greaterThan(centre, row.upper + 0.01f));
                const glm::vec4& pixel = colors[y * frameSize + x];
                if (outside) {
                    ASSERT_EQ(pixel.a, 0.0f) << "pixel (" << x << ", " << y << ")";
                }
                if (!inside) {
                    continue;
                }
                ++covered;
                ASSERT_EQ(pixel.a, 1.0f) << "pixel (" << x << ", " << y << ")";
                EXPECT_EQ(pixel.b, 7.0f); // the particle id arrives as an integer
                if (row.checkTextureCoords) {
                    // The texture runs from 0 to 1 across the rectangle from its lower left: at x
                    // = 0.225 in the offset row it is (0.225 + 0.3) / 1 = 0.525.
                    glm::vec2 expected = (centre - row.lower) / (row.upper - row.lower);
                    EXPECT_NEAR(pixel.r, expected.x, 1e-4);
                    EXPECT_NEAR(pixel.g, expected.y, 1e-4);
                }
                // Normalised device coordinates now minus one frame earlier at 60 Hz.
                glm::vec2 expectedMotion = glm::vec2(row.particle.velocity) / 60.0f;
                const glm::vec4& vector = motion[y * frameSize + x];
                // World units equal clip units here, so a velocity of (6, -3) over a sixtieth of a
                // second gives (0.1, -0.05).
                EXPECT_NEAR(vector.x, expectedMotion.x, 1e-5);
                EXPECT_NEAR(vector.y, expectedMotion.y, 1e-5);
                // The clear leaves 0 in w, so a 1 shows that the shader wrote the vector, even for
                // a particle at rest.
                EXPECT_EQ(vector.w, 1.0f);
            }
        }
        // Guards against a rectangle so small that no pixel was compared at all.
        EXPECT_GT(covered, 0);
    }
}

namespace {

// A trail of two points, S = (-0.5, 0, 0) with trail index 0 and E = (0.5, 0, 0) with index
// 1, width 1, running along +X with the direction to its edge +Y.
std::unique_ptr<Mesh> trailSegment(GraphicsDevice& device) {
    const std::vector<float> points{-0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f};
    // The width is the first component. The others are smaller, so a shader that read one of them
    // would draw a segment too narrow for the coverage check.
    const std::vector<float> sizes{1.0f, 0.5f, 0.25f, 1.0f, 0.5f, 0.25f};
    const std::vector<float> colors(8, 1.0f);
    const std::vector<float> velocities(6, 0.0f);
    const std::vector<float> directions{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    const std::vector<float> edges{0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    const std::vector<float> indices{0.0f, 1.0f};
    const std::vector<float> lives{0.2f, 0.4f};
    VertexLayoutDescription layout;
    // Point, size, colour, velocity, direction, edge direction, trail index and life. There is no
    // id among them: a trail takes it from the uniform block.
    const std::uint32_t components[] = {3, 3, 4, 3, 3, 3, 1, 1};
    for (std::uint32_t k = 0; k < 8; ++k) {
        layout.attributes[k].bufferIndex = k;
        layout.attributes[k].location = k;
        layout.attributes[k].elementCount = components[k];
        layout.attributes[k].dataType = DataType::float32;
    }
    layout.attributeCount = 8;
    auto mesh = std::make_unique<Mesh>(
        device, Mesh::BufferData{},
        std::vector<Mesh::BufferData>{bytesOf(points), bytesOf(sizes), bytesOf(colors), bytesOf(velocities),
                                      bytesOf(directions), bytesOf(edges), bytesOf(indices), bytesOf(lives)},
        layout, Mesh::Type::arrays, Mesh::Primitive::lines);
    // Two vertices form one line, which the geometry shader widens into a quad. Nothing is
    // instanced, hence the final 0.
    mesh->configure(2, 0, 0, 0);
    return mesh;
}

}

TEST_F(ParticleStage, TrailSegmentsSpanTheirWidthWithRotatedTextureCoordinates) {
    Shader shader = coordinateShader(ShaderSources::trailVertexShaderSource, ShaderSources::trailGeometryShaderSource);
    auto segment = trailSegment(device());
    struct Row {
        std::string name;
        int rotation;
        // Texture coordinate at world point (x, y) of the segment.
        glm::vec2 (*coordinate)(glm::vec2);
    };
    // Each step turns the texture by a quarter. The segment's corner at (-0.5, 0.5) gets (0, 0),
    // (0, 1), (1, 1) and (1, 0) for the rotations 0 to 3.
    const std::vector<Row> rows{
        {"up: across the trail in u, along it in v", 0, [](glm::vec2 p) { return glm::vec2(0.5f - p.y, p.x + 0.5f); }},
        {"left: the texture runs along x", 1, [](glm::vec2 p) { return glm::vec2(p.x + 0.5f, p.y + 0.5f); }},
        {"down", 2, [](glm::vec2 p) { return glm::vec2(p.y + 0.5f, 0.5f - p.x); }},
        {"right", 3, [](glm::vec2 p) { return glm::vec2(0.5f - p.x, 0.5f - p.y); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        particleType.trailId = 3;
        particleType.trailTextureRotation = row.rotation;
        // With a tiling of 1 the coordinate along the trail goes once from 0 to 1 between the
        // trail indices 0 and 1.
        particleType.trailTextureTiling = 1.0f;
        bindBlock(&particleType, sizeof(particleType), 1);
        draw(*segment, shader);
        int covered = 0;
        for (std::uint32_t y = 0; y < frameSize; ++y) {
            for (std::uint32_t x = 0; x < frameSize; ++x) {
                glm::vec2 centre = pixelCentre(x, y);
                const glm::vec4& pixel = colors[y * frameSize + x];
                // The larger of the two distances from the origin, so a limit of 0.5 describes the
                // square that the segment fills.
                float edge = std::max(std::abs(centre.x), std::abs(centre.y));
                if (edge > 0.51f) {
                    ASSERT_EQ(pixel.a, 0.0f) << "pixel (" << x << ", " << y << ")";
                }
                if (edge > 0.49f) {
                    continue;
                }
                ++covered;
                ASSERT_EQ(pixel.a, 1.0f) << "pixel (" << x << ", " << y << ")";
                glm::vec2 expected = row.coordinate(centre);
                EXPECT_NEAR(pixel.r, expected.x, 1e-4) << "pixel (" << x << ", " << y << ")";
                EXPECT_NEAR(pixel.g, expected.y, 1e-4) << "pixel (" << x << ", " << y << ")";
                EXPECT_EQ(pixel.b, 3.0f); // every trail vertex carries the trail's id
                // Trails produce no motion: the previous position is the current one.
                EXPECT_EQ(motion[y * frameSize + x], glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
            }
        }
        EXPECT_EQ(covered, 20 * 20); // the pixels of the unit square, 20 of them across
    }
}

namespace {

// A quad model of 1 x 0.5 units drawn as one mesh particle at `position`.
std::unique_ptr<Mesh> meshParticle(GraphicsDevice& device, glm::vec3 position) {
    // Unlike a sprite, a mesh particle brings normals and texture coordinates, so three buffers
    // describe the model and seven the particle.
    const auto corners = spritePositions(1.0f, 0.5f);
    const auto normals = spriteNormals();
    const auto textureCoords = quadTextureCoords();
    const std::vector<float> instance{position.x, position.y, position.z};
    const std::vector<float> size{1.0f, 1.0f, 1.0f};
    const std::vector<float> rotation{0.0f, 0.0f, 0.0f};
    const std::vector<float> color{1.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<float> velocity{0.0f, 0.0f, 0.0f};
    const std::vector<float> life{0.5f};
    const std::vector<std::int32_t> id{5};
    VertexLayoutDescription layout;
    const std::uint32_t components[] = {3, 3, 2, 3, 3, 3, 4, 3, 1, 1};
    for (std::uint32_t k = 0; k < 10; ++k) {
        layout.attributes[k].bufferIndex = k;
        layout.attributes[k].location = k;
        layout.attributes[k].elementCount = components[k];
        layout.attributes[k].dataType = k == 9 ? DataType::int32 : DataType::float32;
        // Locations 0 to 2 belong to the model and advance per vertex, the rest per particle.
        layout.attributes[k].divisor = k < 3 ? 0 : 1;
    }
    layout.attributeCount = 10;
    auto mesh = std::make_unique<Mesh>(
        device, Mesh::BufferData{},
        std::vector<Mesh::BufferData>{bytesOf(corners), bytesOf(normals), bytesOf(textureCoords), bytesOf(instance),
                                      bytesOf(size), bytesOf(rotation), bytesOf(color), bytesOf(velocity),
                                      bytesOf(life), bytesOf(id)},
        layout, Mesh::Type::arraysInstanced, Mesh::Primitive::triangles);
    mesh->configure(6, 0, 0, 1);
    return mesh;
}

}

TEST_F(ParticleStage, MeshParticlesFollowTheEmitterOrientation) {
    Shader shader = coordinateShader(ShaderSources::meshVertexShaderSource, "");
    struct Row {
        std::string name;
        int alignment;
        glm::vec4 emitterOrientation;
        glm::vec2 lower, upper;
    };
    // Around (0.2, 0.1) the 1 x 0.5 model covers x -0.3 to 0.7 and y -0.15 to 0.35. Turned a
    // quarter it covers x -0.05 to 0.45 and y -0.4 to 0.6, so the model turns in place and the
    // particle does not orbit the emitter. The first row has the same emitter orientation, to show
    // that mode 0 ignores it.
    const std::vector<Row> rows{
        {"unaligned", 0, {90.0f, 0.0f, 0.0f, 0.0f}, {-0.3f, -0.15f}, {0.7f, 0.35f}},
        {"emitter turned a quarter about Z", 4, {90.0f, 0.0f, 0.0f, 0.0f}, {-0.05f, -0.4f}, {0.45f, 0.6f}},
    };
    auto mesh = meshParticle(device(), {0.2f, 0.1f, 0.0f});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        particleType.alignmentMode = row.alignment;
        particleType.emitterOrientation = row.emitterOrientation;
        bindBlock(&particleType, sizeof(particleType), 1);
        draw(*mesh, shader);
        int covered = 0;
        for (std::uint32_t y = 0; y < frameSize; ++y) {
            for (std::uint32_t x = 0; x < frameSize; ++x) {
                glm::vec2 centre = pixelCentre(x, y);
                const glm::vec4& pixel = colors[y * frameSize + x];
                bool inside = glm::all(glm::greaterThan(centre, row.lower + 0.01f)) &&
                              glm::all(glm::lessThan(centre, row.upper - 0.01f));
                bool outside = glm::any(glm::lessThan(centre, row.lower - 0.01f)) ||
                               glm::any(glm::greaterThan(centre, row.upper + 0.01f));
                if (outside) {
                    ASSERT_EQ(pixel.a, 0.0f) << "pixel (" << x << ", " << y << ")";
                }
                if (inside) {
                    ++covered;
                    ASSERT_EQ(pixel.a, 1.0f) << "pixel (" << x << ", " << y << ")";
                    EXPECT_EQ(pixel.b, 5.0f);
                }
            }
        }
        EXPECT_GT(covered, 0);
    }
    // Unaligned, the model's own texture coordinates arrive unchanged: (0, 0) at its lower left.
    particleType.alignmentMode = 0;
    // The last row left the aligned mode in the bound buffer, so the reset has to be uploaded
    // before drawing.
    bindBlock(&particleType, sizeof(particleType), 1);
    draw(*mesh, shader);
    glm::vec2 centre = pixelCentre(15, 18); // world (-0.225, -0.075)
    const glm::vec4& pixel = colors[18 * frameSize + 15];
    // Here the expected pair is (-0.225 + 0.3) / 1 = 0.075 and (-0.075 + 0.15) / 0.5 = 0.15.
    EXPECT_NEAR(pixel.r, (centre.x + 0.3f) / 1.0f, 1e-4);
    EXPECT_NEAR(pixel.g, (centre.y + 0.15f) / 0.5f, 1e-4);
}
