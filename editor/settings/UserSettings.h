#pragma once

#include "editor/settings/ExportSettings.h"
#include "editor/settings/ProjectSettings.h"
#include "editor/settings/SceneSettings.h"
#include "editor/settings/UserInterfaceSettings.h"

namespace lumeditor::settings {

// All of the user's preferences as one plain value: the application keeps the shared copy,
// dialogs edit copies and send them back whole.
struct UserSettings {
    bool operator==(const UserSettings& other) const = default;

    UserInterfaceSettings userInterfaceSettings;
    ExportSettings exportSettings;
    SceneSettings sceneSettings;
    ProjectSettings projectSettings;
};

}
