#pragma once

#include <nlohmann/json_fwd.hpp>

#include "editor/settings/ColorTheme.h"
#include "editor/settings/UserSettings.h"

namespace lumeditor::settings {

// The JSON form of the preferences, found by the JSON library's conversions, so that its
// `value` lookup with a default and `get` work for every record. The document keeps
// insertion order, so keys are written in the order of the records' fields.
//
// Reading a record starts from its defaults and takes each known key that is present; other
// keys are ignored. A section that is not an object raises the library's type error 306, a
// value of a refused type its type error 302; an unknown colour theme reads as dark.
using PreferencesJson = nlohmann::ordered_json;

void to_json(PreferencesJson& json, const ColorTheme& theme);
void from_json(const PreferencesJson& json, ColorTheme& theme);

void to_json(PreferencesJson& json, const UserInterfaceSettings& settings);
void from_json(const PreferencesJson& json, UserInterfaceSettings& settings);

void to_json(PreferencesJson& json, const ExportSettings& settings);
void from_json(const PreferencesJson& json, ExportSettings& settings);

void to_json(PreferencesJson& json, const SceneSettings::SnapSetting& settings);
void from_json(const PreferencesJson& json, SceneSettings::SnapSetting& settings);

void to_json(PreferencesJson& json, const SceneSettings& settings);
void from_json(const PreferencesJson& json, SceneSettings& settings);

void to_json(PreferencesJson& json, const ProjectSettings& settings);
void from_json(const PreferencesJson& json, ProjectSettings& settings);

// Also reads the older top-level keys ("language", "ui_theme", "ui_scale", "tooltips",
// "custom_title_bar"), which override the interface section; they are never written.
void to_json(PreferencesJson& json, const UserSettings& settings);
void from_json(const PreferencesJson& json, UserSettings& settings);

}
