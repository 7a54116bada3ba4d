/*
 * Follows a batch of effect files from a queued request to the result map handed to the
 * controller's callback. The fixture posts the request, dispatches the controller and runs the
 * asynchronous queue until nothing is left in it, so the results are in `delivered` by the time a
 * test reads them. The tests then hold the map against the source files and against what was
 * written to the destination folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/assets/EffectAssetImport.h"
#include "editor/controller/ConversionController.h"
#include "editor/events/EventChannel.h"
#include "editor/events/EventQueueRegistry.h"
#include "tests/support/EffectFileTestSupport.h"
#include "tests/support/ControllerTestSupport.h"

namespace lumeditor::controller {
namespace {

using conversion::ConversionResult;
using conversion::ConversionResults;
using events::EventChannel;
using test::FreshBus;
using test::testData;
namespace fs = std::filesystem;

class ConversionControllerTest : public ::testing::Test, private FreshBus {
protected:
    static void SetUpTestSuite() { lumeditor::test::loadEffectCatalogues(); }
    // The event queues are reached through static calls and outlive the fixture, so an event left
    // by one test would otherwise reach the next one.
    ~ConversionControllerTest() override { events::EventQueueRegistry::resetAll(); }

    void convert(const std::vector<fs::path>& files, const fs::path& destination) {
        EventChannel::queue(ui::ConversionEvent{files, destination});
        controller.dispatch();
        // Running until the queue is empty, not just once, also covers work that takes several
        // runs.
        while (!queue.empty()) {
            queue.run();
        }
    }

    lumeditor::test::ScratchFolder folder;
    task::AsyncTaskQueue queue;
    std::vector<ConversionResults> delivered;
    // Declared last, so it is destroyed before the queue and the vector that its callback fills.
    ConversionController controller{queue, [this](const ConversionResults& results) { delivered.push_back(results); }};
};

TEST_F(ConversionControllerTest, AFolderOfOldFilesIsWrittenInTheCurrentLayout) {
    fs::path source = folder.path() / "old";
    fs::path destination = folder.path() / "new";
    fs::create_directories(source);
    fs::create_directories(destination);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(testData / "legacy")) {
        fs::copy_file(entry.path(), source / entry.path().filename());
        files.push_back(source / entry.path().filename());
    }
    fs::path damaged = source / "damaged.emfx";
    // Text that cannot be parsed must give `failed`, while the path below, which is not created at
    // all, must give `skipped`.
    std::ofstream(damaged) << "not an effect";
    fs::path missing = source / "missing.emfx";
    files.push_back(damaged);
    files.push_back(missing);

    convert(files, destination);
    ASSERT_EQ(delivered.size(), 1u);
    const auto& results = delivered.front();
    ASSERT_EQ(results.size(), files.size());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::optional<ConversionResult> expected = ConversionResult::converted;
        if (file == damaged) {
            expected = ConversionResult::failed;
        } else if (file == missing) {
            expected = ConversionResult::skipped;
        }
        // The map is keyed by the source path with forward slashes. A missing key makes at()
        // throw, and together with the size check above that rules out surplus entries.
        EXPECT_EQ(results.at(file.generic_string()), *expected);
        fs::path written = destination / file.filename();
        EXPECT_EQ(fs::exists(written), expected == ConversionResult::converted);
        if (expected == ConversionResult::converted) {
            // The current layout names its version, which the older ones lack.
            std::ifstream in(written);
            auto json = nlohmann::json::parse(in);
            EXPECT_EQ(json.at("version"), 9);
            std::vector<std::string> warnings;
            EXPECT_NO_THROW(assets::loadEffectAsset(written, warnings));
            EXPECT_TRUE(warnings.empty());
        }
    }
}

TEST_F(ConversionControllerTest, AnEmptyRequestGivesAnEmptyResultMap) {
    convert({}, folder.path());
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered.front().empty());
}

}
}
