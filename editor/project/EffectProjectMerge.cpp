/*
 * Copies one effect into the project's live effect while keeping the ids and names of the two
 * sides apart. The incoming effect is first duplicated and its clashing resources renamed;
 * particle types, nodes, resources, inputs and triggers are then added in that order, their ids
 * raised by bases taken from the live effect before the first addition. Types go before nodes
 * because nodes refer to types through the old-to-new map that the type pass fills. A failure on
 * the way restores the effect and the camera. Adding an emitter from a preset uses the same path:
 * a private copy of the preset is cut down to one emitter with its subtree, merged, and then
 * attached to its parent.
 */
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/project/EffectProject.h"
#include "editor/project/StoredEffectLimits.h"
#include "engine/effect/AccelerationField.h"
#include "engine/effect/DragField.h"
#include "engine/effect/GroupNode.h"
#include "engine/effect/NoiseField.h"
#include "engine/effect/ParticleEmitter.h"
#include "engine/effect/SpotLightSource.h"
#include "engine/effect/VectorField.h"

namespace lumeditor::project {

namespace {

using emberlume::id_t;
using Renames = std::unordered_map<std::string, std::string>;

// The amounts by which incoming ids are raised. Nodes, particle types, inputs and triggers are
// numbered independently of each other, so each kind has a base of its own and using the wrong one
// would make a reference name an unrelated object.
struct IdBases {
    id_t node;
    id_t particleType;
    id_t input;
    id_t trigger;
};

template <typename Map>
std::vector<id_t> keysOf(const Map& map) {
    std::vector<id_t> keys;
    for (const auto& entry : map) {
        keys.push_back(entry.first);
    }
    return keys;
}

// Must run before anything is added to the effect: the bases depend on the ids in use, so taking
// them again halfway through a merge would give later items another offset than the references
// that were already moved.
IdBases idBases(const emberlume::Effect& effect) {
    std::vector<id_t> nodeIds;
    for (const auto& node : effect.sceneGraph()) {
        nodeIds.push_back(node->id());
    }
    std::vector<id_t> typeIds;
    for (const auto& type : effect.particleTypes()) {
        typeIds.push_back(type.id());
    }
    return {idBase(nodeIds, "Node"), idBase(typeIds, "Particle type"), idBase(keysOf(effect.inputs()), "Effect input"),
            idBase(keysOf(effect.triggers()), "Trigger")};
}

// Materials are compared through their serialised form, so two of them count as equal when they
// would be written identically. As a plain function this overload wins over the template below,
// which needs an equality operator.
bool sameContent(const emberlume::MaterialResource& a, const emberlume::MaterialResource& b) {
    nlohmann::ordered_json left;
    nlohmann::ordered_json right;
    to_json(left, a);
    to_json(right, b);
    return left == right;
}

template <typename Resource>
bool sameContent(const Resource& a, const Resource& b) {
    return a == b;
}

// Incoming resources whose id a project resource of other content holds get the first id of
// the series id + "1", id + "2", ... that neither side holds; identical content keeps its id.
template <typename Map>
Renames clashingIds(const Map& project, const Map& incoming) {
    Renames renames;
    // Ids already handed out in this pass. Two clashing ids can lead to the same candidate: "a"
    // with the numbers 1 to 10 taken and "a1" with its first number both arrive at "a11".
    std::unordered_set<std::string> planned;
    for (const auto& [id, resource] : incoming) {
        auto held = project.find(id);
        if (held == project.end() || sameContent(held->second, resource)) {
            continue;
        }
        // The starting candidate is held by both sides, so the loop runs at least once. If the
        // project holds another "fire" and the incoming effect also brings a "fire1", the result
        // is "fire2"; skipping the incoming ids in this test would make the renamed resource
        // collide with its own neighbour.
        std::string candidate = id;
        for (std::uint64_t n = 1; project.contains(candidate) || incoming.contains(candidate) || planned.contains(candidate);
             ++n) {
            candidate = id + std::to_string(n);
        }
        planned.insert(candidate);
        renames.emplace(id, candidate);
    }
    return renames;
}

template <typename Map>
void renameKeys(Map& map, const Renames& renames) {
    // Extracting the map node changes the key without copying the resource. It relies on what
    // clashingIds delivers: the old id is present, as an empty node handle has no key to set, and
    // the new id is free, as the insertion would otherwise drop the resource.
    for (const auto& [from, to] : renames) {
        auto node = map.extract(from);
        node.key() = to;
        map.insert(std::move(node));
    }
}

std::string renamed(const Renames& renames, const std::string& id) {
    auto found = renames.find(id);
    return found == renames.end() ? id : found->second;
}

void renameImageParameters(emberlume::ShaderGraph& graph, const Renames& renames) {
    // The parameters are collected first and written in a second pass, so that the graph is not
    // modified while its nodes are being iterated.
    std::vector<std::pair<id_t, std::uint32_t>> changed;
    for (const auto& [nodeId, node] : graph.nodes()) {
        for (std::uint32_t index = 0; index < node.parameters().size(); ++index) {
            const auto& parameter = node.parameters()[index];
            if (parameter.type() == emberlume::VariantParameter::Value::type_resource_image &&
                renames.contains(parameter.valueResourceId())) {
                changed.emplace_back(nodeId, index);
            }
        }
    }
    for (const auto& [nodeId, index] : changed) {
        // This refers to a string inside the graph. The new id is built as a separate string
        // before the parameter is replaced, and the reference is not used afterwards.
        const auto& old = graph.nodes().at(nodeId).parameters()[index].valueResourceId();
        graph.nodeParameter(nodeId, index, emberlume::VariantParameter::Value::ImageResourceValue(renamed(renames, old)));
    }
}

void renameTypeReferences(emberlume::ParticleType& type, const Renames& images, const Renames& meshes,
                          const Renames& materials) {
    auto& instance = type.materialInstance();
    for (auto& [id, value] : instance.materialParameters()) {
        if (value.type() == emberlume::VariantParameter::Value::type_resource_image &&
            images.contains(value.data().resourceId)) {
            value = emberlume::VariantParameter::Value::ImageResourceValue(renamed(images, value.data().resourceId));
        }
    }
    // A built-in material keeps its id even if a renamed custom material bears the same one. The
    // instance is rebuilt with its existing parameters, whose image ids the loop above has already
    // updated.
    if (!instance.builtInMaterial() && materials.contains(instance.materialId())) {
        instance = emberlume::MaterialInstance(renamed(materials, instance.materialId()), false,
                                               instance.materialParameters());
    }
    auto& mesh = type.meshRendererSettings().meshResourceId;
    mesh = renamed(meshes, mesh);
}

// The incoming effect with every resource that clashes with a project resource of other
// content renamed, references included, so that no project resource is ever replaced.
emberlume::Effect withoutResourceClashes(const emberlume::Effect& project, const emberlume::Effect& incoming) {
    // All renaming happens on this copy, which also lets merge iterate over it while the live
    // effect grows, even if the caller passes the project's own asset.
    emberlume::Effect source = incoming;
    auto& resources = source.resources();
    auto images = clashingIds(project.resources().images(), resources.images());
    auto meshes = clashingIds(project.resources().meshes(), resources.meshes());
    auto materials = clashingIds(project.resources().materials(), resources.materials());
    auto vectorFields = clashingIds(project.resources().vectorFields(), resources.vectorFields());
    renameKeys(resources.images(), images);
    renameKeys(resources.meshes(), meshes);
    renameKeys(resources.materials(), materials);
    renameKeys(resources.vectorFields(), vectorFields);
    for (auto& [id, material] : resources.materials()) {
        renameImageParameters(material.shaderGraph(), images);
    }
    for (auto& type : source.particleTypes()) {
        renameTypeReferences(type, images, meshes, materials);
    }
    for (auto& node : source.sceneGraph()) {
        if (auto* field = dynamic_cast<emberlume::VectorField*>(node.get())) {
            field->vectorFieldResourceId(renamed(vectorFields, field->vectorFieldResourceId()));
        }
    }
    return source;
}

// Lists the properties of a particle type whose compute graphs can read effect inputs. With an
// input base of 7, a link to input 2 becomes a link to input 9. A property added to the type must
// be added here too, or its links would keep the old number and read a different project input or
// none.
void offsetTypeInputs(emberlume::ParticleType& type, id_t inputBase) {
    auto offset = [inputBase](auto&... properties) { (EffectProject::updateInputIds(properties, inputBase), ...); };
    offset(type.pivot(), type.motionPathForce(), type.count(), type.lifespan(), type.initialSize(),
           type.initialRotation(), type.initialVelocity(), type.inheritedVelocity(), type.initialOpacity(),
           type.motionPath(), type.size(), type.stretch(), type.physicalSize(), type.rotation(),
           type.rotationBySpeed(), type.acceleration(), type.radialAcceleration(), type.weight(), type.bounce(),
           type.friction(), type.color(), type.opacity(), type.lifespanVariance(), type.sizeVariance(),
           type.rotationVariance(), type.angularVelocityVariance(), type.velocityVariance(), type.colorVariance(),
           type.opacityVariance());
}

template <typename... Properties>
void offsetInputs(id_t inputBase, Properties&... properties) {
    (EffectProject::updateInputIds(properties, inputBase), ...);
}

// Only ids of merged types survive: an id the incoming effect did not hold would otherwise
// name whichever unrelated project type happens to bear it.
std::vector<id_t> mappedTypeList(const std::vector<id_t>& ids, const EffectProject::IdMap& typeIds) {
    // The order of the list is kept, which matters because addParticleEmitter takes the first type
    // of a parent emitter as the parent of a sub emitter's types.
    std::vector<id_t> mapped;
    for (id_t id : ids) {
        auto found = typeIds.find(id);
        if (found != typeIds.end()) {
            mapped.push_back(found->second);
        }
    }
    return mapped;
}

std::set<id_t> mappedTypeSet(const std::set<id_t>& ids, const EffectProject::IdMap& typeIds) {
    auto list = mappedTypeList(std::vector<id_t>(ids.begin(), ids.end()), typeIds);
    return {list.begin(), list.end()};
}

// An unset trigger has to stay unset, since adding the base to it could produce an id that names a
// real trigger. With a base of 5, trigger 2 becomes 7.
id_t offsetTrigger(id_t trigger, id_t triggerBase) {
    return trigger.valid() ? offsetId(trigger.value(), triggerBase.value(), "Trigger") : id_t();
}

// Adjusts what depends on the class of a freshly merged node: its type references and its
// class-specific input links. The node still holds the incoming type ids at this point, so the
// type map must be complete and the function must run just once per node, or the inputs would be
// offset twice. Position, rotation and scale are handled by merge itself; a group matches no
// branch and needs nothing more.
void remapNodeKind(emberlume::Node& node, id_t inputBase, const EffectProject::IdMap& typeIds) {
    if (auto* emitter = dynamic_cast<emberlume::ParticleEmitter*>(&node)) {
        emitter->particleTypes(mappedTypeList(emitter->particleTypes(), typeIds));
        offsetInputs(inputBase, emitter->direction(), emitter->spread());
    } else if (auto* field = dynamic_cast<emberlume::ForceField*>(&node)) {
        field->exclusionSet() = mappedTypeSet(field->exclusionSet(), typeIds);
        offsetInputs(inputBase, field->strength());
        // The strength common to all force fields is done above; these branches add the properties
        // of the derived classes. A field class without a branch has only its strength moved.
        if (auto* acceleration = dynamic_cast<emberlume::AccelerationField*>(field)) {
            offsetInputs(inputBase, acceleration->accelerationDirection(), acceleration->accelerationDirectionVariance(),
                         acceleration->accelerationStrengthVariance());
        } else if (auto* vector = dynamic_cast<emberlume::VectorField*>(field)) {
            offsetInputs(inputBase, vector->tightness());
        } else if (auto* noise = dynamic_cast<emberlume::NoiseField*>(field)) {
            offsetInputs(inputBase, noise->noiseOctaves(), noise->noiseFrequency(), noise->noisePersistence(),
                         noise->noiseLacunarity(), noise->noiseAnimationTimeScale(), noise->noiseAnimationTimeBase());
        } else if (auto* drag = dynamic_cast<emberlume::DragField*>(field)) {
            offsetInputs(inputBase, drag->velocityInfluence(), drag->sizeInfluence());
        }
    } else if (auto* collider = dynamic_cast<emberlume::Collider*>(&node)) {
        collider->exclusionSet() = mappedTypeSet(collider->exclusionSet(), typeIds);
        offsetInputs(inputBase, collider->killOnContact(), collider->bounce(), collider->friction());
    } else if (auto* light = dynamic_cast<emberlume::LightSource*>(&node)) {
        offsetInputs(inputBase, light->attenuation(), light->color(), light->intensity());
        if (auto* spot = dynamic_cast<emberlume::SpotLightSource*>(light)) {
            offsetInputs(inputBase, spot->spotAngle(), spot->spotAngleAttenuation());
        }
    }
}

template <typename Map>
void copyResources(const Map& from, Map& to) {
    // An entry already stored under the same id is overwritten, so the ids have to go through
    // withoutResourceClashes before they get here.
    for (const auto& [id, resource] : from) {
        to[id] = resource;
    }
}

}

void EffectProject::merge(const emberlume::EffectAsset& incoming, bool takeSettings, IdMap& nodeIdMap,
                          IdMap& particleTypeIdMap) {
    // The effect and the camera are the parts of the asset that a merge can change, so these two
    // copies are enough to take it back. It keeps its own copies because it may also run outside a
    // modify operation.
    emberlume::Effect before = asset.effect();
    emberlume::CameraSettings cameraBefore = asset.cameraSettings();
    try {
        auto& effect = asset.effect();
        IdBases bases = idBases(effect);
        nodeIdMap.clear();
        particleTypeIdMap.clear();
        emberlume::Effect source = withoutResourceClashes(effect, incoming.effect());

        for (const auto& type : source.particleTypes()) {
            // The unique name is determined before the copy is added, because afterwards the copy
            // itself would occupy its name and gain a needless number. Asking again for each item
            // also covers names merged earlier: two incoming types called "Smoke" become "Smoke"
            // and "Smoke1" if the project has neither.
            auto name = generateUniqueName(type.name());
            auto& copy = effect.particleTypes().add(type, bases.particleType);
            copy.name(name);
            particleTypeIdMap[type.id()] = copy.id();
            offsetTypeInputs(copy, bases.input);
        }
        // Runs after the type loop, since remapNodeKind drops type ids that it does not find in
        // the map.
        for (const auto& node : source.sceneGraph()) {
            auto name = generateUniqueName(node->name());
            auto& copy = effect.sceneGraph().add(*node, bases.node);
            nodeIdMap[node->id()] = copy.id();
            copy.name(name);
            copy.startTrigger(offsetTrigger(copy.startTrigger(), bases.trigger));
            copy.stopTrigger(offsetTrigger(copy.stopTrigger(), bases.trigger));
            offsetInputs(bases.input, copy.position(), copy.rotation(), copy.scale());
            remapNodeKind(copy, bases.input, particleTypeIdMap);
        }
        auto& resources = effect.resources();
        copyResources(source.resources().images(), resources.images());
        copyResources(source.resources().meshes(), resources.meshes());
        copyResources(source.resources().materials(), resources.materials());
        copyResources(source.resources().vectorFields(), resources.vectorFields());
        // The keys move by the same base as the links in the properties, so a link and its input
        // still meet under the new number.
        for (const auto& [id, input] : source.inputs()) {
            effect.inputs()[offsetId(id.value(), bases.input.value(), "Effect input")] = input;
        }
        for (const auto& [id, trigger] : source.triggers()) {
            effect.triggers()[offsetId(id.value(), bases.trigger.value(), "Trigger")] = trigger;
        }
        // Checked here too, not only by the edit that records the merge: a new project built on
        // a preset merges outside any edit, and adding a file reports a merge of its own.
        requireStoredEffectLimits(before, effect);
        // Only the dimension and the camera are taken over; the render and preview settings of the
        // project stay even when takeSettings is true.
        if (takeSettings) {
            effect.enable3d(incoming.effect().is3d());
            asset.cameraSettings() = incoming.cameraSettings();
        }
        // Comes last, when the inputs are stored under their new ids and the links of the merged
        // properties point to them.
        effect.applyInputs();
    } catch (...) {
        // Exceptions of any type are caught here, not just standard ones. The maps are emptied as
        // well, so the caller is not left with ids of objects that the rollback has removed, and
        // the exception then continues to the caller.
        asset.effect() = std::move(before);
        asset.cameraSettings() = cameraBefore;
        nodeIdMap.clear();
        particleTypeIdMap.clear();
        throw;
    }
}

id_t EffectProject::addParticleEmitter(id_t parentId, const std::filesystem::path& presetPath, bool subEmitter,
                                       assets::CachedAssetLoader<emberlume::EffectAsset>& presets) {
    // A local copy, so that cutting the preset down below does not touch what the loader keeps.
    emberlume::EffectAsset preset = presets.load(presetPath);
    auto& presetScene = preset.effect().sceneGraph();
    std::vector<id_t> emitters;
    std::vector<id_t> groups;
    for (const auto& node : presetScene) {
        if (dynamic_cast<const emberlume::ParticleEmitter*>(node.get()) != nullptr) {
            emitters.push_back(node->id());
        } else if (dynamic_cast<const emberlume::GroupNode*>(node.get()) != nullptr) {
            groups.push_back(node->id());
        }
    }
    if (emitters.empty()) {
        throw std::runtime_error("Preset does not contain a particle emitter");
    }
    // Stops before index 0, so the first emitter found survives. With three emitters, indices 2
    // and 1 are removed; the loop over the groups below runs down to 0 and removes each of them.
    for (std::size_t i = emitters.size(); i-- > 1;) {
        presetScene.remove(emitters[i]);
    }
    for (std::size_t i = groups.size(); i-- > 0;) {
        presetScene.remove(groups[i]);
    }
    // The emitter comes with its own subtree only: a force field, collider or light beside it
    // in the preset would act on every other emitter of the effect it is added to.
    std::vector<id_t> outside;
    // Climbs from each node towards the root until it meets the kept emitter or the chain ends.
    // The emitter itself matches at once and stays; a parent id that names no node ends the chain,
    // which puts the node outside. Removal waits until the walk is over because it would alter the
    // scene being iterated.
    for (const auto& node : presetScene) {
        id_t ancestor = node->id();
        // The chain is bounded by the node count: the scene graph keeps its links free of cycles.
        for (std::size_t step = 0; ancestor.valid() && ancestor != emitters.front() && step <= presetScene.count();
             ++step) {
            ancestor = presetScene.contains(ancestor) ? presetScene.parentId(ancestor) : id_t();
        }
        if (ancestor != emitters.front()) {
            outside.push_back(node->id());
        }
    }
    for (std::size_t i = outside.size(); i-- > 0;) {
        presetScene.remove(outside[i]);
    }
    const auto& kept = dynamic_cast<const emberlume::ParticleEmitter&>(presetScene.at(emitters.front()));
    auto& presetTypes = preset.effect().particleTypes();
    // Drops the types that the kept emitter does not list. The index advances only past a type
    // that stays, because after a removal the next type is expected at the same index.
    for (std::uint32_t index = 0; index < presetTypes.count();) {
        if (kept.hasParticleType(presetTypes.atIndex(index).id())) {
            ++index;
        } else {
            presetTypes.removeIndex(index);
        }
    }

    IdMap nodeIds;
    IdMap typeIds;
    // The project keeps its own dimension and camera. If a check below fails, the merge is already
    // complete and is not taken back here; restoring the effect is then up to the enclosing modify
    // operation.
    merge(preset, false, nodeIds, typeIds);
    auto& scene = asset.effect().sceneGraph();
    auto& emitter = dynamic_cast<emberlume::ParticleEmitter&>(scene.at(nodeIds.at(emitters.front())));
    // The parent is set without a look-up; one of the nodes just merged would hang the emitter
    // below itself or its own children.
    for (const auto& entry : nodeIds) {
        // Can only be checked now that the new ids are known. With a node base of 4, the preset's
        // node 1 becomes 5, so a caller passing 5 for a parent that did not exist before would
        // suddenly name a merged node.
        if (entry.second == parentId) {
            throw std::invalid_argument("Node " + std::to_string(parentId.value()) +
                                        " came with the preset and cannot be the new emitter's parent");
        }
    }
    emitter.parent(parentId);
    // Without a valid parent the request for a sub emitter is ignored and the emitter stays as the
    // preset defines it. Otherwise the parent must be an emitter with at least one type, because
    // the new types need a parent type.
    if (subEmitter && parentId.valid()) {
        auto* parent = dynamic_cast<emberlume::ParticleEmitter*>(&scene.at(parentId));
        if (parent == nullptr || parent->particleTypes().empty()) {
            throw std::runtime_error("Cannot make new particle emitter a sub emitter of the given parent node");
        }
        emitter.primary(false);
        emitter.emissionMode(emberlume::ParticleEmitter::EmissionMode::burst_end);
        id_t parentType = parent->particleTypes().front();
        for (id_t typeId : emitter.particleTypes()) {
            // A parent emitter may list an id that no type held before the merge; a merged
            // type that took it must not become its own parent.
            if (typeId != parentType && asset.effect().particleTypes().contains(typeId)) {
                asset.effect().particleTypes().at(typeId).parent(parentType);
            }
        }
    }
    return emitter.id();
}

}
