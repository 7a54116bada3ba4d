#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/assets/MeshNormalsAutoGeneration.h"
#include "editor/commands/CommandStack.h"
#include "editor/project/CommandFlag.h"
#include "editor/project/IdOffset.h"
#include "editor/project/ProjectText.h"
#include "editor/property/EffectPropertyMetadata.h"
#include "editor/property/EffectPropertyId.h"
#include "engine/asset/EffectAsset.h"
#include "engine/effect/Collider.h"
#include "engine/effect/ForceField.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/ParticleType.h"

namespace lumeditor::project {

// The open project: the effect asset being edited, its history of whole snapshots and three
// flags that tell the frame loop what to refresh after edits. Every change of the effect goes
// through one of the modify operations, which snapshot the asset, run the caller's function on
// it and record the snapshot as one named, undoable command.
//
// A modify operation whose function throws a standard exception puts the snapshot back, so a
// failed edit never leaves the effect half changed, records nothing, raises no flag and
// reports the failure as the error event "Failed to apply action" with the exception's text.
class EffectProject {
public:
    using EffectCommandStack = commands::CommandStack<emberlume::EffectAsset>;

    static constexpr std::uint64_t historySize = 500;
    static constexpr double historyMergeTime = 1.0;
    static constexpr const char* modifyErrorTitle = "Failed to apply action";
    static inline const glm::dvec3 objectDuplicationOffset{0.25, 0.0, 0.0};

    EffectProject();
    explicit EffectProject(const emberlume::Effect& effect);
    explicit EffectProject(const emberlume::EffectAsset& asset);
    EffectProject(const EffectProject& other);
    EffectProject(EffectProject&& other) noexcept;
    EffectProject& operator=(const EffectProject& other);
    EffectProject& operator=(EffectProject&& other) noexcept;

    emberlume::EffectAsset& effectAsset() { return asset; }
    const emberlume::EffectAsset& effectAsset() const { return asset; }
    const EffectCommandStack& effectCommandStack() const { return history; }
    // Where the clock of the history comes from; tests set one they move themselves.
    void commandClock(commands::CommandClock clock);

    const std::filesystem::path& applicationDirectory() const { return appDirectory; }
    void applicationDirectory(const std::filesystem::path& directory) { appDirectory = directory; }

    bool effectAssetModified() const { return assetModified; }
    bool propertyUpdateNeeded() const { return propertyUpdate; }
    bool rendererUpdateNeeded() const { return rendererUpdate; }
    void resetModificationFlags();
    void markAsSaved();
    // A save writes the asset as it is when the save starts: markWriting() then, and
    // markWritten() once the file is complete, which makes that state of the history the saved
    // one. Edits made meanwhile stay unsaved, and undoing them gets back to the saved state.
    void markWriting();
    void markWritten();

    void undo();
    void redo();

    void modify(const std::string& actionKey, CommandFlags flags, const std::function<void(EffectProject&)>& function);
    void modifyEffect(const std::string& actionKey, const std::string& objectLabelKey, CommandFlags flags,
                      const std::function<void(emberlume::Effect&)>& function);
    void modifyEffectInputs(const std::string& actionKey, CommandFlags flags,
                            const std::function<void(emberlume::Effect::InputMap&)>& function);
    // An edit of one input: the command name ends in '#' and the input id, so a burst of value
    // changes of one input merges while changes of different inputs stay separate undo steps.
    void modifyEffectInput(const std::string& actionKey, emberlume::id_t inputId, CommandFlags flags,
                           const std::function<void(emberlume::Effect::InputMap&)>& function);
    void modifyTriggers(const std::string& actionKey, CommandFlags flags,
                        const std::function<void(emberlume::Effect::TriggerMap&)>& function);
    void modifyImageEffectSettings(const std::string& actionKey, CommandFlags flags,
                                   const std::function<void(emberlume::ImageEffectSettings&)>& function);
    void modifyCameraSettings(const std::string& actionKey, CommandFlags flags,
                              const std::function<void(emberlume::CameraSettings&)>& function);
    // The function receives the render settings first, the preview settings second.
    void modifyRenderSettings(
        const std::string& actionKey, CommandFlags flags,
        const std::function<void(emberlume::RenderSettings&, emberlume::RenderSettings&)>& function);

    // One property of one node, handed to the function as T. A node of another class than T
    // fails like a missing node. The command name ends in '#' and the node id, so edits of
    // different nodes never merge.
    template <typename T>
    void modifyNodeProperty(const std::string& actionKey, emberlume::id_t nodeId, property::EffectPropertyId propertyId,
                            CommandFlags flags, const std::function<void(T&)>& function);
    void modifyParticleTypeProperty(const std::string& actionKey, emberlume::id_t particleTypeId,
                                    property::EffectPropertyId propertyId, CommandFlags flags,
                                    const std::function<void(emberlume::ParticleType&)>& function);

    // The label key of a node kind: "label_node" for none, an empty key for an unknown kind.
    static std::string nodeTypeLabel(std::optional<emberlume::NodeType> kind);

    // Structural edits of the live effect, called from inside a modify operation's function so
    // that each becomes one undoable command; their exceptions reach that operation, which
    // reports them and keeps the effect as it was.
    using IdMap = std::unordered_map<emberlume::id_t, emberlume::id_t>;

