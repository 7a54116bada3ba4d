#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/assets/EffectAssetImport.h"
#include "editor/assets/EffectFileIo.h"
#include "engine/common/Compression.h"
#include "tests/support/EditorProgram.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace lumeditor {
namespace {

using namespace std::chrono_literals;
using test::EditorProgram;

// A sprite large enough that saving the effect takes a while: its pixels are noise, which
// zlib can not shrink, so the file holds about 12 MB of base64 text.
constexpr std::uint32_t spriteSide = 1536;

// When the editor is killed, counted from the moment Ctrl+S goes down.
enum class Moment {
    afterDelay,             // a fixed time after the key
    temporaryFileCreated,   // as soon as the save's new file appears beside the target
    temporaryFileHalf,      // once half of the new file is written
    temporaryFileWritten,   // once all of its bytes are there, before it replaces the target
    saved,                  // after the title says the save is done
};

struct KillCase {
    const char* name;
    Moment moment;
    std::chrono::milliseconds delay{0};
};

// Names the case in test listings instead of its bytes, which hold an address.
void PrintTo(const KillCase& row, std::ostream* stream) { *stream << row.name; }

const KillCase killCases[] = {
    {"AtOnce", Moment::afterDelay, 0ms},
    {"After300Milliseconds", Moment::afterDelay, 300ms},
    {"After1Second", Moment::afterDelay, 1000ms},
    {"After3Seconds", Moment::afterDelay, 3000ms},
    {"WhenTheNewFileAppears", Moment::temporaryFileCreated},
    {"WhenTheNewFileIsHalfWritten", Moment::temporaryFileHalf},
    {"WhenTheNewFileIsWritten", Moment::temporaryFileWritten},
    {"AfterTheSave", Moment::saved},
};

// The size of the hidden file that a save of `target` writes beside it, or -1 while there is none.
std::intmax_t temporaryFileSize(const std::filesystem::path& target) {
    const std::string prefix = "." + target.filename().string() + ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0) {
            const auto size = std::filesystem::file_size(entry.path(), error);
            return error ? 0 : static_cast<std::intmax_t>(size);
        }
    }
    return -1;
}

class EditorKilledWhileSavingTest : public ::testing::TestWithParam<KillCase> {
protected:
    static void SetUpTestSuite() { test::loadEffectCatalogues(); }

    EditorKilledWhileSavingTest() {
        test::copyEditorInto(folder.path());
        folder.write("big.emfx", old);
    }

    // The effect before the save, made once for every case.
    static std::string bigEffect() {
        auto document = nlohmann::ordered_json::parse(platform::readTextFile(
            std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / "valid" / "particles_resources_3d.emfx",
            platform::maxReadFileSize));
        std::vector<unsigned char> noise(static_cast<std::size_t>(spriteSide) * spriteSide * 4);
        std::mt19937 random(7);
        for (auto& byte : noise) {
            byte = static_cast<unsigned char>(random());
        }
        // The sprite of the first particle type: used, so a save keeps it.
        auto& sprite = document["effect"]["resources"]["images"]["spark_texture"];
        sprite["width"] = spriteSide;
        sprite["height"] = spriteSide;
        sprite["channels"] = 4;
        sprite["compression"] = "zlib";
        sprite["data"] = emberlume::compressBase64(noise.data(), noise.size(), emberlume::CompressionMethod::zlib);
        return document.dump(4);
    }

    emberlume::test::ScratchFolder folder{"editor-killed-saving"};
    // Made on first use only: listing the tests should not pay for it.
    static const std::string& oldEffect() {
        static const std::string text = bigEffect();
        return text;
    }

    const std::string& old = oldEffect();
};

