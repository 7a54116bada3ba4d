/*
 * Provides the fixture with which particle renderer tests draw one frame and inspect its pixels.
 * The constructor sets up the effect, camera, render targets and uniform buffers; draw then
 * clears, refreshes the renderer from a particle collection, renders and stores the pixels read
 * back. The colour lookups and the coverage count work on those stored pixels, so they describe
 * the latest draw and need one to have happened. Shader programs are built on first use and kept
 * per renderer type.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "editor/graphics/BufferObject.h"
#include "editor/graphics/Shader.h"
#include "editor/rendering/Camera.h"
#include "editor/rendering/GraphicsResourceCollection.h"
#include "editor/rendering/ParticleRenderer.h"
#include "editor/rendering/PipelineUniformBlocks.h"
#include "editor/rendering/ShaderSources.h"
#include "engine/effect/Effect.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/engine/ParticleCollection.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/PngFile.h"

namespace emberlume::test {

// One particle as a test states it.
struct TestParticle {
    // Tests fill this struct with brace lists, so the field order is part of its interface: moving
    // a field would shift the values in those lists, and setting velocity means spelling out
    // parentId too.
    std::uint32_t id = 0;
    glm::dvec3 position{0.0};
    glm::dvec3 size{1.0};
    glm::dvec3 rotation{0.0};
    glm::dvec4 color{1.0};
    std::uint32_t parentId = 0xFFFFFFFFu;
    glm::dvec3 velocity{0.0};
};

// Builds a collection exactly as large as the list, with the particles in list order. Fields that
// a test cannot state, such as life, get the same value for every particle.
inline ParticleCollection particleCollection(const std::vector<TestParticle>& particles) {
    ParticleCollection collection(static_cast<std::uint32_t>(particles.size()));
    collection.add(static_cast<std::uint32_t>(particles.size()));
    auto p = collection.writePtr(0);
    for (std::size_t i = 0; i < particles.size(); ++i) {
        p.id[i] = particles[i].id;
        p.parentId[i] = particles[i].parentId;
        p.life[i] = 0.5;
        // Global and local position are the same because the scene's emitter stays at the origin.
        p.globalPosition[i] = particles[i].position;
        p.position[i] = particles[i].position;
        p.size[i] = particles[i].size;
        p.rotation[i] = particles[i].rotation;
        p.color[i] = particles[i].color;
        p.velocity[i] = particles[i].velocity;
    }
    return collection;
}

// An effect of one emitter at the origin with one particle type, a square frame with colour and
// depth targets, the frame camera of the effect's camera settings, the uniform blocks of a frame
// and the particle program of each renderer with a material that outputs the particle colour.
// Pixels are read bottom row first; `pixelOf` maps a world point through the camera.
class ParticleRenderScene {
public:
    // The frame is square, which matches the aspect ratio of 1.0 given to the camera. One pixel
    // spans 2 / 64 = 0.03125 in normalised device coordinates, so probe points should keep clear
    // of shape edges by more than that.
    static constexpr std::uint32_t frameSize = 64;

    explicit ParticleRenderScene(bool is3d, const glm::dvec3& cameraPosition = glm::dvec3(0.0, 0.0, 1.0))
        : ParticleRenderScene(is3d, cameraAt(cameraPosition)) {}

    ParticleRenderScene(bool is3d, const emberlume::CameraSettings& settings) : gl(frameSize, frameSize), effect(is3d) {
        using namespace lumeditor::graphics;
        // The emitter and the particle type are created separately and joined by id; together the
        // two ids form the runtime id handed to the renderer.
        auto& emitter = effect.sceneGraph().add<ParticleEmitter>(emberlume::id_t());
        emitterId = emitter.id();
        typeId = effect.particleTypes().add().id();
        emitter.particleTypes({typeId});
        camera = lumeditor::rendering::Camera(settings, 1.0, is3d);

        auto& device = *gl.device;
        // Created without data: the content comes from clear and the draw calls, and draw reads
        // this texture back.
        colorTexture = device.create2dTexture(TextureDataFormat::rgba8, frameSize, frameSize, DataType::uint8,
                                              PixelFormat::rgba, false, nullptr);
        depthTexture = device.create2dTexture(TextureDataFormat::depth24, frameSize, frameSize, DataType::float32,
                                              PixelFormat::depth, false, nullptr);
        const FrameBufferAttachment attachments[] = {
            {FrameBufferAttachment::Buffer::color0, FrameBufferAttachment::Target::texture, colorTexture},
            {FrameBufferAttachment::Buffer::depth, FrameBufferAttachment::Target::texture, depthTexture}};
        frameBuffer = device.createFrameBuffer(attachments, 2);

        // Filled and uploaded once, here. Assigning a new camera later would change pixelOf and
        // what refresh receives, but not the matrices in this block, so the probes would no longer
        // match the picture.
        lumeditor::rendering::GlobalUniformBlock global;
        global.projectionMatrix = glm::mat4(camera.projectionMatrix());
        global.viewMatrix = glm::mat4(camera.viewMatrix());
        global.viewport = glm::vec4(0, 0, frameSize, frameSize);
        global.cameraPosition = glm::vec4(glm::vec3(camera.position()), 0.0f);
        global.cameraRange = glm::vec4(camera.nearPlane(), camera.farPlane(), 0, 0);
        global.effect3d = is3d ? 1 : 0;
        globalBuffer = std::make_unique<BufferObject>(device, BufferType::uniform,
                                                      lumeditor::rendering::uniformBufferSize(sizeof(global)), nullptr);
        // Uploads just the struct, while the buffer and its binding use the size given by
        // uniformBufferSize.
        globalBuffer->upload(0, sizeof(global), &global);
        globalBuffer->bind(0, 0, lumeditor::rendering::uniformBufferSize(sizeof(global)));
        materialBuffer = std::make_unique<BufferObject>(device, BufferType::uniform, 16, nullptr);
        // The bindings 0 and 3 correspond to the positions of ub_Global and ub_MaterialParameters
        // in the block name list passed to the shader. The particle type buffer is not bound here
        // but handed to the renderer in render.
        materialBuffer->bind(3, 0, 16);
        particleTypeBuffer = std::make_unique<BufferObject>(
            device, BufferType::uniform,
            lumeditor::rendering::uniformBufferSize(sizeof(lumeditor::rendering::ParticleTypeUniformBlock)), nullptr);
    }

    // Static because the delegating constructor calls it before any member exists.
    static emberlume::CameraSettings cameraAt(const glm::dvec3& position) {
        emberlume::CameraSettings settings;
        settings.position = position;
        return settings;
    }

    // Looked up by id on every call, so no reference into the effect has to stay valid between
    // calls.
    ParticleType& particleType() { return effect.particleTypes().at(typeId); }
    Node& emitter() { return effect.sceneGraph().at(emitterId); }
    emberlume::ParticleRuntimeId runtimeId() const { return {emitterId, typeId}; }

    // The program of a renderer type: its vertex (and for trails geometry) stage and a material
    // that writes the particle's colour.
    lumeditor::graphics::Shader& shader(ParticleRendererType type) {
        using lumeditor::rendering::ShaderSources;
        // The enum value is the array index, so renderer types used here must have values from 0
        // to 2. A filled slot is returned as it is, which means that a later change to
        // materialCode has no effect on a type already drawn.
        auto& slot = shaders[static_cast<int>(type)];
        if (!slot) {
            // Any type other than sprite and trail gets the mesh vertex stage.
            const std::string vertex = type == ParticleRendererType::sprite ? ShaderSources::spriteVertexShaderSource
                                       : type == ParticleRendererType::trail ? ShaderSources::trailVertexShaderSource
                                                                             : ShaderSources::meshVertexShaderSource;
            const std::string geometry =
                type == ParticleRendererType::trail ? ShaderSources::trailGeometryShaderSource : "";
            slot = std::make_unique<lumeditor::graphics::Shader>(
                *gl.device, ShaderSources::generateShaderCode(vertex, "", ""),
                ShaderSources::generateShaderCode(ShaderSources::unlitShaderTemplate, materialCode, ""),
                ShaderSources::generateShaderCode(geometry, "", ""), "",
                std::vector<std::string>{"ub_Global", "ub_ParticleType", "", "ub_MaterialParameters"},
                std::vector<std::string>{});
        }
        return *slot;
    }

    // Alpha is cleared to 0 so that untouched pixels equal `empty` and are left out by
    // coveredPixels. A depth of 1.0 is the farthest value, so with the usual less-than test the
    // first fragment at any pixel passes.
    void clear() {
        gl.device->clearFrameBufferColor(frameBuffer, 0, 0, 0, 0);
        gl.device->clearFrameBufferDepth(frameBuffer, 1.0f);
        gl.device->setViewport(0, 0, frameSize, frameSize);
    }

    void refresh(lumeditor::rendering::ParticleRenderer& renderer, const ParticleCollection& particles) {
        renderer.refresh(camera, effect, runtimeId(), particles.readPtr(0), particles.count(), effect.resources());
    }

    // Takes the options by value and overwrites effect3d, so a caller cannot contradict the
    // effect. The program follows the renderer type currently set on the particle type, which
    // therefore has to be chosen before drawing.
    void render(lumeditor::rendering::ParticleRenderer& renderer,
                lumeditor::rendering::ParticleRenderer::RenderOptions options = {}) {
        options.effect3d = effect.is3d();
        renderer.render(options, frameBuffer, shader(particleType().renderer()).deviceHandle(), {}, {},
                        *particleTypeBuffer, effect, runtimeId(), RuntimeContext(0.0, 0.0));
    }

    // One frame: clear, refresh and draw the particles, read the pixels back and keep them as a PNG
    // in the temporary folder under the given name.
    std::vector<std::uint8_t> draw(lumeditor::rendering::ParticleRenderer& renderer,
                                   const ParticleCollection& particles, const std::string& pngName,
                                   lumeditor::rendering::ParticleRenderer::RenderOptions options = {}) {
        // The order is fixed: refresh hands the current particles to the renderer before render
        // draws them, and the read-back has to come last to see the result.
        clear();
        refresh(renderer, particles);
        render(renderer, options);
        pixels = gl.readTexture(colorTexture, frameSize, frameSize);
        // A later draw with the same name uses the same path, so tests that draw in a loop leave
        // only their last picture.
        writeRgbaPng((std::filesystem::temp_directory_path() / ("emberlume-particles-" + pngName + ".png")).string(),
                     frameSize, frameSize, pixels);
        return pixels;
    }

    // The pixel a world point lands on (column, row from the bottom).
    glm::ivec2 pixelOf(const glm::dvec3& world) const {
        const glm::dvec4 clip = camera.projectionMatrix() * camera.viewMatrix() * glm::dvec4(world, 1.0);
        // Dividing by w applies the perspective. The result runs from -1 to 1 and is scaled to
        // pixels: 0.25 gives 1.25 * 0.5 * 64 = column 40. The floor comes before the integer
        // conversion because that conversion truncates, which would turn -0.5 into pixel 0 instead
        // of -1.
        const glm::dvec2 ndc = glm::dvec2(clip) / clip.w;
        return glm::ivec2(glm::floor((ndc + 1.0) * 0.5 * static_cast<double>(frameSize)));
    }

    glm::u8vec4 pixelAt(const glm::ivec2& pixel) const {
        // Four bytes per pixel, row by row from the bottom: pixel (32, 32) starts at (32 * 64 +
        // 32) * 4 = 8320. Access through at throws if nothing has been drawn yet.
        const std::size_t offset = (static_cast<std::size_t>(pixel.y) * frameSize + pixel.x) * 4;
        return {pixels.at(offset), pixels.at(offset + 1), pixels.at(offset + 2), pixels.at(offset + 3)};
    }
    glm::u8vec4 colorAt(const glm::dvec3& world) const { return pixelAt(pixelOf(world)); }

    std::size_t coveredPixels() const {
        std::size_t count = 0;
        // Starts at the first alpha byte and steps a whole pixel, so opaque black counts as
        // covered, while colour with zero alpha does not.
        for (std::size_t i = 3; i < pixels.size(); i += 4) {
            count += pixels[i] != 0 ? 1 : 0;
        }
        return count;
    }

    // Must stay the first member: it is constructed before the objects that need its device and
    // destroyed after them.
    GlTestContext gl;
    Effect effect;
    emberlume::id_t emitterId;
    emberlume::id_t typeId;
    lumeditor::rendering::Camera camera;
    lumeditor::rendering::GraphicsResourceCollection resources;
    std::uint32_t colorTexture = lumeditor::graphics::invalidHandle;
    std::uint32_t depthTexture = lumeditor::graphics::invalidHandle;
    std::uint32_t frameBuffer = lumeditor::graphics::invalidHandle;
    std::unique_ptr<lumeditor::graphics::BufferObject> globalBuffer;
    std::unique_ptr<lumeditor::graphics::BufferObject> materialBuffer;
    std::unique_ptr<lumeditor::graphics::BufferObject> particleTypeBuffer;
    // One slot per renderer type, null until shader is first asked for that type.
    std::unique_ptr<lumeditor::graphics::Shader> shaders[3];
    std::vector<std::uint8_t> pixels;
    // The material's main code, set before the first draw.
    std::string materialCode = "out_Color = v_Color;";
};

// Channel values of 0 and 1 convert to exactly 0 and 255 in an 8-bit target, so the tests can
// compare for equality without a tolerance.
inline const glm::u8vec4 red(255, 0, 0, 255);
inline const glm::u8vec4 green(0, 255, 0, 255);
inline const glm::u8vec4 blue(0, 0, 255, 255);
inline const glm::u8vec4 empty(0, 0, 0, 0);

}
