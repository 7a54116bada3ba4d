#pragma once

#include <cstdint>
#include <filesystem>

#include "editor/settings/UserSettings.h"

// Project requests, handled by the project controller. All are queued with
// `EventChannel::queue` and handled in its next dispatch, except the application's one
// start-up `UserSettingsEvent`, which it delivers at once. None of them is an undoable edit
// but `Effect3DEvent` and opening with `openProject` false (adding a file's content).
namespace lumeditor::ui {

// An empty preset path gives an empty effect.
struct NewProjectEvent {
    std::filesystem::path presetPath;
    bool is3d = false;
    std::uint32_t frameWidth = 0;
    std::uint32_t frameHeight = 0;
};

// `openProject` true opens the file as the project; false adds its content to the open one.
struct ProjectOpenEvent {
    std::filesystem::path filePath;
    bool openProject = true;
};

struct ProjectSaveEvent {
    std::filesystem::path filePath;
};

// A complete copy of the preferences to apply; `save` also writes the preferences file.
struct UserSettingsEvent {
    settings::UserSettings settings;
    bool save = false;
};

struct UndoEvent {};

struct RedoEvent {};

// True makes the effect three-dimensional, false two-dimensional (never a toggle).
struct Effect3DEvent {
    bool enable3d = false;
};

}
