/*
 * Checks how an effect file is read through a chain of three readers: the current layout first,
 * then 1.7, then 1.6. A step down the chain adds a warning that quotes a reader's error, so the
 * warnings show how far a text got. Valid files are compared with what the matching reader makes
 * of the same text; damaged ones must raise the error of the layout they claim. The last two tests
 * cover paths that fail on opening or reading, before a reader sees text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "editor/assets/EffectAssetImport.h"
#include "editor/assets/EffectAssetImport1p6.h"
#include "editor/assets/EffectAssetImport1p7.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/TestDataFiles.h"
#include "tests/support/UnprivilegedCheck.h"

namespace lumeditor::assets {
namespace {

using emberlume::EffectAsset;

// Wording of the JSON library for at("version") on an object without that key. The expected
// warnings contain it literally, so a library that words the error differently fails the 1.6 row.
const std::string missingVersion = "[json.exception.out_of_range.403] key 'version' not found";

class EffectAssetImportTest : public testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so what it loads is shared by
    // the tests and must not be changed by one of them.
    static void SetUpTestSuite() { test::loadEffectCatalogues(); }

    static std::string dataText(const std::string& name) { return emberlume::test::readTestDataFile(name); }
};

TEST_F(EffectAssetImportTest, EachLayoutLoadsWithItsOwnWarnings) {
    struct Row {
        std::string name;
        std::string file;
        std::vector<std::string> warnings;
        // Takes the text and not the path, so a row can call one reader directly, past the
        // fallback chain.
        std::function<EffectAsset(const std::string&)> directReader;
    };
    // Version 8 is refused by the current reader alone, which gives one warning. The 1.6 file has
    // no top-level version, so two readers fail on the same missing key and both warnings quote
    // it.
    const Row rows[] = {
        {"current layout", "valid/minimal.emfx", {},
         [](const std::string& text) { return emberlume::deserializeEffectAsset(text); }},
        {"layout of 1.7", "legacy/effect_1p7_scene_2d.emfx",
         {"Failed to deserialize project (Unsupported effect asset version 8), parsing as project file of Emberlume 1.7"},
         loadEffectAsset1p7},
        {"layout of 1.6", "legacy/effect_1p6_scene.emfx",
         {"Failed to deserialize project (" + missingVersion + "), parsing as project file of Emberlume 1.7",
          "Failed to deserialize project (" + missingVersion + "), parsing as project file of Emberlume 1.6..."},
         loadEffectAsset1p6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto path = emberlume::test::testDataPath(row.file);
        // Taken before the first load, because it serves both as input for the direct reader and
        // as the reference for the check that the file did not change.
        std::string before = test::readFile(path);
        std::vector<std::string> warnings;
        auto asset = loadEffectAsset(path, warnings);
        EXPECT_EQ(warnings, row.warnings);
        EXPECT_EQ(test::textOf(asset), test::textOf(row.directReader(before))) << "exactly what that reader made";
        // A second load into a fresh list must give the same asset, so nothing kept from the first
        // load may influence it.
        std::vector<std::string> second;
        EXPECT_EQ(test::textOf(loadEffectAsset(path, second)), test::textOf(asset));
        EXPECT_EQ(test::readFile(path), before) << "the file is only read";
    }
}

// The version key decides which error surfaces. Version 10 stops at the current reader with no
// warning, version 8 goes on to 1.7 and stops there with one, and a text without a usable version
// key runs through to 1.6 with two.
TEST_F(EffectAssetImportTest, FailuresNameTheCauseOfTheLayoutTheDocumentClaims) {
    struct Row {
        std::string name;
        std::string text;
        std::string message;
        // Number of fallbacks taken before the final error: 0 ends in the current reader, 1 in
        // that of 1.7, 2 in that of 1.6.
        std::size_t warnings;
    };
    const Row rows[] = {
        // A damaged current file reports its own damage, not a missing "project".
        {"current file with a broken payload", dataText("broken/effect_bad_image_payload.emfx"),
         "Unknown base64 character", 0},
        {"current file with a huge node id", dataText("broken/effect_node_id_huge.emfx"),
         "Scene node id 4294967294 exceeds the largest node id", 0},
        {"unknown version", R"({"version": 10, "effect": {}})", "Unsupported effect asset version 10", 0},
        {"version of the wrong kind", R"({"version": "8"})", "type must be number, but is string", 0},
        {"damaged file of 1.7", R"({"version": 8, "effect": {"inputs": [], "resources": {}}})",
         "key 'particle_emitters' not found", 1},
        {"later project version", R"({"resources": {}, "project": {"version": 6}})", "Unsupported project version 6",
         2},
        {"no version key at all", R"({"effect": {}})", "key 'resources' not found", 2},
        {"resources without project", R"({"resources": {}})", "key 'project' not found", 2},
        {"empty text", "", "parse error", 2},
        {"no JSON", "particles!", "parse error", 2},
        {"root array", "[8]", "cannot use at() with array", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> warnings;
        // The list is captured by reference, so the warnings added before the throw can still be
        // counted afterwards.
        std::string message = test::errorMessageOf([&] { readEffectAssetText(row.text, warnings); });
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        EXPECT_EQ(warnings.size(), row.warnings);
    }
}

// The parser's wording is not written down here: it is cut out of the final error and put into the
// expected warnings, so the test holds for whatever the parser says about an unclosed brace.
TEST_F(EffectAssetImportTest, TextThatIsNoJsonWarnsWithTheParseErrorTwice) {
    std::vector<std::string> warnings;
    std::string message = test::errorMessageOf([&] { readEffectAssetText("{", warnings); });
    // The error says the file is no effect file and quotes the parser, as the warnings do.
    const std::string prefix = "Not an effect file: the text is not JSON (";
    // Has to stop the test on a mismatch, since the substr below throws when the message is
    // shorter than the prefix.
    ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
    // Drops the prefix and the one closing parenthesis at the end, which leaves the bare parser
    // message.
    const std::string parseError = message.substr(prefix.size(), message.size() - prefix.size() - 1);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], fallbackWarningFor1p7(parseError));
    EXPECT_EQ(warnings[1], fallbackWarningFor1p6(parseError));
}

TEST_F(EffectAssetImportTest, UnreadableFilesFailBeforeAnyReader) {
    test::ScratchFolder folder;
    struct Row {
        std::string name;
        std::filesystem::path path;
    };
    const Row rows[] = {
        {"missing file", folder / "missing.emfx"},
        {"folder", folder.path()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> warnings;
        std::string message = test::errorMessageOf([&] { loadEffectAsset(row.path, warnings); });
        // A match at position 0 means the message starts with this text. The system's reason after
        // the closing quote is left to FailedOpensNameTheRealCause.
        EXPECT_EQ(message.rfind("Failed to read file \"" + row.path.string() + "\"", 0), 0u) << message;
        EXPECT_TRUE(warnings.empty());
    }
}

// Opening a file that can not be read says what the system said; a file that is no JSON says
// it is no effect file, and the nesting limit speaks only for text that is JSON. The tests run
// as root, whom file permissions do not stop: the read failure of a regular file comes from
// /proc/self/mem (a regular file whose read at offset 0 fails), and the permission case runs
// as an unprivileged user.
TEST_F(EffectAssetImportTest, FailedOpensNameTheRealCause) {
    test::ScratchFolder folder;
    std::ofstream(folder / "plain.txt") << "text";
    // 4 MiB of noise. The fixed seed makes the bytes the same in each run, so a failure can be
    // repeated.
    std::string randomBytes(4u << 20, '\0');
    std::mt19937 generator(61);
    for (char& byte : randomBytes) {
        byte = static_cast<char>(generator() & 0xff);
    }
    std::ofstream(folder / "random.emfx", std::ios::binary) << randomBytes;
    // One object and 70 arrays nest 71 levels, yet the expected message says 65: counting stops at
    // the first level past the limit. The temporary stream closes at the end of the statement, so
    // the file is complete before it is read.
    std::ofstream(folder / "deep.emfx") << "{\"version\": " + std::string(70, '[') + std::string(70, ']') + "}";
    // Nobody opens the writing end, so a plain blocking open for reading would hang here. The
    // expected "not a regular file" therefore needs the file type to be checked first.
    ASSERT_EQ(::mkfifo((folder / "pipe.emfx").c_str(), 0600), 0);
    struct Row {
        std::string name;
        std::filesystem::path path;
        std::string cause;
    };
    const Row rows[] = {
        {"missing file", folder / "missing.emfx", "No such file or directory"},
        {"5,000-character path", folder / std::string(5000, 'a'), "File name too long"},
        {"path through a file", folder / "plain.txt" / "effect.emfx", "Not a directory"},
        {"folder", folder.path(), "not a regular file"},
        {"named pipe", folder / "pipe.emfx", "not a regular file"},
        {"regular file whose read fails", "/proc/self/mem", "Input/output error"},
        {"random bytes", folder / "random.emfx", "Not an effect file: the text is not JSON ([json.exception.parse_error"},
        {"JSON nested too deep", folder / "deep.emfx", "nests 65 levels deep"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> warnings;
        std::string message = test::errorMessageOf([&] { loadEffectAsset(row.path, warnings); });
        EXPECT_NE(message.find(row.cause), std::string::npos) << message;
        // Works in both directions: the deep file must mention the levels, and the other rows must
        // not, even the random bytes, which contain many brackets.
        const bool aboutDepth = row.cause.find("levels deep") != std::string::npos;
        EXPECT_EQ(message.find("levels deep") != std::string::npos, aboutDepth) << message;
    }

    // The file loses all its permissions while the folder gets 0755, so that another user can pass
    // through the folder and is stopped by the file itself.
    const std::filesystem::path locked = folder / "locked.emfx";
    std::ofstream(locked) << "{}";
    ::chmod(locked.c_str(), 0);
    ::chmod(folder.path().c_str(), 0755);
    // The comparison is returned as a bool and judged by the outer EXPECT_TRUE, so a failure here
    // does not print the message that was received.
    EXPECT_TRUE(emberlume::test::passesWithoutPrivileges([&] {
        std::vector<std::string> warnings;
        return test::errorMessageOf([&] { loadEffectAsset(locked, warnings); }) ==
               "Failed to read file \"" + locked.string() + "\": Permission denied";
    }));
}

}
}
