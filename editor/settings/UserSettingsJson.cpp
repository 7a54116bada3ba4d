/*
 * Converts the preference records to and from an insertion-ordered JSON tree through overloads
 * that the JSON library finds by argument type. The top-level pair handles four sections, and
 * assigning or looking up a section calls that record's own overload, down to the snap settings
 * and the colour theme. Each reader resets its record first and then uses the record's own fields
 * as fallbacks, so that order matters. The integers of the interface and scene sections pass
 * through one saturating conversion.
 */
#include "editor/settings/UserSettingsJson.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumeditor::settings {
namespace {

using Json = PreferencesJson;

constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

// The first entry doubles as the fallback in both directions, so reordering the table changes what
// an unknown theme becomes.
const std::array<std::pair<ColorTheme, const char*>, 3>& themeNames() {
    static const std::array<std::pair<ColorTheme, const char*>, 3> names{{
        {ColorTheme::dark, "dark"},
        {ColorTheme::darcula, "darcula"},
        {ColorTheme::light, "light"},
    }};
    return names;
}

// Integers as they are, floating numbers truncated toward zero, booleans as 0 and 1, like the
// library's own conversion; but a number outside the 32-bit range saturates at its end
// instead of reaching an undefined conversion. Other types raise the library's error 302.
std::int32_t toInt32(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_float: {
        const double number = value.get<double>();
        // Both limits are exact as doubles, so the cast below sees only values strictly between
        // them: -2.7 gives -2, and 1e12 has already returned int32Max.
        if (number <= static_cast<double>(int32Min)) {
            return int32Min;
        }
        if (number >= static_cast<double>(int32Max)) {
            return int32Max;
        }
        return static_cast<std::int32_t>(number);
    }
    case Json::value_t::number_integer: {
        const std::int64_t number = value.get<std::int64_t>();
        return number < int32Min ? int32Min : number > int32Max ? int32Max : static_cast<std::int32_t>(number);
    }
    // The library's parser stores non-negative integers as unsigned, so 3000000000 in a file
    // arrives here and becomes 2147483647. Reading it as signed 64-bit could turn the largest
    // values negative.
    case Json::value_t::number_unsigned: {
        const std::uint64_t number = value.get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(int32Max) ? int32Max : static_cast<std::int32_t>(number);
    }
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    default:
        return value.get<std::int32_t>();
    }
}

// The library's value lookup keeps its error for a container that is not an object.
std::int32_t readInt32(const Json& object, const char* key, std::int32_t fallback) {
    // Wrapping the fallback in Json makes the lookup return the stored value with its type intact.
    // An int32 fallback would make the library convert the number itself, before toInt32 could
    // saturate it.
    return toInt32(object.value(key, Json(fallback)));
}

}

void to_json(Json& json, const ColorTheme& theme) {
    for (const auto& [value, name] : themeNames()) {
        if (value == theme) {
            json = name;
            return;
        }
    }
    json = themeNames().front().second;
}

void from_json(const Json& json, ColorTheme& theme) {
    for (const auto& [value, name] : themeNames()) {
        // The comparison is exact and a value that is not a string equals no name, so "Light", 3
        // and null all reach the fallback below without an error.
        if (json == name) {
            theme = value;
            return;
        }
    }
    theme = themeNames().front().first;
}

void to_json(Json& json, const UserInterfaceSettings& settings) {
    // Starting from an empty object drops whatever the target held; the assignments below then fix
    // the order of the keys.
    json = Json::object();
    json["language"] = settings.language;
    json["theme"] = settings.theme;
    json["scale"] = settings.scale;
    json["tooltips"] = settings.tooltips;
    json["custom_title_bar"] = settings.customTitleBar;
}

void from_json(const Json& json, UserInterfaceSettings& settings) {
    // Must come before the lookups: their fallbacks are read from this record, so without the
    // reset an absent key would keep the caller's old value.
    settings = {};
    settings.language = json.value("language", settings.language);
    settings.theme = json.value("theme", settings.theme);
    settings.scale = readInt32(json, "scale", settings.scale);
    settings.tooltips = json.value("tooltips", settings.tooltips);
    settings.customTitleBar = json.value("custom_title_bar", settings.customTitleBar);
}