TEST_P(EditorKilledWhileSavingTest, TheFileOnDiskIsAlwaysTheOldOrTheNewWholeFile) {
    const KillCase& row = GetParam();
    SCOPED_TRACE(row.name);
    const std::filesystem::path target = folder / "big.emfx";
    EditorProgram editor(folder.path());
    editor.start({target.string()});
    ASSERT_TRUE(editor.waitForWindow()) << editor.output();
    ASSERT_TRUE(editor.waitForTitle("Emberlume - big.emfx", test::slowStart))
        << editor.title() << "\n" << editor.log();
    // The edit that the save writes: the preview's background is switched on.
    ASSERT_TRUE(editor.keyUntilTitle("shift+b", "Emberlume - big.emfx *")) << editor.title();

    // The kill comes from a thread of its own while this one holds and lets go of Ctrl+S.
    std::atomic<bool> pressed{false};
    std::atomic<bool> killed{false};
    std::intmax_t seenTemporarySize = -1;
    const auto halfSize = static_cast<std::intmax_t>(old.size() / 2);
    // The new file differs from the old one only in the layout of its small parts: the sprite's
    // text, nearly all of it, is the same.
    const auto nearlyWhole = static_cast<std::intmax_t>(old.size() / 100 * 99);
    std::thread killer([&] {
        while (!pressed) {
            std::this_thread::sleep_for(1ms);
        }
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + 90s;
        int polls = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            bool now = false;
            if (row.moment == Moment::afterDelay) {
                now = std::chrono::steady_clock::now() - start >= row.delay;
            } else if (row.moment == Moment::saved || ++polls % 50 == 0) {
                // A moment of the write missed between two looks ends with the save.
                now = editor.title() == "Emberlume - big.emfx";
            }
            if (!now && row.moment != Moment::afterDelay && row.moment != Moment::saved) {
                seenTemporarySize = temporaryFileSize(target);
                now = (row.moment == Moment::temporaryFileCreated && seenTemporarySize >= 0) ||
                      (row.moment == Moment::temporaryFileHalf && seenTemporarySize >= halfSize) ||
                      (row.moment == Moment::temporaryFileWritten &&
                       seenTemporarySize >= nearlyWhole);
            }
            if (now) {
                break;
            }
            std::this_thread::sleep_for(row.moment == Moment::saved ? 50ms : 1ms);
        }
        editor.killNow();
        killed = true;
    });
    editor.pointAt(640, 360);
    const bool keyDown = emberlume::test::runProcess({"xdotool", "keydown", "ctrl+s"}).exitCode == 0;
    pressed = true;
    // Held long enough for a slow frame to see it, unless the kill comes first.
    for (int wait = 0; wait < 100 && !killed; ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    emberlume::test::runProcess({"xdotool", "keyup", "s"});
    emberlume::test::runProcess({"xdotool", "keyup", "ctrl"});
    killer.join();
    ASSERT_TRUE(keyDown);
    EXPECT_EQ(editor.waitForExit(), -1) << "the editor was not killed";
    std::cout << "[          ] " << row.name << ": the save's new file was "
              << (seenTemporarySize < 0 ? std::string("not seen") : std::to_string(seenTemporarySize) + " bytes")
              << " when the editor was killed\n";

    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
    const std::string now = platform::readTextFile(target, assets::maxEffectFileSize);
    if (now == old) {
        EXPECT_NE(row.moment, Moment::saved) << "the save was reported done, but the old file is still there";
    } else {
        // Anything else must be the whole new file: read by the editor's own reader as a file of
        // the current layout, with the edit and the whole sprite.
        std::vector<std::string> warnings;
        emberlume::EffectAsset asset;
        ASSERT_NO_THROW(asset = assets::loadEffectAsset(target, warnings))
            << "neither the old nor a whole new file: " << now.size() << " bytes";
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        EXPECT_TRUE(asset.previewSettings().backgroundEnabled);
        const auto& images = asset.effect().resources().images();
        auto sprite = images.find("spark_texture");
        ASSERT_NE(sprite, images.end());
        EXPECT_EQ(sprite->second.width(), spriteSide);
    }
    // A new file left half-written by the kill is hidden beside the target, never in its place.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (name.find(".emfx") != std::string::npos) {
            EXPECT_TRUE(name == "big.emfx" || name.rfind(".big.emfx.", 0) == 0) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KillMoments, EditorKilledWhileSavingTest, ::testing::ValuesIn(killCases),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}
}
