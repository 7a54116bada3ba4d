#pragma once

#include <filesystem>

#include "editor/settings/LayoutPreset.h"

// Requests to open dialogs and tool windows, and to rebuild the dock layout. All are handled
// by `UserInterface` and delivered at once with `EventHandlerQueue<E>::instance().broadcast`,
// never queued.
namespace lumeditor::ui {

struct NewProjectDialogOpenEvent {};

// True opens a file as the project; false adds a file's content to the open project.
struct OpenProjectDialogOpenEvent {
    bool openProject = true;
};

// True always asks for a file name; false saves to the active project path when there is one.
struct SaveProjectDialogOpenEvent {
    bool saveAs = false;
};

struct AboutDialogOpenEvent {};

struct PreferenceDialogOpenEvent {};

struct RenderSettingsDialogOpenEvent {};

struct RenderWindowOpenEvent {};

struct ConversionToolWindowOpenEvent {};

// A file of the recent projects list to open as the project; the interface asks first when
// the open project has unsaved changes.
struct RecentProjectOpenEvent {
    std::filesystem::path filePath;
};

struct LayoutPresetEvent {
    settings::LayoutPreset preset = settings::LayoutPreset::twoColumns;
};

}
