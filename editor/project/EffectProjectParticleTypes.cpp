/*
 * Creates, copies and deletes the particle types of the open effect, and switches a type between
 * built-in and custom materials. A new type is stored first, then named, layered and given a
 * count, and finally passed by id to the built-in material step, which also sets its renderer.
 * Scene nodes hold particle types by id, so deleting a type goes on to walk the scene and drop
 * that id from emitters, force fields and colliders.
 */
#include <algorithm>
#include <string>

#include "editor/project/DefaultResourceFiles.h"
#include "editor/project/EffectProject.h"
#include "editor/project/ResourceHash.h"
#include "editor/rendering/BuiltInMaterialRepository.h"
#include "engine/effect/Collider.h"
#include "engine/effect/ForceField.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::project {

namespace {

using emberlume::id_t;
using emberlume::ParticleRendererType;
using ParameterValue = emberlume::VariantParameter::Value;

constexpr double rootParticleCount = 100.0;
constexpr double childParticleCount = 10.0;
constexpr double trailParticleCount = 10.0;

// The id is the file name with the hash appended directly: a file "a.png" hashing to 42 gives
// "a.png42". It finds an image only if that image was stored under the same string, so the hash
// inputs here must agree with those used when the defaults are loaded.
std::string defaultImageId(const std::filesystem::path& applicationDirectory, const char* file) {
    auto path = applicationDirectory / file;
    return path.filename().generic_string() + std::to_string(assets::ResourceHash(path, false)());
}

std::string defaultMeshId(const std::filesystem::path& applicationDirectory) {
    auto path = applicationDirectory / constants::filenameDefaultMeshResource;
    return path.filename().generic_string() +
           std::to_string(assets::ResourceHash(path, assets::MeshNormalsAutoGeneration::none, false)());
}

const char* defaultTextureFile(ParticleRendererType type) {
    switch (type) {
    case ParticleRendererType::trail:
        return constants::filenameDefaultTrailTexture;
    case ParticleRendererType::mesh:
        return constants::filenameDefaultMeshTexture;
    default:
        return constants::filenameDefaultSpriteTexture;
    }
}

// These names are looked up in the material repository. A name it does not know makes
// useBuiltInMaterialForParticleType return without changing the type.
const char* builtInMaterialFor(ParticleRendererType renderer) {
    switch (renderer) {
    case ParticleRendererType::trail:
        return "TrailUnlitAlpha";
    case ParticleRendererType::mesh:
        return "MeshUnlit";
    default:
        return "SpriteUnlitAlpha";
    }
}

// Trails are tested first, so the child flag has no effect on them: they start with 10 either way.
// Other renderers start with 100 at the root and 10 under a parent.
double particleCountFor(ParticleRendererType renderer, bool child) {
    if (renderer == ParticleRendererType::trail) {
        return trailParticleCount;
    }
    return child ? childParticleCount : rootParticleCount;
}

}

id_t EffectProject::addParticleType(ParticleRendererType renderer, id_t parentId) {
    auto name = generateUniqueName("Particle");
    auto& types = asset.effect().particleTypes();
    auto& type = types.add();
    id_t typeId = type.id();
    type.parent(parentId);
    type.name(name);
    // The new type is already in the collection, so its own initial layer takes part in the
    // search. With other layers 1 and 4 the new type lands on 5, provided its initial layer is not
    // higher than 4.
    std::uint32_t highestLayer = 0;
    for (const auto& other : types) {
        highestLayer = std::max(highestLayer, other.layer());
    }
    type.layer(highestLayer + 1);
    type.count() = emberlume::AnimatedProperty<double>(particleCountFor(renderer, parentId.valid()));
    // A child mesh type gets the default cube as well: a mesh type without a mesh draws nothing.
    if (renderer == ParticleRendererType::mesh) {
        type.meshRendererSettings().meshResourceId = defaultMeshId(appDirectory);
    }
    // The renderer has not been set up to here; it comes from the material that this call finds.
    useBuiltInMaterialForParticleType(typeId, builtInMaterialFor(renderer));
    return typeId;
}

id_t EffectProject::addDefaultParticleEmitter(id_t parentId) {
    id_t emitterId = addEmptyParticleEmitter(parentId, false);
    // The null parent makes this a root type, which gives it the larger sprite count of 100.
    id_t typeId = addParticleType(ParticleRendererType::sprite, id_t());
    dynamic_cast<emberlume::ParticleEmitter&>(asset.effect().sceneGraph().at(emitterId)).addParticleType(typeId);
    return emitterId;
}

void EffectProject::removeParticleType(id_t particleTypeId) {
    asset.effect().particleTypes().remove(particleTypeId);
    // Emitters, force fields and colliders refer to the type by id, and those ids would dangle
    // after the removal above. Other node kinds are passed over.
    for (auto& node : asset.effect().sceneGraph()) {
        if (auto* emitter = dynamic_cast<emberlume::ParticleEmitter*>(node.get())) {
            emitter->removeParticleType(particleTypeId);
        } else if (auto* field = dynamic_cast<emberlume::ForceField*>(node.get())) {
            field->exclusionSet().erase(particleTypeId);
        } else if (auto* collider = dynamic_cast<emberlume::Collider*>(node.get())) {
            collider->exclusionSet().erase(particleTypeId);
        }
    }
}

id_t EffectProject::duplicateParticleType(id_t particleTypeId) {
    return asset.effect().particleTypes().duplicate(particleTypeId).id();
}

void EffectProject::useBuiltInMaterialForParticleType(id_t particleTypeId, const std::string& materialName) {
    auto& types = asset.effect().particleTypes();
    const auto* repository = rendering::BuiltInMaterialRepository::instance;
    const auto* material = repository == nullptr ? nullptr : repository->find(materialName);
    // Both lookups are checked before the first write, so an unknown type, an unknown material or
    // an absent repository leaves everything as it was.
    if (!types.contains(particleTypeId) || material == nullptr) {
        return;
    }
    auto& type = types.at(particleTypeId);
    // This must be a copy: the material instance that owns these values is replaced two statements
    // below.
    auto oldValues = type.materialInstance().materialParameters();
    type.renderer(material->type());
    type.materialInstance() = emberlume::MaterialInstance(material->name(), true);
    auto& values = type.materialInstance().materialParameters();
    // The loop runs over the new material's parameters, so old values whose id it lacks are
    // dropped. A value is kept only when both id and value type match; a number is not carried
    // into an image parameter of the same id.
    for (const auto& [id, definition] : material->parameters()) {
        auto old = oldValues.find(id);
        if (old != oldValues.end() && old->second.type() == definition.def().type()) {
            values[id] = old->second;
        } else if (definition.def().type() == ParameterValue::type_resource_image) {
            values[id] = ParameterValue::ImageResourceValue(defaultImageId(appDirectory, defaultTextureFile(material->type())));
        } else {
            values[id] = definition.def();
        }
    }
}

// Unlike the built-in switch, this carries no old parameter values over and leaves the type's
// renderer alone. An unknown type or material id changes nothing.
void EffectProject::useCustomMaterialForParticleType(id_t particleTypeId, const std::string& materialId) {
    auto& types = asset.effect().particleTypes();
    const auto& materials = asset.effect().resources().materials();
    auto material = materials.find(materialId);
    if (!types.contains(particleTypeId) || material == materials.end()) {
        return;
    }
    types.at(particleTypeId).materialInstance() = emberlume::MaterialInstance(materialId, material->second);
}

}
