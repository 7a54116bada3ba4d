#pragma once

#include <cstdint>
#include <filesystem>

#include "editor/settings/UserSettings.h"

namespace lumeditor::settings {

// Preferences files larger than this are refused: the file is a few hundred bytes.
inline constexpr std::uint64_t maxPreferencesFileSize = std::uint64_t{1} << 22;

// Reads the preferences file: strict JSON (no comments, nothing after the value), converted
// as described in UserSettingsJson.h. Every failure leaves by an exception and nothing
// partly read is returned: "Failed to read file", the library's parse error (naming line and
// column) or its type errors 302 and 306.
UserSettings loadUserSettings(const std::filesystem::path& path);

// Writes every key with an indentation of 4 blanks, non-ASCII text as it is. The text is
// complete before the file is touched, and the file is replaced atomically: a string that is
// not valid UTF-8 (type error 316) or a failed write leaves the old file whole.
void saveUserSettings(const UserSettings& settings, const std::filesystem::path& path);

}
