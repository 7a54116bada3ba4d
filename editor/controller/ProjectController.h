#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "editor/controller/EventHandler.h"
#include "editor/controller/EventTypeList.h"
#include "editor/events/ProjectEvents.h"
#include "editor/project/EffectProjectFactory.h"
#include "editor/project/EffectProjectState.h"
#include "editor/settings/UserSettings.h"
#include "editor/task/AsyncTaskQueue.h"
#include "editor/ui/UserInterfaceCallbacks.h"

namespace emberlume {
class ThreadPool;
}

namespace lumeditor::controller {

// Owns the life cycle of the open project: creating, opening, adding and saving run as jobs
// of the task queue while the user interface is busy, and only this controller replaces the
// project and its scene runtime. It also applies user settings, undo, redo and the 2D/3D
// switch. The application creates it first, so its requests are handled first every frame.
// One project job runs at a time.
class ProjectController final : public EventHandler {
public:
    using Events = EventTypeList<ui::NewProjectEvent, ui::ProjectOpenEvent, ui::ProjectSaveEvent,
                                 ui::UserSettingsEvent, ui::UndoEvent, ui::RedoEvent, ui::Effect3DEvent>;

    static constexpr std::size_t maxRecentProjects = 10;
    static constexpr int minInterfaceScale = 0;
    static constexpr int maxInterfaceScale = 3;
    static constexpr double minTimeStep = 0.01;
    static constexpr double maxTimeStep = 1.0;
    static constexpr const char* preferencesFileName = "preferences.json";

    ProjectController(project::EffectProjectState& projectState, settings::UserSettings& userSettings,
                      std::shared_ptr<emberlume::ThreadPool> threadPool, task::AsyncTaskQueue& asyncTaskQueue,
                      ui::UserInterfaceCallbacks& userInterface);
    ~ProjectController() override;

    void dispatch() override;

    void onEvent(const ui::NewProjectEvent& event);
    void onEvent(const ui::ProjectOpenEvent& event);
    void onEvent(const ui::ProjectSaveEvent& event);
    void onEvent(const ui::UserSettingsEvent& event);
    void onEvent(const ui::UndoEvent& event);
    void onEvent(const ui::RedoEvent& event);
    void onEvent(const ui::Effect3DEvent& event);

    // Makes the path the active project and lists it first among the recent projects unless
    // an equal path is listed already.
    void changeActiveProjectPath(const std::filesystem::path& path);

    // Where new projects find their default resources (the executable's folder unless set).
    project::EffectProjectFactory& factory() { return projectFactory; }
    // The preferences file a saving settings request writes; beside the executable unless set.
    void preferencesPath(const std::filesystem::path& path) { preferencesFile = path; }

    // Whether a create, open, add or save job is running; a second one is refused meanwhile.
    bool projectJobRunning() const { return !runningJob.expired(); }

private:
    // Logs and returns true while a project job runs: a second one could install its project
    // over the first one's, or over edits made after it, without asking.
    bool refuseSecondJob(const char* request) const;
    void completeNewProject(const ui::NewProjectEvent& request, const emberlume::EffectAsset& preset);
    void completeOpen(const std::filesystem::path& path, const emberlume::EffectAsset& asset);
    void completeAdd(const std::filesystem::path& path, const emberlume::EffectAsset& asset);
    void completeSave(const std::filesystem::path& path, std::uint64_t generation);
    // Builds the runtime before anything is replaced, so a failure leaves the old pair in place;
    // then tells everyone that reads the old project's effect to let go of it.
    void install(std::unique_ptr<project::EffectProject> project);
    void switchTo2d(project::EffectProject& project) const;
    void applyLanguage();
    void applyInterface();
    void savePreferences();

    project::EffectProjectState& projectState;
    settings::UserSettings& userSettings;
    std::shared_ptr<emberlume::ThreadPool> threadPool;
    task::AsyncTaskQueue& asyncTaskQueue;
    ui::UserInterfaceCallbacks& userInterface;
    project::EffectProjectFactory projectFactory;
    std::filesystem::path preferencesFile;
    // Counts installed projects, so a save completion can tell whether its project is still open.
    std::uint64_t projectGeneration = 0;
    // Held by the running job's completion, which the task queue destroys once the job has
    // completed or failed.
    std::weak_ptr<void> runningJob;
};

}
