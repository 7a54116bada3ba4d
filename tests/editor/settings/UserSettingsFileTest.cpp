/*
 * Checks how user settings are saved to and loaded from a JSON preferences file. Loading is
 * tolerant of missing and unknown keys, which leave the defaults in place, but a known key of a
 * refused type or a syntax error fails the whole load with an exception. Older top-level keys are
 * still read and win over the sections, while saving writes the sections alone. The tests work on
 * real files in scratch folders and compare whole UserSettings values, so a row also shows that no
 * other compared setting moved.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "editor/settings/UserSettingsFile.h"
#include "editor/settings/UserSettingsJson.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataFiles.h"

namespace lumeditor::settings {
namespace {

using emberlume::test::readFileBytes;
using emberlume::test::readTestDataFile;
using emberlume::test::testDataPath;
using emberlume::test::ScratchFolder;
using emberlume::test::writeFileBytes;

// Starts from default settings and applies one change, so an expected value names just the fields
// its row is about.
UserSettings defaultsWith(const std::function<void(UserSettings&)>& change) {
    UserSettings settings;
    change(settings);
    return settings;
}

// Pins the written format to a file kept with the test data. Changing a default, a key, the key
// order or the spacing means changing that file as well.
TEST(UserSettingsFileTest, TheDefaultsAreWrittenAsTheHandWrittenFileAndReadBackEqual) {
    ScratchFolder folder;
    const auto path = folder / "preferences.json";
    saveUserSettings(UserSettings{}, path);

    // Compared byte by byte, because two files can hold equal JSON and still differ in layout.
    EXPECT_EQ(readFileBytes(path), readTestDataFile("preferences/default_preferences.json"));
    // Loading the kept file by itself checks the reader without relying on what the writer has
    // just produced.
    EXPECT_EQ(loadUserSettings(testDataPath("preferences/default_preferences.json")), UserSettings{});
    EXPECT_EQ(loadUserSettings(path), UserSettings{});
}

// Each row is one file text and the complete settings it must load as. Rows that expect plain
// defaults show input that is ignored or falls back without an error.
TEST(UserSettingsFileTest, FilesReadWithDefaultsForMissingKeysAndTheOlderKeysOnTop) {
    struct Case {
        std::string name;
        std::string text;
        UserSettings expected;
    };
    const Case cases[] = {
        // Missing and unknown keys.
        {"empty object", "{}", UserSettings{}},
        {"only unknown keys", R"({"window": {"width": 3}, "zoom": 2})", UserSettings{}},
        {"empty sections", R"({"interface": {}, "export": {}, "scene": {}, "project": {}})", UserSettings{}},
        {"an older file without the project section",
         R"({"interface": {"language": "de", "theme": "light"}, "scene": {"playing": false}})",
         defaultsWith([](UserSettings& s) {
             s.userInterfaceSettings.language = "de";
             s.userInterfaceSettings.theme = ColorTheme::light;
             s.sceneSettings.playing = false;
         })},
        // Older top-level keys override the interface section.
        {"only the older keys",
         R"({"language": "fr", "ui_theme": "light", "ui_scale": 2, "tooltips": false, "custom_title_bar": true})",
         defaultsWith([](UserSettings& s) {
             // The braces fill the fields in the order they are declared, here language, theme,
             // scale, tooltips and custom title bar, so reordering the struct changes what this
             // row means.
             s.userInterfaceSettings = {"fr", ColorTheme::light, 2, false, true};
         })},
        {"top-level theme wins", R"({"interface": {"theme": "darcula"}, "ui_theme": "light"})",
         defaultsWith([](UserSettings& s) { s.userInterfaceSettings.theme = ColorTheme::light; })},
        // Colour themes: anything but the three names reads as dark.
        {"darcula", R"({"interface": {"theme": "darcula"}})",
         defaultsWith([](UserSettings& s) { s.userInterfaceSettings.theme = ColorTheme::darcula; })},
        {"capitalised name", R"({"interface": {"theme": "Light"}, "ui_theme": "Light"})", UserSettings{}},
        {"unknown name", R"({"interface": {"theme": "solarized"}})", UserSettings{}},
        {"number", R"({"interface": {"theme": 1}})", UserSettings{}},
        {"null", R"({"interface": {"theme": null}})", UserSettings{}},
        // Numbers.
        {"scale truncated", R"({"interface": {"scale": 2.9}})",
         defaultsWith([](UserSettings& s) { s.userInterfaceSettings.scale = 2; })},
        {"scale from true", R"({"interface": {"scale": true}})",
         defaultsWith([](UserSettings& s) { s.userInterfaceSettings.scale = 1; })},
        {"scale out of range kept", R"({"interface": {"scale": 7}})",
         defaultsWith([](UserSettings& s) { s.userInterfaceSettings.scale = 7; })},
        {"camera speed truncated toward zero", R"({"scene": {"camera_speed": -2.5}})",
         defaultsWith([](UserSettings& s) { s.sceneSettings.cameraSpeed = -2; })},
        {"integers beyond 32 bits saturate",
         R"({"scene": {"camera_speed": -1e300}, "interface": {"scale": 18446744073709551615}})",
         defaultsWith([](UserSettings& s) {
             // Both numbers lie far outside 32 bits: -1e300 becomes -2147483648 and
             // 18446744073709551615, which is 2^64 - 1, becomes 2147483647. Converting such a
             // double directly would be undefined behaviour in C++, so the value has to be limited
             // first.
             s.sceneSettings.cameraSpeed = std::numeric_limits<std::int32_t>::min();
             s.userInterfaceSettings.scale = std::numeric_limits<std::int32_t>::max();
         })},
        {"time step from an integer", R"({"export": {"simulation_time_step": 5}})",
         defaultsWith([](UserSettings& s) { s.exportSettings.simulationTimeStep = 5.0; })},
        // Snap settings: a present object starts from the snap defaults.
        {"rotation snap without distance", R"({"scene": {"snap_rotation": {"enabled": false}}})",
         defaultsWith([](UserSettings& s) { s.sceneSettings.snapRotation = {false, 0.1}; })},
        {"all snaps", R"({"scene": {"snap_translation": {"distance": 2}, "snap_scaling": {"enabled": false}}})",
         defaultsWith([](UserSettings& s) {
             // Only the distance is in the file, so "enabled" comes from the snap defaults as
             // true. The scaling row is the reverse: "enabled" is given and the distance falls
             // back to 0.1.
             s.sceneSettings.snapTranslation = {true, 2.0};
             s.sceneSettings.snapScaling = {false, 0.1};
         })},
        // Projects.
        {"empty recent list", R"({"project": {"active": "/a.emfx", "recent": []}})",
         defaultsWith([](UserSettings& s) { s.projectSettings.active = "/a.emfx"; })},
        {"recent paths in order", R"({"project": {"recent": ["/b.emfx", "/é/a.emfx"]}})",
         defaultsWith([](UserSettings& s) { s.projectSettings.recent = {"/b.emfx", "/é/a.emfx"}; })},
    };
    // One folder serves all rows, and each row overwrites the same file before loading it.
    ScratchFolder folder;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto path = folder / "preferences.json";
        writeFileBytes(path, row.text);
        EXPECT_EQ(loadUserSettings(path), row.expected);
    }
}

// A load either gives complete settings or throws; there is no result with the good keys kept and
// the bad ones skipped. The rows fix the kind of exception, its id and the end of its message.
TEST(UserSettingsFileTest, WrongTypesAndBrokenFilesFailTheWholeLoad) {
    struct Case {
        std::string name;
        // No text means that no file is written, which differs from the empty file further down:
        // the first is a read failure, the second a parse error.
        std::optional<std::string> text;
        std::string expectedKind;
        int expectedId;
        // Just the end is compared, as the JSON library puts its own prefix with the exception's
        // name and id in front.
        std::string expectedMessageEnd;
    };
    // The ids are those of the JSON library: 306 for looking up a key in something that is not an
    // object, 302 for a value of the wrong type, 101 for a syntax error. The rules differ by
    // target type: true is accepted as the integer scale 1 in the test above, but refused here for
    // the floating-point time step. One wrong element, such as the 3 in the recent list, fails the
    // list and with it the load.
    const Case cases[] = {
        {"no file", std::nullopt, "runtime", 0, "Failed to read file"},
        // Sections that are not objects.
        {"interface null", R"({"interface": null})", "type", 306, "cannot use value() with null"},
        {"top-level array", "[]", "type", 306, "cannot use value() with array"},
        {"the literal null", "null", "type", 306, "cannot use value() with null"},
        {"snap setting as a number", R"({"scene": {"snap_rotation": 5}})", "type", 306,
         "cannot use value() with number"},
        // Known keys holding refused types.
        {"tooltips as a number", R"({"interface": {"tooltips": 1}})", "type", 302,
         "type must be boolean, but is number"},
        {"scale as a string", R"({"interface": {"scale": "2"}})", "type", 302, "type must be number, but is string"},
        {"time step as a boolean", R"({"export": {"simulation_time_step": true}})", "type", 302,
         "type must be number, but is boolean"},
        {"language null", R"({"interface": {"language": null}})", "type", 302, "type must be string, but is null"},
        {"recent with a number", R"({"project": {"recent": ["/a.emfx", 3]}})", "type", 302,
         "type must be string, but is number"},
        {"recent as a string", R"({"project": {"recent": "/a.emfx"}})", "type", 302,
         "type must be array, but is string"},
        {"older tooltips as a string", R"({"tooltips": "yes"})", "type", 302, "type must be boolean, but is string"},
        // Text that is not one strict JSON document.
        {"empty file", "", "parse", 101, ""},
        {"trailing text", "{} {}", "parse", 101, ""},
        {"comment", "{\n// note\n}", "parse", 101, ""},
    };
    ScratchFolder folder;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Every row has its own file name, so the row without a file can not pick up what another
        // row wrote.
        const auto path = folder / (row.name + ".json");
        if (row.text) {
            writeFileBytes(path, *row.text);
        }
        // Stays "none" if the load succeeds, which then fails the comparison of kinds.
        std::string kind = "none";
        int id = 0;
        std::string message;
        // The library's exceptions do not derive from std::runtime_error, so the last handler sees
        // just the loader's own failures. Any other exception escapes and fails the test.
        try {
            loadUserSettings(path);
        } catch (const nlohmann::json::type_error& error) {
            kind = "type";
            id = error.id;
            message = error.what();
        } catch (const nlohmann::json::parse_error& error) {
            kind = "parse";
            id = error.id;
            message = error.what();
        } catch (const std::runtime_error& error) {
            kind = "runtime";
            message = error.what();
        }
        EXPECT_EQ(kind, row.expectedKind);
        EXPECT_EQ(id, row.expectedId);
        // Must stop the test here: with a message shorter than the expected end, the subtraction
        // below would wrap around and substr would throw.
        ASSERT_GE(message.size(), row.expectedMessageEnd.size());
        EXPECT_EQ(message.substr(message.size() - row.expectedMessageEnd.size()), row.expectedMessageEnd);
        // Parse rows expect an empty message end, which matches anything, so this is their real
        // check on the text: it has to say on which line the error is.
        if (kind == "parse") {
            EXPECT_NE(message.find("line "), std::string::npos) << message;
        }
    }
}

TEST(UserSettingsFileTest, SavedSettingsReadBackEqualAndOlderKeysDisappear) {
    struct Case {
        std::string name;
        UserSettings settings;
    };
    // The check after the loop takes the second row by its index, so rows added here belong after
    // it.
    const Case cases[] = {
        {"defaults", UserSettings{}},
        {"every field changed", defaultsWith([](UserSettings& s) {
             s.userInterfaceSettings = {"日本語", ColorTheme::darcula, 3, false, true};
             // The sum is 0.30000000000000004 and not 0.3, so it reads back equal only if enough
             // digits are written.
             s.exportSettings.simulationTimeStep = 0.1 + 0.2;
             s.sceneSettings = {false, 0.03125, -5, {false, 1e-9}, {true, 45.0}, {false, 123456.789}, false};
             s.projectSettings.active = "/home/artist/éffets/fire.emfx";
             // Quotes and backslashes have to be escaped in JSON, and the order of the list must
             // survive as well.
             s.projectSettings.recent = {"/a b/\"quoted\".emfx", "C:\\old\\path.emfx", "relative.emfx"};
         })},
    };
    ScratchFolder folder;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto path = folder / "preferences.json";
        // The file starts with older keys that would win on loading. Had the save merged into it,
        // the leftover "ui_scale" of 0 would replace the saved scale and the comparison would
        // fail.
        writeFileBytes(path, R"({"language": "fr", "ui_scale": 0, "unknown": 1})");
        saveUserSettings(row.settings, path);
        EXPECT_EQ(loadUserSettings(path), row.settings);

        const auto text = readFileBytes(path);
        // The older "language" key is not searched for, because the interface section has a key of
        // the same name.
        EXPECT_EQ(text.find("ui_scale"), std::string::npos);
        EXPECT_EQ(text.find("unknown"), std::string::npos);
        EXPECT_NE(text.back(), '\n');
    }
    // Non-ASCII text is written as it is, not escaped.
    saveUserSettings(cases[1].settings, folder / "preferences.json");
    EXPECT_NE(readFileBytes(folder / "preferences.json").find("\"language\": \"日本語\""), std::string::npos);
}

// A save that fails must throw and leave the existing preferences as they were, whether the
// settings can not be turned into JSON or the file can not be written.
TEST(UserSettingsFileTest, AFailedSaveLeavesTheOldFileWhole) {
    struct Case {
        std::string name;
        UserSettings settings;
        std::string target;
        std::string expectedMessageEnd;
    };
    // The index in the first message follows from the path: "/tmp/" takes bytes 0 to 4, so the
    // invalid 0xFF is byte 5. In the second row the target lies in a folder that does not exist.
    const Case cases[] = {
        {"invalid UTF-8 in a path",
         defaultsWith([](UserSettings& s) { s.projectSettings.recent = {std::string("/tmp/\xff\xfe.emfx")}; }),
         "preferences.json", "invalid UTF-8 byte at index 5: 0xFF"},
        {"folder missing", UserSettings{}, "missing/preferences.json", "Failed to write file"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        writeFileBytes(folder / "preferences.json", "old");
        // Stays empty if nothing is thrown, and is then shorter than either expected end, so a
        // save that wrongly succeeds stops at the size check.
        std::string message;
        try {
            saveUserSettings(row.settings, folder / row.target);
        } catch (const std::exception& error) {
            message = error.what();
        }
        ASSERT_GE(message.size(), row.expectedMessageEnd.size()) << message;
        EXPECT_EQ(message.substr(message.size() - row.expectedMessageEnd.size()), row.expectedMessageEnd);
        EXPECT_EQ(readFileBytes(folder / "preferences.json"), "old");
    }
}

// A value that names no theme still has to be written as something the loader accepts, and "dark"
// is also what loading makes of unknown names.
TEST(UserSettingsFileTest, AThemeOutsideTheTableIsWrittenAsDark) {
    PreferencesJson json;
    to_json(json, static_cast<ColorTheme>(7));
    EXPECT_EQ(json, "dark");
    // Without this loop, a conversion that wrote "dark" for everything would pass the check above.
    for (ColorTheme theme : {ColorTheme::dark, ColorTheme::darcula, ColorTheme::light}) {
        to_json(json, theme);
        EXPECT_EQ(json.get<ColorTheme>(), theme);
    }
}

}
}