void to_json(Json& json, const ExportSettings& settings) {
    json = Json::object();
    json["simulation_time_step"] = settings.simulationTimeStep;
}

void from_json(const Json& json, ExportSettings& settings) {
    settings = {};
    settings.simulationTimeStep = json.value("simulation_time_step", settings.simulationTimeStep);
}

void to_json(Json& json, const SceneSettings::SnapSetting& settings) {
    json = Json::object();
    json["enabled"] = settings.enabled;
    json["distance"] = settings.distance;
}

void from_json(const Json& json, SceneSettings::SnapSetting& settings) {
    settings = {};
    settings.enabled = json.value("enabled", settings.enabled);
    settings.distance = json.value("distance", settings.distance);
}

void to_json(Json& json, const SceneSettings& settings) {
    json = Json::object();
    json["playing"] = settings.playing;
    json["simulation_time_step"] = settings.simulationTimeStep;
    json["camera_speed"] = settings.cameraSpeed;
    json["snap_translation"] = settings.snapTranslation;
    json["snap_rotation"] = settings.snapRotation;
    json["snap_scaling"] = settings.snapScaling;
    json["grid_enabled"] = settings.gridEnabled;
}

void from_json(const Json& json, SceneSettings& settings) {
    settings = {};
    settings.playing = json.value("playing", settings.playing);
    settings.simulationTimeStep = json.value("simulation_time_step", settings.simulationTimeStep);
    settings.cameraSpeed = readInt32(json, "camera_speed", settings.cameraSpeed);
    // A snap section that is present starts from SnapSetting's own defaults, so the fallback given
    // here counts only when the whole section is absent.
    settings.snapTranslation = json.value("snap_translation", settings.snapTranslation);
    settings.snapRotation = json.value("snap_rotation", settings.snapRotation);
    settings.snapScaling = json.value("snap_scaling", settings.snapScaling);
    settings.gridEnabled = json.value("grid_enabled", settings.gridEnabled);
}

void to_json(Json& json, const ProjectSettings& settings) {
    json = Json::object();
    json["active"] = settings.active.string();
    // Made an array explicitly, because a default Json is null: an empty list would otherwise be
    // written as null, which the reader's conversion to a vector refuses.
    Json recent = Json::array();
    for (const auto& path : settings.recent) {
        recent.push_back(path.string());
    }
    json["recent"] = std::move(recent);
}

void from_json(const Json& json, ProjectSettings& settings) {
    settings = {};
    settings.active = json.value("active", std::string());
    for (const auto& path : json.value("recent", std::vector<std::string>())) {
        settings.recent.emplace_back(path);
    }
}

void to_json(Json& json, const UserSettings& settings) {
    json = Json::object();
    json["interface"] = settings.userInterfaceSettings;
    json["export"] = settings.exportSettings;
    json["scene"] = settings.sceneSettings;
    json["project"] = settings.projectSettings;
}

void from_json(const Json& json, UserSettings& settings) {
    // If a lookup below throws, the record stays reset or partly filled, so its earlier contents
    // are lost.
    settings = {};
    settings.userInterfaceSettings = json.value("interface", settings.userInterfaceSettings);
    settings.exportSettings = json.value("export", settings.exportSettings);
    settings.sceneSettings = json.value("scene", settings.sceneSettings);
    settings.projectSettings = json.value("project", settings.projectSettings);

    auto& interface = settings.userInterfaceSettings;
    // The top-level keys are read after the sections so that they win: an interface scale of 100
    // with a "ui_scale" of 150 gives 150. A present null is not treated as absent and raises the
    // type error.
    if (json.contains("language")) {
        interface.language = json.at("language").get<std::string>();
    }
    if (json.contains("ui_theme")) {
        // An unknown name here also wins, replacing a valid theme from the section with dark.
        interface.theme = json.at("ui_theme").get<ColorTheme>();
    }
    if (json.contains("ui_scale")) {
        interface.scale = toInt32(json.at("ui_scale"));
    }
    if (json.contains("tooltips")) {
        interface.tooltips = json.at("tooltips").get<bool>();
    }
    if (json.contains("custom_title_bar")) {
        interface.customTitleBar = json.at("custom_title_bar").get<bool>();
    }
}

}
