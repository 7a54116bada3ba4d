/*
 * Draws particles as camera-sorted or unsorted instances of one shared quad. `refresh` fills the
 * instance data through `prepare` and then either uploads them into the existing mesh or builds
 * the mesh around them; `render` draws whatever the last `refresh` left. The instance data must be
 * filled before `buildMesh`, which takes its initial buffers from them.
 */
#include "editor/rendering/ParticleSpriteRenderer.h"

namespace lumeditor::rendering {

namespace {

// Six corners of a unit quad, two triangles turning clockwise seen from +Z (the device's
// front-face winding); the vertex stage takes x and y plus 0.5 as texture coordinates.
constexpr float quadCorners[18] = {-0.5f, -0.5f, 0.0f, -0.5f, 0.5f, 0.0f, 0.5f,  -0.5f, 0.0f,
                                   0.5f,  -0.5f, 0.0f, -0.5f, 0.5f, 0.0f, 0.5f,  0.5f,  0.0f};

}

ParticleSpriteRenderer::ParticleSpriteRenderer(graphics::GraphicsDevice& device,
                                               const GraphicsResourceCollection& resources,
                                               std::shared_ptr<emberlume::ThreadPool> threadPool)
    : ParticleRenderer(device, resources), pool(threadPool), sortedView(threadPool, minimumChunkSize) {}

void ParticleSpriteRenderer::prepare(const Camera& camera, const emberlume::Effect& effect,
                                     const emberlume::ParticleRuntimeId& runtimeId,
                                     const emberlume::ParticleCollection::ReadPtr& particles,
                                     std::uint32_t particleCount) {
    // The type is looked up every frame, so a changed sort criterion takes effect at the next
    // refresh.
    const emberlume::ParticleType& type = effect.particleTypes().at(runtimeId.particleTypeId);
    // The instance data are carried through the view's sort from the engine's particles: the
    // same values as from the sorted copy, with no copy and no random reads.
    instances.fill(particles, particleCount, sortedView, type.spriteRendererSettings().sortCriterion, camera,
                   pool.get(), minimumChunkSize);
}

void ParticleSpriteRenderer::refresh(const Camera& camera, const emberlume::Effect& effect,
                                     const emberlume::ParticleRuntimeId& runtimeId,
                                     const emberlume::ParticleCollection::ReadPtr& particles,
                                     std::uint32_t particleCount, const emberlume::ResourceCollection&) {
    prepare(camera, effect, runtimeId, particles, particleCount);
    // An existing mesh is refreshed even for zero particles, so that its instance count drops to 0
    // and the previous frame is not drawn again. Without a mesh, nothing is made until the first
    // particle appears.
    if (quadMesh) {
        instances.upload(device, *quadMesh, 1);
    } else if (particleCount == 0) {
        return;
    } else {
        buildMesh();
    }
    // Six corners per instance: 100 particles give 100 instances and 600 vertex stage inputs.
    quadMesh->configure(6, 0, 0, particleCount);
}

void ParticleSpriteRenderer::buildMesh() {
    // The quad takes buffer 0 and the instance data follow from buffer 1. The same first index is
    // passed to `describe` below and to `upload` in `refresh`, so all three must change together.
    std::vector<Mesh::BufferData> buffers{{quadCorners, sizeof(quadCorners), false}};
    for (const Mesh::BufferData& data : instances.bufferData()) {
        buffers.push_back(data);
    }
    graphics::VertexLayoutDescription layout;
    auto& corner = layout.attributes[0];
    corner.bufferIndex = 0;
    corner.location = 0;
    corner.elementCount = 3;
    corner.dataType = graphics::DataType::float32;
    ParticleInstanceData::describe(layout, 1);
    quadMesh = std::make_unique<Mesh>(device, Mesh::BufferData{}, buffers, layout, Mesh::Type::arraysInstanced,
                                      Mesh::Primitive::triangles);
}

void ParticleSpriteRenderer::render(const RenderOptions& options, std::uint32_t frameBuffer, std::uint32_t shader,
                                    const std::vector<std::uint32_t>& textures,
                                    const std::vector<std::uint32_t>& samplers,
                                    graphics::BufferObject& particleTypeBuffer, const emberlume::Effect& effect,
                                    const emberlume::ParticleRuntimeId& runtimeId,
                                    const emberlume::RuntimeContext& context) {
    // No mesh means that no refresh has had a particle yet.
    if (!quadMesh) {
        return;
    }
    uploadParticleTypeBlock(particleTypeBlock(options, effect, runtimeId, context), particleTypeBuffer);
    // Back faces are kept, so a quad turned away from the camera still shows.
    drawMesh(*quadMesh, options, false, frameBuffer, shader, textures, samplers);
}

bool ParticleSpriteRenderer::canRender(emberlume::ParticleRendererType type) const {
    return type == emberlume::ParticleRendererType::sprite;
}

}
