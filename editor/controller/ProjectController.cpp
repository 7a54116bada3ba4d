/*
 * Creates, opens, merges and saves effect projects through queued jobs, and handles user settings,
 * undo, redo and the switch between 2D and 3D. A file request first checks that no other job is
 * running, then queues the slow work with a completion, remembers a token for it and locks the
 * interface. The completion changes the shared project state and unlocks the interface again,
 * after a caught failure too. New and opened projects both go through install, which swaps project
 * and runtime together and raises the generation that a pending save compares against.
 */
#include "editor/controller/ProjectController.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "editor/assets/EffectAssetExport.h"
#include "editor/assets/EffectAssetImport.h"
#include "editor/controller/OpenProject.h"
#include "editor/events/ErrorEvent.h"
#include "editor/events/EventHandlerQueue.h"
#include "editor/events/ProjectClosingEvent.h"
#include "editor/localization/LocalizedString.h"
#include "editor/platform/SystemPaths.h"
#include "editor/rendering/SimulationUtil.h"
#include "editor/settings/UserSettingsFile.h"
#include "engine/effect/LightSource.h"
#include "engine/effect/ParticleEmitter.h"

namespace lumeditor::controller {

using emberlume::EffectAsset;
using project::CommandFlag;
using project::EffectProject;

namespace {

// Carries a failed merge of an added file out of the project's modify operation: the
// operation puts its snapshot back for any exception, but reports only standard ones, and a
// failed add must be reported under its own title and leave no command behind.
struct MergeFailure {
    // Holds a copy, since the text returned by what() belongs to the caught exception and may be
    // gone once that handler is left.
    std::string message;
};

constexpr const char* flatMaterial = "SpriteUnlitAlpha";
constexpr double flatFramingQuality = 1.0;

// Returns the text by value, so it stays valid after the temporary LocalizedString is destroyed.
std::string busyText(const char* key) { return localization::LocalizedString(key).value(); }

// Maps a solid shape to its counterpart in the plane. Flat shapes take the default branch and stay
// as they are, so a second pass changes nothing: cuboid becomes rectangle, and rectangle stays
// rectangle. The mapping cannot be reversed, as ellipsoid and cylinder both end as ellipse.
emberlume::ParticleEmitter::Shape flatShape(emberlume::ParticleEmitter::Shape shape) {
    using Shape = emberlume::ParticleEmitter::Shape;
    switch (shape) {
    case Shape::ellipsoid:
    case Shape::cylinder:
        return Shape::ellipse;
    case Shape::cuboid:
        return Shape::rectangle;
    default:
        return shape;
    }
}

}

ProjectController::ProjectController(project::EffectProjectState& projectState,
                                     settings::UserSettings& userSettings,
                                     std::shared_ptr<emberlume::ThreadPool> threadPool,
                                     task::AsyncTaskQueue& asyncTaskQueue, ui::UserInterfaceCallbacks& userInterface)
    : projectState(projectState),
      userSettings(userSettings),
      threadPool(std::move(threadPool)),
      asyncTaskQueue(asyncTaskQueue),
      userInterface(userInterface) {
    // Subscribing comes last, when the members are set, so that no event can reach a half-built
    // controller.
    Events::subscribe(this);
}

// Stops further events from reaching a destroyed object. Queued completions also capture this, so
// the controller has to outlive them as well.
ProjectController::~ProjectController() { Events::unsubscribe(this); }

void ProjectController::dispatch() { Events::dispatch(); }

// A job counts as running for as long as its token lives. The completion callback owns the token
// and runningJob merely observes it, so nothing has to reset a flag: once the queue drops the
// callback, whether it ran or not, the next request is accepted. Before the first job the observer
// is empty, which also reads as expired.
bool ProjectController::refuseSecondJob(const char* request) const {
    if (runningJob.expired()) {
        return false;
    }
    spdlog::warn("Refused to {} while another project job is running", request);
    return true;
}

void ProjectController::onEvent(const ui::NewProjectEvent& event) {
    if (refuseSecondJob("create a project")) {
        return;
    }
    auto token = std::make_shared<int>(0);
    spdlog::info("Creating new project.. (Preset=\"{}\", Resolution={}x{}, 3D={})", event.presetPath.generic_string(),
                 event.frameWidth, event.frameHeight, event.is3d);
    // Without a preset path the job yields an empty asset and reads no file. The completion gets
    // its own copy of the event, because it still needs the frame size and the 3D choice after
    // this handler has returned.
    asyncTaskQueue.enqueue(
        [presetPath = event.presetPath] { return presetPath.empty() ? EffectAsset() : assets::loadEffectAssetLoggingWarnings(presetPath); },
        [this, request = event, token](const EffectAsset& preset) { completeNewProject(request, preset); },
        task::BusyLock::taken);
    // Set after enqueue, so a throw from enqueue leaves neither a recorded job nor a locked
    // interface. When the handler returns, its local token goes and the callback's copy alone
    // keeps the job marked as running.
    runningJob = token;
    userInterface.lock(busyText("text_busy_createproject"));
}

void ProjectController::onEvent(const ui::ProjectOpenEvent& event) {
    if (refuseSecondJob(event.openProject ? "open a project" : "add an effect")) {
        return;
    }
    auto token = std::make_shared<int>(0);
    spdlog::info("Opening project \"{}\"...", event.filePath.generic_string());
    auto job = [path = event.filePath] { return assets::loadEffectAssetLoggingWarnings(path); };
    // Both requests load the file in the same way; they differ in the completion, which either
    // replaces the open project or merges into it.
    if (event.openProject) {
        asyncTaskQueue.enqueue(
            job, [this, path = event.filePath, token](const EffectAsset& asset) { completeOpen(path, asset); },
            task::BusyLock::taken);
    } else {
        asyncTaskQueue.enqueue(
            job, [this, path = event.filePath, token](const EffectAsset& asset) { completeAdd(path, asset); },
            task::BusyLock::taken);
    }
    runningJob = token;
    userInterface.lock(busyText("text_busy_loadproject"));
}

void ProjectController::onEvent(const ui::ProjectSaveEvent& event) {
    EffectProject* project = openProject(projectState);
    if (project == nullptr) {
        return;
    }
    if (refuseSecondJob("save")) {
        return;
    }
    auto token = std::make_shared<int>(0);
    spdlog::info("Saving project \"{}\"...", event.filePath.generic_string());
    // The job writes a copy taken now, on the main thread: edits dispatched while it runs
    // change the live asset, never what is being written. The job lets go of the copy itself,
    // so that a large effect is freed on its thread, not in a frame.
    auto copy = std::make_unique<const EffectAsset>(project->effectAsset());
    // Marks the state that was just copied, with no edit able to come in between. completeSave
    // later declares this marked state the saved one, so moving the call away from the copy would
    // tie the saved mark to different content.
    project->markWriting();
    // The lambda is mutable because it moves the copy out of its own capture, which also means it
    // can run just once. The generation is captured by value now, so it names the project being
    // saved even if another is installed later.
    asyncTaskQueue.enqueue(
        [path = event.filePath, copy = std::move(copy)]() mutable {
            const std::unique_ptr<const EffectAsset> written = std::move(copy);
            assets::writeEffectAsset(path, *written);
        },
        [this, path = event.filePath, generation = projectGeneration, token] { completeSave(path, generation); },
        task::BusyLock::taken);
    runningJob = token;
    userInterface.lock(busyText("text_busy_saveproject"));
}

void ProjectController::completeNewProject(const ui::NewProjectEvent& request, const EffectAsset& preset) {
    try {
        // A request without a preset starts from the default project; one with a preset starts
        // from an empty project, so that the preset's content is not mixed with default content.
        auto project = std::make_unique<EffectProject>(
            request.presetPath.empty()
                ? projectFactory.createDefaultProject(request.frameWidth, request.frameHeight, request.is3d)
                : projectFactory.createEmptyProject(request.frameWidth, request.frameHeight, request.is3d));
        // A preset without nodes is not merged, which leaves the empty project as it is. The id
        // maps are there because merge takes them; nothing here reads them afterwards.
        if (!preset.effect().sceneGraph().nodes().empty()) {
            EffectProject::IdMap nodeIds;
            EffectProject::IdMap particleTypeIds;
            project->merge(preset, true, nodeIds, particleTypeIds);
        }
        install(std::move(project));
        // A new project has no file yet. Clearing the path after install means that a failure
        // while building keeps the path of the project that is still open.
        userSettings.projectSettings.active.clear();
    } catch (const std::exception& failure) {
        ui::raiseError("Failed to create project from preset \"" + request.presetPath.generic_string() + "\"",
                       failure.what());
    }
    userInterface.unlock();
}

void ProjectController::completeOpen(const std::filesystem::path& path, const EffectAsset& asset) {
    try {
        // The new project is fully built before install touches the current one, so a file that
        // cannot be turned into a project leaves the open project and its path in place.
        install(std::make_unique<EffectProject>(projectFactory.createProjectFromEffectAsset(asset)));
        changeActiveProjectPath(path);
    } catch (const std::exception& failure) {
        ui::raiseError("Failed to open project \"" + path.generic_string() + "\"", failure.what());
    }
    userInterface.unlock();
}

void ProjectController::completeAdd(const std::filesystem::path& path, const EffectAsset& asset) {
    // The project is looked up again now, not captured when the job was queued. If none is open
    // any more, the loaded asset is dropped and just the interface is unlocked.
    if (EffectProject* project = openProject(projectState)) {
        try {
            project->modify("action_addeffect", +CommandFlag::rendererUpdate, [&](EffectProject& open) {
                try {
                    EffectProject::IdMap nodeIds;
                    EffectProject::IdMap particleTypeIds;
                    open.merge(asset, false, nodeIds, particleTypeIds);
                    // The restart belongs inside the operation: if it throws, the merge is rolled
                    // back along with it.
                    if (projectState.runtime) {
                        projectState.runtime->restart();
                    }
                } catch (const std::exception& failure) {
                    throw MergeFailure{failure.what()};
                }
            });
        } catch (const MergeFailure& failure) {
            ui::raiseError("Failed to merge project \"" + path.generic_string() + "\"", failure.message);
            // The runtime may have restarted on the merged content before the snapshot came back.
            if (projectState.runtime) {
                projectState.runtime->restart();
            }
        }
    }
    userInterface.unlock();
}

void ProjectController::completeSave(const std::filesystem::path& path, std::uint64_t generation) {
    EffectProject* project = openProject(projectState);
    // Another project opened meanwhile owns neither the file nor the saved state. In the same
    // project the state the save started from becomes the saved one: edits made during the
    // save stay unsaved, while edits undone again before the end count as saved. Found in the
    // history, not by writing both assets out again here, which for a large effect would hold
    // the frame far longer than the save itself did.
    if (project != nullptr && generation == projectGeneration) {
        project->markWritten();
        changeActiveProjectPath(path);
    }
    userInterface.unlock();
}

// Replaces the open project. The new runtime is built first, so if its constructor throws, the old
// project and runtime are still whole. It refers to the asset inside the project, which stays at
// the same address because moving the unique_ptr does not move the object it owns.
void ProjectController::install(std::unique_ptr<EffectProject> project) {
    auto runtime = std::make_unique<project::SceneRuntime>(project->effectAsset(), threadPool);
    // Listeners are told while the old project still exists, so they can let go of what they hold
    // from it. With no project open there is nothing to announce.
    if (projectState.project) {
        events::EventHandlerQueue<ui::ProjectClosingEvent>::instance().broadcast(ui::ProjectClosingEvent{});
    }
    // The runtime goes first: it reads the project's asset, so the old one must never outlive
    // the old project.
    projectState.runtime = std::move(runtime);
    projectState.project = std::move(project);
    // Lets a pending save notice the swap: a save begun at generation 3 carries 3, this raises the
    // counter to 4, and completeSave then skips both the saved mark and the path.
    ++projectGeneration;
    // The interface receives raw pointers into objects owned by projectState. The earlier ones
    // dangle after the swap above, so these calls must follow before the interface reads them
    // again.
    userInterface.effectAsset(&projectState.project->effectAsset(), &projectState.project->effectCommandStack());
    userInterface.effectEngine(&projectState.runtime->effectEngine());
}

void ProjectController::changeActiveProjectPath(const std::filesystem::path& path) {
    auto& projectSettings = userSettings.projectSettings;
    projectSettings.active = path;
    auto& recent = projectSettings.recent;
    // A path already listed keeps its place and is not moved to the front. The comparison looks at
    // the path text, not at the file on disk, so two spellings of one file make two entries.
    if (std::any_of(recent.begin(), recent.end(),
                    [&](const std::filesystem::path& entry) { return entry.compare(path) == 0; })) {
        return;
    }
    recent.insert(recent.begin(), path);
    // New paths enter at the front, so cutting the tail drops the entry that was added longest
    // ago.
    if (recent.size() > maxRecentProjects) {
        recent.resize(maxRecentProjects);
    }
}

void ProjectController::onEvent(const ui::UserSettingsEvent& event) {
    // The whole settings object is replaced, recent projects and active path included, so the
    // event must carry these along. The clamps below write through references into the new
    // settings, so the limited values are what gets applied and saved.
    userSettings = event.settings;
    auto& interface = userSettings.userInterfaceSettings;
    interface.scale = std::clamp(interface.scale, minInterfaceScale, maxInterfaceScale);
    auto& exportStep = userSettings.exportSettings.simulationTimeStep;
    exportStep = std::clamp(exportStep, minTimeStep, maxTimeStep);
    auto& sceneStep = userSettings.sceneSettings.simulationTimeStep;
    sceneStep = std::clamp(sceneStep, minTimeStep, maxTimeStep);
    // The language goes first because applyInterface refreshes the interface's texts, which should
    // already use the new one. Each step catches its own standard exceptions, so a failed language
    // does not prevent the theme change or the save.
    applyLanguage();
    applyInterface();
    if (event.save) {
        savePreferences();
    }
}

void ProjectController::applyLanguage() {
    try {
        localization::LocalizedString::activeLanguage(userSettings.userInterfaceSettings.language);
    } catch (const std::exception& failure) {
        ui::raiseError("Failed to apply language settings", failure.what());
    }
}

void ProjectController::applyInterface() {
    try {
        userInterface.changeTheme(userSettings.userInterfaceSettings.theme);
        userInterface.changeScale(userSettings.userInterfaceSettings.scale);
        userInterface.refreshLocalization();
    } catch (const std::exception& failure) {
        ui::raiseError("Failed to apply interface settings", failure.what());
    }
}

void ProjectController::savePreferences() {
    try {
        // An explicitly set file wins; otherwise the preferences are placed next to the
        // executable, whatever the working directory is.
        auto path = preferencesFile.empty() ? platform::executablePath().parent_path() / preferencesFileName
                                            : preferencesFile;
        settings::saveUserSettings(userSettings, path);
    } catch (const std::exception& failure) {
        ui::raiseError("Failed to save preferences", failure.what());
    }
}

void ProjectController::onEvent(const ui::UndoEvent&) {
    EffectProject* project = openProject(projectState);
    // With an empty history the request is ignored, and the property view is not refreshed either.
    if (project != nullptr && !project->effectCommandStack().undoCommands().empty()) {
        project->undo();
        userInterface.refreshProperty();
    }
}

void ProjectController::onEvent(const ui::RedoEvent&) {
    EffectProject* project = openProject(projectState);
    if (project != nullptr && !project->effectCommandStack().redoCommands().empty()) {
        project->redo();
        userInterface.refreshProperty();
    }
}

void ProjectController::onEvent(const ui::Effect3DEvent& event) {
    EffectProject* project = openProject(projectState);
    if (project == nullptr) {
        return;
    }
    // The flag, camera, scene changes and restart form one command. If switchTo2d throws, modify
    // puts its snapshot back, so the effect is never left half converted.
    project->modify("action_toggle3d", {}, [&](EffectProject& open) {
        auto& asset = open.effectAsset();
        asset.effect().enable3d(event.enable3d);
        if (event.enable3d) {
            // Places the camera one unit from the plane z = 0 with no rotation; its x and y
            // position stay as they were.
            auto& camera = asset.cameraSettings();
            camera.position.z = 1.0;
            camera.fieldOfView = 60.0;
            camera.pitch = 0.0;
            camera.yaw = 0.0;
            camera.roll = 0.0;
        } else {
            switchTo2d(open);
        }
        if (projectState.runtime) {
            projectState.runtime->restart();
        }
    });
    // The switch to 2D may have removed the selected node, for example a light, so the selection
    // is given up instead of refreshed.
    userInterface.deselectProperty();
}

void ProjectController::switchTo2d(EffectProject& project) const {
    auto& effect = project.effectAsset().effect();
    // Lights are collected by id and removed after the loop, because removing nodes while walking
    // the scene graph could invalidate the iteration.
    std::vector<emberlume::id_t> lights;
    for (auto& node : effect.sceneGraph()) {
        if (auto* emitter = dynamic_cast<emberlume::ParticleEmitter*>(node.get())) {
            emitter->shape(flatShape(emitter->shape()));
        } else if (dynamic_cast<const emberlume::LightSource*>(node.get()) != nullptr) {
            lights.push_back(node->id());
        }
    }
    for (auto id : lights) {
        project.removeNode(id);
    }
    std::vector<emberlume::id_t> meshTypes;
    for (auto& type : effect.particleTypes()) {
        // Set for every type, not just for sprites, so a mesh type that gets a sprite material
        // below has no sort order left over from 3D.
        type.spriteRendererSettings().sortCriterion = emberlume::ParticleSortCriterion::none;
        if (type.renderer() == emberlume::ParticleRendererType::mesh) {
            meshTypes.push_back(type.id());
        }
    }
    // Works from ids for the same reason as with the lights: the material change acts on the
    // project while the loop above walks its types. The type is then looked up afresh to see which
    // renderer it ended with.
    for (auto id : meshTypes) {
        project.useBuiltInMaterialForParticleType(id, flatMaterial);
        // The material lookup skips a name it cannot find; a 2D effect must not keep meshes.
        if (effect.particleTypes().at(id).renderer() == emberlume::ParticleRendererType::mesh) {
            // A standard exception is used on purpose: modify reports it and restores the 3D
            // effect, including the shapes and lights already changed above.
            throw std::runtime_error(std::string("Built-in material \"") + flatMaterial + "\" not found");
        }
    }
    // The 3D camera may stand anywhere and look any way; framed anew on the flattened effect,
    // the 2D view never starts off the effect.
    project.effectAsset().cameraSettings() = rendering::autoCrop(project.effectAsset(), flatFramingQuality);
}

}
