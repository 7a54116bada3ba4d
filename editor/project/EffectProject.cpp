/*
 * Keeps an editable effect asset together with its undo history and three flags that tell what has
 * changed since they were last reset. The modify methods wrap their edit in a callable for
 * `record`, which snapshots the asset, runs the edit in place, checks the stored-effect limits and
 * files the snapshot under the edit's name. An edit that fails is rolled back and shown as an
 * error. Undo, redo and assignment can replace any part of the state, so they raise all three
 * flags.
 */
#include "editor/project/EffectProject.h"

#include <stdexcept>
#include <system_error>
#include <utility>

#include "editor/events/ErrorEvent.h"
#include "editor/project/StoredEffectLimits.h"

namespace lumeditor::project {

namespace {

// The folder of the running executable, where the data folders live; empty when the link
// cannot be read.
std::filesystem::path executableDirectory() {
    std::error_code error;
    // With an error_code the call reports an unreadable link instead of throwing, so construction
    // goes on with an empty path.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

std::string labelledName(const std::string& actionKey, const std::string& objectLabelKey) {
    return localizedText(actionKey) + " (" + localizedText(objectLabelKey) + ")";
}

}

EffectProject::EffectProject() : appDirectory(executableDirectory()) {
    history.maxSize(historySize);
    history.mergeTime(historyMergeTime);
    history.markSaved();
}

// The delegated constructor has already set up the history, and the effect is assigned directly,
// so loading it creates no undo step.
EffectProject::EffectProject(const emberlume::Effect& effect) : EffectProject() {
    asset.effect() = effect;
}

EffectProject::EffectProject(const emberlume::EffectAsset& source) : EffectProject() {
    asset = source;
}

// The modification flags are not taken from `other`; the assignment operators, by contrast, raise
// all three.
EffectProject::EffectProject(const EffectProject& other)
    : asset(other.asset), history(other.history), appDirectory(other.appDirectory) {}

EffectProject::EffectProject(EffectProject&& other) noexcept
    : asset(std::move(other.asset)),
      history(std::move(other.history)),
      appDirectory(std::move(other.appDirectory)) {}

EffectProject& EffectProject::operator=(const EffectProject& other) {
    if (this != &other) {
        // The copy is complete before anything here is overwritten, so a copy that throws leaves
        // this project as it was.
        EffectProject copy(other);
        *this = std::move(copy);
    }
    setAllFlags();
    return *this;
}

EffectProject& EffectProject::operator=(EffectProject&& other) noexcept {
    asset = std::move(other.asset);
    history = std::move(other.history);
    appDirectory = std::move(other.appDirectory);
    setAllFlags();
    return *this;
}

// Replaces the whole history: the size limit and merge time carry over, recorded commands do not,
// and the present state becomes the saved one. Call it before making edits that must stay
// undoable.
void EffectProject::commandClock(commands::CommandClock clock) {
    EffectCommandStack configured(std::move(clock));
    configured.maxSize(history.maxSize());
    configured.mergeTime(history.mergeTime());
    configured.markSaved();
    history = std::move(configured);
}

void EffectProject::resetModificationFlags() {
    assetModified = false;
    propertyUpdate = false;
    rendererUpdate = false;
}

void EffectProject::markAsSaved() {
    history.markSaved();
    // The asset is unchanged, but code watching this flag also learns that the saved state has
    // moved.
    assetModified = true;
}

void EffectProject::markWriting() { history.markWriting(); }

void EffectProject::markWritten() {
    history.markWritten();
    assetModified = true;
}

void EffectProject::undo() {
    // The history works on `asset` in place. Which parts it changed is not examined here, hence
    // the raising of all flags.
    history.undo(asset, true);
    setAllFlags();
}

void EffectProject::redo() {
    history.redo(asset, true);
    setAllFlags();
}

void EffectProject::setAllFlags() {
    assetModified = true;
    propertyUpdate = true;
    rendererUpdate = true;
}

// Runs `edit` on the live asset and takes the command name it returns. The history receives the
// state from before the edit, not the result.
void EffectProject::record(CommandFlags flags, const std::function<std::string()>& edit) {
    try {
        // Taken first, since `edit` may change part of the asset and then throw.
        emberlume::EffectAsset snapshot = asset;
        try {
            auto name = edit();
            // Every way of growing the effect (a new or duplicated object, a changed kind, a grid
            // size, a preset, a merged file) ends here, so what the reader accepts holds for all
            // of them at once.
            requireStoredEffectLimits(snapshot, asset);
            history.add(name, std::move(snapshot), contains(flags, CommandFlag::merge));
        } catch (...) {
            // Whatever the failure, the effect goes back to the state before the edit.
            asset = std::move(snapshot);
            // Rethrown for the outer handler to report; anything not derived from std::exception
            // passes on to the caller.
            throw;
        }
    } catch (const std::exception& failure) {
        reportFailure(failure);
        // Leaves before the flags below, so a refused edit asks for no refresh.
        return;
    }
    assetModified = true;
    // Flags add up until they are reset: with propertyUpdate pending, an edit that asks only for
    // rendererUpdate leaves both set.
    propertyUpdate = propertyUpdate || contains(flags, CommandFlag::propertyUpdate);
    rendererUpdate = rendererUpdate || contains(flags, CommandFlag::rendererUpdate);
}

void EffectProject::reportFailure(const std::exception& failure) {
    ui::raiseError(modifyErrorTitle, failure.what());
}

// `function` gets the whole project but already runs inside `record`. It should change the asset
// directly, because calling another modify method from it would record a command of its own.
void EffectProject::modify(const std::string& actionKey, CommandFlags flags,
                           const std::function<void(EffectProject&)>& function) {
    record(flags, [&] {
        function(*this);
        return localizedText(actionKey);
    });
}

void EffectProject::modifyEffect(const std::string& actionKey, const std::string& objectLabelKey, CommandFlags flags,
                                 const std::function<void(emberlume::Effect&)>& function) {
    record(flags, [&] {
        function(asset.effect());
        return labelledName(actionKey, objectLabelKey);
    });
}

void EffectProject::modifyEffectInputs(const std::string& actionKey, CommandFlags flags,
                                       const std::function<void(emberlume::Effect::InputMap&)>& function) {
    record(flags, [&] {
        function(asset.effect().inputs());
        return labelledName(actionKey, "label_effectinput");
    });
}

// `inputId` goes only into the command name; `function` gets the whole input map and must pick the
// entry itself. The id gives edits of inputs 3 and 4 different names, which keeps them from
// merging.
void EffectProject::modifyEffectInput(const std::string& actionKey, emberlume::id_t inputId, CommandFlags flags,
                                      const std::function<void(emberlume::Effect::InputMap&)>& function) {
    record(flags, [&] {
        function(asset.effect().inputs());
        return labelledName(actionKey, "label_effectinput") + "#" + std::to_string(inputId.value());
    });
}

void EffectProject::modifyTriggers(const std::string& actionKey, CommandFlags flags,
                                   const std::function<void(emberlume::Effect::TriggerMap&)>& function) {
    record(flags, [&] {
        function(asset.effect().triggers());
        return labelledName(actionKey, "label_trigger");
    });
}

void EffectProject::modifyImageEffectSettings(const std::string& actionKey, CommandFlags flags,
                                              const std::function<void(emberlume::ImageEffectSettings&)>& function) {
    record(flags, [&] {
        function(asset.imageEffectSettings());
        return labelledName(actionKey, "label_imageeffect");
    });
}

void EffectProject::modifyCameraSettings(const std::string& actionKey, CommandFlags flags,
                                         const std::function<void(emberlume::CameraSettings&)>& function) {
    record(flags, [&] {
        function(asset.cameraSettings());
        return labelledName(actionKey, "label_camera");
    });
}

// Both settings objects go to one callable, so a change that touches the two is a single undo
// step.
void EffectProject::modifyRenderSettings(
    const std::string& actionKey, CommandFlags flags,
    const std::function<void(emberlume::RenderSettings&, emberlume::RenderSettings&)>& function) {
    record(flags, [&] {
        function(asset.renderSettings(), asset.previewSettings());
        return labelledName(actionKey, "label_rendersettings");
    });
}

void EffectProject::modifyParticleTypeProperty(const std::string& actionKey, emberlume::id_t particleTypeId,
                                               property::EffectPropertyId propertyId, CommandFlags flags,
                                               const std::function<void(emberlume::ParticleType&)>& function) {
    // Looked up before recording, so an unknown property is reported without running `function` or
    // taking a snapshot.
    const property::EffectPropertyMetadata* metadata = findPropertyMetadata(propertyId);
    if (metadata == nullptr) {
        return;
    }
    record(flags, [&] {
        // The lookup belongs to the edit, so an exception from a missing id is handled by `record`
        // like any other failure.
        function(asset.effect().particleTypes().at(particleTypeId));
        return propertyCommandName(actionKey, *metadata, "label_particletype", particleTypeId);
    });
}

const property::EffectPropertyMetadata* EffectProject::findPropertyMetadata(property::EffectPropertyId propertyId) {
    try {
        return &property::EffectPropertyMetadata::properties.at(propertyId);
    } catch (const std::exception& failure) {
        reportFailure(failure);
        return nullptr;
    }
}

std::string EffectProject::propertyCommandName(const std::string& actionKey,
                                               const property::EffectPropertyMetadata& metadata,
                                               const std::string& objectLabelKey, emberlume::id_t id) {
    // With the texts Change, Size and Particle and id 7 the name is "Change Size (Particle)#7".
    // Merging goes by name, so property and id confine it to one property of one object.
    return localizedText(actionKey) + " " + localizedText(metadata.name) + " (" + localizedText(objectLabelKey) +
           ")#" + std::to_string(id.value());
}

// Returns a localisation key rather than display text; without a kind it is the generic node
// label.
std::string EffectProject::nodeTypeLabel(std::optional<emberlume::NodeType> kind) {
    if (!kind) {
        return "label_node";
    }
    switch (*kind) {
    case emberlume::NodeType::group:
        return "label_group";
    case emberlume::NodeType::particle_emitter:
        return "label_emitter";
    case emberlume::NodeType::force_field:
        return "label_forcefield";
    case emberlume::NodeType::collider:
        return "label_collider";
    case emberlume::NodeType::light_source:
        return "label_lightsource";
    }
    return "";
}

}
