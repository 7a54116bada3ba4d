#include "editor/rendering/ParticleMeshRenderer.h"

#include <exception>
#include <limits>
#include <vector>

namespace lumeditor::rendering {

namespace {

template <typename T>
Mesh::BufferData staticData(const std::vector<T>& values) {
    return {values.data(), static_cast<std::uint32_t>(values.size() * sizeof(T)), false};
}

// A resource the device can draw from: whole triangles, indices within the vertices, normals and
// texture coordinates absent or one per vertex, and sizes a device buffer can hold.
bool drawable(const emberlume::MeshResource& resource) {
    try {
        resource.validate();
    } catch (const std::exception&) {
        return false;
    }
    constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    return !resource.faces().empty() && resource.faces().size() * sizeof(std::uint32_t) <= limit &&
           resource.positions().size() * sizeof(glm::vec3) <= limit;
}

}

ParticleMeshRenderer::ParticleMeshRenderer(graphics::GraphicsDevice& device,
                                           const GraphicsResourceCollection& resources,
                                           std::shared_ptr<emberlume::ThreadPool> threadPool)
    : ParticleRenderer(device, resources), pool(threadPool), sortedView(threadPool, minimumChunkSize) {}

void ParticleMeshRenderer::refresh(const Camera& camera, const emberlume::Effect& effect,
                                   const emberlume::ParticleRuntimeId& runtimeId,
                                   const emberlume::ParticleCollection::ReadPtr& particles,
                                   std::uint32_t particleCount, const emberlume::ResourceCollection& effectResources) {
    const emberlume::ParticleType& type = effect.particleTypes().at(runtimeId.particleTypeId);
    const auto& settings = type.meshRendererSettings();
    const auto found = effectResources.meshes().find(settings.meshResourceId);
    // The arrays are checked and uploaded only when the resource's revision changes (an edit, a
    // re-import, another resource under the id); an unchanged mesh costs a comparison of two
    // numbers per frame.
    const bool unchanged = particleMesh && found != effectResources.meshes().end() &&
                           builtResourceId == settings.meshResourceId &&
                           builtRevision == found->second.contentRevision();
    if (!unchanged && (found == effectResources.meshes().end() || !drawable(found->second))) {
        // Drawing the geometry of a resource that is gone would show particles of an earlier
        // frame with a mesh the effect no longer has.
        releaseMesh();
        return;
    }
    // Carried through the view's sort, as for sprites.
    instances.fill(particles, particleCount, sortedView, settings.sortCriterion, camera, pool.get(),
                   minimumChunkSize);
    if (!unchanged) {
        builtResourceId = settings.meshResourceId;
        buildMesh(found->second);
    } else {
        instances.upload(device, *particleMesh, 3);
    }
    particleMesh->configure(static_cast<std::uint32_t>(found->second.faces().size()), 0, 0, particleCount);
}

void ParticleMeshRenderer::buildMesh(const emberlume::MeshResource& resource) {
    const std::size_t vertexCount = resource.positions().size();
    // A mesh without normals or texture coordinates still feeds its vertex inputs from whole
    // buffers: facing the viewer and texture origin.
    const std::vector<glm::vec3> defaultNormals(resource.normals().empty() ? vertexCount : 0, glm::vec3(0, 0, 1));
    const std::vector<glm::vec2> defaultCoords(resource.textureCoords().empty() ? vertexCount : 0, glm::vec2(0));
    const auto& normals = resource.normals().empty() ? defaultNormals : resource.normals();
    const auto& coords = resource.textureCoords().empty() ? defaultCoords : resource.textureCoords();
    std::vector<Mesh::BufferData> buffers{staticData(resource.positions()), staticData(normals), staticData(coords)};
    for (const Mesh::BufferData& data : instances.bufferData()) {
        buffers.push_back(data);
    }
    graphics::VertexLayoutDescription layout;
    const std::uint32_t components[3] = {3, 3, 2};
    for (std::uint32_t k = 0; k < 3; ++k) {
        auto& attribute = layout.attributes[k];
        attribute.bufferIndex = k;
        attribute.location = k;
        attribute.elementCount = components[k];
        attribute.dataType = graphics::DataType::float32;
    }
    ParticleInstanceData::describe(layout, 3);
    // The old geometry goes first, so its buffers are released before the new ones are made.
    particleMesh.reset();
    particleMesh = std::make_unique<Mesh>(device, staticData(resource.faces()), buffers, layout,
                                          Mesh::Type::elementsInstanced, Mesh::Primitive::triangles);
    builtRevision = resource.contentRevision();
}

void ParticleMeshRenderer::releaseMesh() {
    particleMesh.reset();
    builtRevision = 0;
    builtResourceId.clear();
}

void ParticleMeshRenderer::render(const RenderOptions& options, std::uint32_t frameBuffer, std::uint32_t shader,
                                  const std::vector<std::uint32_t>& textures,
                                  const std::vector<std::uint32_t>& samplers,
                                  graphics::BufferObject& particleTypeBuffer, const emberlume::Effect& effect,
                                  const emberlume::ParticleRuntimeId& runtimeId,
                                  const emberlume::RuntimeContext& context) {
    if (!particleMesh) {
        return;
    }
    uploadParticleTypeBlock(particleTypeBlock(options, effect, runtimeId, context), particleTypeBuffer);
    drawMesh(*particleMesh, options, true, frameBuffer, shader, textures, samplers);
}

bool ParticleMeshRenderer::canRender(emberlume::ParticleRendererType type) const {
    return type == emberlume::ParticleRendererType::mesh;
}

}
