/*
 * Turns preferences text into a UserSettings value and back, with a PreferencesJson tree as the
 * step between.
 */
#include "editor/settings/UserSettingsFile.h"

#include <nlohmann/json.hpp>

#include "editor/platform/FileUtilities.h"
#include "editor/settings/UserSettingsJson.h"

namespace lumeditor::settings {

UserSettings loadUserSettings(const std::filesystem::path& path) {
    const auto text = platform::readTextFile(path, maxPreferencesFileSize);
    // No parser callback; true makes a syntax error throw instead of yielding a discarded value,
    // which get would then reject less clearly.
    const auto json = PreferencesJson::parse(text, nullptr, true, false);
    return json.get<UserSettings>();
}

void saveUserSettings(const UserSettings& settings, const std::filesystem::path& path) {
    const PreferencesJson json = settings;
    const auto text = json.dump(4, ' ', false, PreferencesJson::error_handler_t::strict);
    platform::writeTextFile(path, text);
}

}
