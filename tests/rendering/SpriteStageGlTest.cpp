/*
 * Draws one instanced particle quad at a time into two float textures and compares every pixel
 * with values worked out on the CPU. The fragment code writes texture coordinates, particle id and
 * a coverage flag as colour, while the second target receives the motion vector. The frame buffer,
 * uniform buffers and shader are set up once and shared by all rows; each row clears the target,
 * builds its own mesh, draws and reads both textures back. Because the camera maps world x and y
 * straight to clip space, expected rectangles can be written in world units.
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
#include "support/GlTestContext.h"

using emberlume::test::GlTestContext;
using namespace lumeditor::graphics;
using namespace lumeditor::rendering;

namespace {

// A pixel is 2 / 40 = 0.05 world units wide. The rows' rectangle edges are multiples of 0.05, so
// they fall between pixels and every pixel centre stays 0.025 away from them.
constexpr std::uint32_t frameSize = 40;

// One particle's attributes, one instance each, after the quad corners of buffer 0.
struct Particle {
    glm::vec3 position;
    glm::vec3 size;
    glm::vec3 rotation;
    glm::vec3 velocity;
};

template <typename T>
Mesh::BufferData bytesOf(const std::vector<T>& values) {
    // Holds a pointer into the vector, not a copy, so the vector must stay alive and unresized
    // while the result is in use. The size is in bytes: three floats give 12.
    return {values.data(), static_cast<std::uint32_t>(values.size() * sizeof(T)), false};
}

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
    // Component counts in the order of the buffer list passed to the mesh: corners, position,
    // size, rotation, color, velocity, life, id. Index k serves as buffer index and shader
    // location alike, so a change to one list has to be made in the other.
    const std::uint32_t components[] = {3, 3, 3, 3, 4, 3, 1, 1};
    for (std::uint32_t k = 0; k < 8; ++k) {
        auto& attribute = layout.attributes[k];
        attribute.bufferIndex = k;
        attribute.location = k;
        attribute.elementCount = components[k];
        // The id is the one integer attribute; its vector holds std::int32_t, and the type
        // declared here has to match those bytes.
        attribute.dataType = k == 7 ? DataType::int32 : DataType::float32;
        // Divisor 0 steps through the corners per vertex; divisor 1 keeps the particle's values
        // the same for all vertices of an instance.
        attribute.divisor = k == 0 ? 0 : 1;
    }
    layout.attributeCount = 8;
    auto mesh = std::make_unique<Mesh>(
        device, Mesh::BufferData{},
        std::vector<Mesh::BufferData>{bytesOf(corners), bytesOf(position), bytesOf(size), bytesOf(rotation),
                                      bytesOf(color), bytesOf(velocity), bytesOf(life), bytesOf(id)},
        layout, Mesh::Type::arraysInstanced, Mesh::Primitive::triangles);
    mesh->configure(6, 0, 0, 1);
    return mesh;
}

}

TEST(SpriteStage, PlacesAndTexturesAParticleWithItsMotion) {
    GlTestContext gl(frameSize, frameSize);
    auto& device = *gl.device;
    // Float targets keep what an 8-bit normalised format would clamp or round: the id 7 and
    // negative motion such as -0.05.
    std::uint32_t colorTarget = device.create2dTexture(TextureDataFormat::rgba32f, frameSize, frameSize,
                                                       DataType::float32, PixelFormat::rgba, false, nullptr);
    std::uint32_t motionTarget = device.create2dTexture(TextureDataFormat::rgba32f, frameSize, frameSize,
                                                        DataType::float32, PixelFormat::rgba, false, nullptr);
    const FrameBufferAttachment attachments[] = {
        {FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, colorTarget},
        {FrameBufferAttachment::Buffer::color1, FrameBufferAttachment::Target::texture, motionTarget}};
    std::uint32_t frameBuffer = device.createFrameBuffer(attachments, 2);
    const FrameBufferAttachment::Buffer drawBuffers[] = {FrameBufferAttachment::Buffer::color0,
                                                         FrameBufferAttachment::Buffer::color1};
    // Both attachments have to be enabled as draw buffers, or the second fragment output would not
    // reach the motion texture.
    device.setFrameBufferDrawBuffers(frameBuffer, drawBuffers, 2);

    // The default camera: orthographic over [-1, 1], so world x and y are clip x and y.
    Camera camera;
    GlobalUniformBlock global;
    global.projectionMatrix = glm::mat4(camera.projectionMatrix());
    global.viewMatrix = glm::mat4(camera.viewMatrix());
    const ParticleTypeUniformBlock particleType; // alignment none, no pivot, no offset
    const std::vector<unsigned char> noParameters(16, 0);
    // The position in this array is the binding point and matches the block names given to the
    // shader below. Binding 2 has no block, so its null entry is skipped.
    const std::pair<const void*, std::uint32_t> blocks[] = {
        {&global, sizeof(global)}, {&particleType, sizeof(particleType)}, {nullptr, 0}, {noParameters.data(), 16}};
    for (std::uint32_t binding = 0; binding < 4; ++binding) {
        if (blocks[binding].first != nullptr) {
            // The buffer and the bound range use this size while the upload copies only the
            // block's own bytes, so it must not be smaller than the block.
            std::uint32_t size = uniformBufferSize(blocks[binding].second);
            std::uint32_t buffer = device.createBuffer(BufferType::uniform, size, nullptr);
            device.uploadBufferData(buffer, 0, blocks[binding].second, blocks[binding].first);
            device.bindBuffer(buffer, binding, 0, size);
        }
    }
    // Red and green carry the texture coordinate, blue the id, and alpha 1 marks a covered pixel
    // against the cleared 0.
    Shader shader(device, ShaderSources::generateShaderCode(ShaderSources::spriteVertexShaderSource, "", ""),
                  ShaderSources::generateShaderCode(ShaderSources::unlitShaderTemplate,
                                                    "out_Color = vec4(v_TextureCoord, float(v_Id), 1.0);", ""),
                  "", "", {"ub_Global", "ub_ParticleType", "", "ub_MaterialParameters"}, {});

    struct Row {
        std::string name;
        Particle particle;
        glm::vec2 lower, upper; // the covered rectangle in world units
        // Off for the turned quad, since the expected coordinates are computed for corners that
        // line up with the rectangle.
        bool checkTextureCoords;
    };
    // A rectangle is the position plus and minus half the size: x = 0.2 with size 1 covers -0.3 to
    // 0.7. Rotation is in degrees, so 90 turns a 1 by 0.5 quad into one 0.5 wide and 1 high.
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
        // The first row fills the whole frame; without a clear its alpha of 1 would fail the
        // outside check of the smaller rows.
        device.clearFrameBufferColor(frameBuffer, 0, 0, 0, 0);
        auto mesh = particleMesh(device, row.particle);
        DrawCommand command(mesh->geometry());
        command.frameBuffer = frameBuffer;
        command.shader = shader.deviceHandle();
        // With blending off the shader's values are stored unchanged, and with depth test and
        // culling off neither depth nor winding can discard the quad.
        command.renderState.blend = 0;
        command.renderState.depthTest = 0;
        command.renderState.cull = 0;
        device.setViewport(0, 0, frameSize, frameSize);
        device.draw(command);
        std::vector<glm::vec4> colors(frameSize * frameSize);
        std::vector<glm::vec4> motion(frameSize * frameSize);
        device.downloadTextureData(colorTarget, DataType::float32, PixelFormat::rgba, colors.data());
        device.downloadTextureData(motionTarget, DataType::float32, PixelFormat::rgba, motion.data());
        int covered = 0;
        for (std::uint32_t y = 0; y < frameSize; ++y) {
            for (std::uint32_t x = 0; x < frameSize; ++x) {
                // Centre of the pixel in world units: x = 0 gives 0.5 / 40 * 2 - 1 = -0.975 and x
                // = 39 gives 0.975.
                glm::vec2 centre((x + 0.5f) / frameSize * 2.0f - 1.0f, (y + 0.5f) / frameSize * 2.0f - 1.0f);
                // Centres within 0.01 of an edge count as neither inside nor outside, so rounding
                // in the rasteriser cannot decide the result.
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
                    // Runs from 0 at the lower corner to 1 at the upper one: a centre at -0.975 in
                    // a rectangle from -1 to 1 gives 0.025 / 2 = 0.0125.
                    glm::vec2 expected = (centre - row.lower) / (row.upper - row.lower);
                    EXPECT_NEAR(pixel.r, expected.x, 1e-4);
                    EXPECT_NEAR(pixel.g, expected.y, 1e-4);
                }
                // Normalised device coordinates now minus one frame earlier at 60 Hz.
                glm::vec2 expectedMotion = glm::vec2(row.particle.velocity) / 60.0f;
                const glm::vec4& vector = motion[y * frameSize + x];
                EXPECT_NEAR(vector.x, expectedMotion.x, 1e-5);
                EXPECT_NEAR(vector.y, expectedMotion.y, 1e-5);
                EXPECT_EQ(vector.w, 1.0f);
            }
        }
        // Guards against a rectangle that contains no pixel centre, for which the inside checks
        // would pass without testing anything.
        EXPECT_GT(covered, 0);
    }
}