    // The base name, else the base followed by the smallest number from 1 that no node or
    // particle type of the live effect bears.
    std::string generateUniqueName(const std::string& baseName) const;
    emberlume::id_t addGroupNode(emberlume::id_t parentId);
    emberlume::id_t addEmptyParticleEmitter(emberlume::id_t parentId, bool subEmitter);
    emberlume::id_t addForceField(emberlume::id_t parentId, emberlume::ForceFieldType type, const glm::dvec3& position);
    emberlume::id_t addCollider(emberlume::id_t parentId, emberlume::ColliderType type,
                                const std::vector<glm::dvec3>& points);
    emberlume::id_t addLightSource(emberlume::id_t parentId, emberlume::LightSourceType type);
    // The id of the node that stands in the node's place afterwards. A node of another kind
    // is refused before anything changes.
    emberlume::id_t changeForceFieldType(emberlume::id_t nodeId, emberlume::ForceFieldType type);
    emberlume::id_t changeColliderType(emberlume::id_t nodeId, emberlume::ColliderType type);
    emberlume::id_t changeLightSourceType(emberlume::id_t nodeId, emberlume::LightSourceType type);
    void removeNode(emberlume::id_t nodeId);
    emberlume::id_t duplicateNode(emberlume::id_t nodeId);
    // Moves the node alone (its children take its former parent). Refuses a missing node, the
    // node as its own parent, a parent that names no node and a move that closes a cycle.
    void changeNodeParent(emberlume::id_t nodeId, emberlume::id_t parentId);

    emberlume::id_t addParticleType(emberlume::ParticleRendererType renderer, emberlume::id_t parentId);
    emberlume::id_t addDefaultParticleEmitter(emberlume::id_t parentId);
    void removeParticleType(emberlume::id_t particleTypeId);
    emberlume::id_t duplicateParticleType(emberlume::id_t particleTypeId);
    void useBuiltInMaterialForParticleType(emberlume::id_t particleTypeId, const std::string& materialName);
    void useCustomMaterialForParticleType(emberlume::id_t particleTypeId, const std::string& materialId);

    // Copies another effect into this one with every id moved above the ids in use; the maps
    // receive old id to new id of the nodes and particle types. Either all of it is merged or,
    // when an id would leave the id range, nothing.
    void merge(const emberlume::EffectAsset& incoming, bool takeSettings, IdMap& nodeIdMap, IdMap& particleTypeIdMap);
    emberlume::id_t addParticleEmitter(emberlume::id_t parentId, const std::filesystem::path& presetPath,
                                       bool subEmitter, assets::CachedAssetLoader<emberlume::EffectAsset>& presets);
    // Moves every effect input that the property's compute graph reads up by the offset.
    template <typename Property>
    static void updateInputIds(Property& property, emberlume::id_t offset);

    void loadImageResource(const std::string& resourceId, const std::filesystem::path& path, bool srgb,
                           bool overwrite);
    void loadMeshResource(const std::string& resourceId, const std::filesystem::path& path,
                          assets::MeshNormalsAutoGeneration normals, bool reverseNormals, bool overwrite);
    void loadDefaultResources();
    // True when the current asset or any snapshot of the history uses the id.
    bool usesResource(const std::string& resourceId) const;
    // Erases the images, meshes and vector fields that usesResource reports unused; material
    // resources stay.
    void removeUnusedResources();
    std::string generateUniqueResourceId(const std::string& baseId) const;

private:
    // Snapshot, edit, record, raise flags. `edit` changes the live asset and returns the
    // command name; on a standard exception the snapshot is put back and the failure reported.
    void record(CommandFlags flags, const std::function<std::string()>& edit);
    // The metadata of a property id, or none after reporting the failure.
    static const property::EffectPropertyMetadata* findPropertyMetadata(property::EffectPropertyId propertyId);
    static void reportFailure(const std::exception& failure);
    static std::string propertyCommandName(const std::string& actionKey, const property::EffectPropertyMetadata& metadata,
                                           const std::string& objectLabelKey, emberlume::id_t id);
    void setAllFlags();

    emberlume::EffectAsset asset;
    EffectCommandStack history;
    std::filesystem::path appDirectory;
    bool assetModified = true;
    bool propertyUpdate = true;
    bool rendererUpdate = true;
};

template <typename T>
void EffectProject::modifyNodeProperty(const std::string& actionKey, emberlume::id_t nodeId,
                                       property::EffectPropertyId propertyId, CommandFlags flags,
                                       const std::function<void(T&)>& function) {
    const property::EffectPropertyMetadata* metadata = findPropertyMetadata(propertyId);
    if (metadata == nullptr) {
        return;
    }
    record(flags, [&] {
        auto* node = dynamic_cast<T*>(&asset.effect().sceneGraph().at(nodeId));
        if (node == nullptr) {
            throw std::invalid_argument("Node " + std::to_string(nodeId.value()) + " has no property '" +
                                        metadata->name + "'");
        }
        function(*node);
        return propertyCommandName(actionKey, *metadata, nodeTypeLabel(metadata->nodeType), nodeId);
    });
}

template <typename Property>
void EffectProject::updateInputIds(Property& property, emberlume::id_t offset) {
    emberlume::ComputeGraph graph = property.computeGraph();
    for (const auto& entry : graph.nodes()) {
        for (auto& link : entry.second->inputLinks()) {
            if (link.id.valid() && !link.node.valid()) {
                link.slot = offsetId(link.slot, offset.value(), "Effect input").value();
            }
        }
    }
    property.computeGraph(graph);
}

}
