#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/asset/AssetText.h"
#include "engine/asset/EffectAsset.h"
#include "engine/asset/MaterialAsset.h"
#include "engine/common/DeserializationException.h"
#include "tests/support/AssetRoundTripCheck.h"
#include "tests/support/TestDataFiles.h"

// Effect and material text written to hurt the reader: nesting deep enough to exhaust the
// stack of anything that recurses per level, members of unexpected kinds and sizes, and the
// inputs that fuzzing found.
namespace emberlume {
namespace {

class HostileAssetTextTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::prepareAssetReaders(); }
};

// An effect whose group node's position property holds a compute graph with these nodes.
std::string effectWithPositionGraph(const std::string& nodes) {
    return R"({"version": 9, "effect": {"scene": [{"id": 0, "node_type": "group", "position": {"compute_graph": {"nodes": [)" +
           nodes + "]}}}]}}";
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string refusalOf(const std::string& text) {
    try {
        deserializeEffectAsset(text);
    } catch (const DeserializationException& error) {
        return error.what();
    }
    return "no error";
}

TEST_F(HostileAssetTextTest, DeepNestingIsRefusedWhereverItStands) {
    // About 200 KB of brackets where the reader expects a small value: before the limit these
    // crashed the reader by stack overflow when it copied or printed the member.
    const std::string deep = nested(100000);
    struct Row {
        const char* name;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"document", deep},
        {"compute node id", effectWithPositionGraph("[" + deep + R"(, {"type": "compute_node_output"}])")},
        {"link slot", effectWithPositionGraph(R"([0, {"type": "compute_node_output", "inputs": [{"id": 0, "node": null, "slot": )" +
                                              deep + "}]}]")},
        {"output target index",
         R"({"version": 9, "effect": {"scene": [{"id": 0, "node_type": "group", "position": {"compute_target": {"index": )" +
             deep + "}}}]}}"},
        {"output target type",
         R"({"version": 9, "effect": {"scene": [{"id": 0, "node_type": "group", "position": {"compute_target": {"type": )" +
             deep + "}}}]}}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string message = refusalOf(row.text);
        EXPECT_NE(message.find("nests 65 levels deep"), std::string::npos) << message;
        EXPECT_NE(message.find("limit of 64"), std::string::npos) << message;
        std::istringstream stream(row.text);
        EXPECT_THROW(deserializeEffectAsset(stream), DeserializationException);
        EXPECT_THROW(deserializeMaterialAsset(row.text), DeserializationException);
    }
}

TEST_F(HostileAssetTextTest, NestingUpToTheLimitReadsAndBracketsInStringsDoNotCount) {
    // The document object is the first level; an unknown top-level key is kept out of the way.
    const std::string atLimit = R"({"version": 9, "unknown": )" + nested(maxAssetTextDepth - 1) + "}";
    EXPECT_NO_THROW(deserializeEffectAsset(atLimit));
    const std::string overLimit = R"({"version": 9, "unknown": )" + nested(maxAssetTextDepth) + "}";
    EXPECT_THROW(deserializeEffectAsset(overLimit), DeserializationException);

    const std::string brackets(5000, '[');
    const std::string name = brackets + "\\\"" + brackets;
    auto asset = deserializeEffectAsset(R"({"version": 9, "effect": {"scene": [{"id": 0, "node_type": "group", "name": ")" +
                                        name + "\"}]}}");
    EXPECT_EQ(asset.effect().sceneGraph().at(0).name(), brackets + "\"" + brackets);
}

TEST_F(HostileAssetTextTest, MessagesNameTheKindOfAWrongMemberInsteadOfPrintingIt) {
    const std::string huge(100000, 'x');
    struct Row {
        const char* name;
        std::string text;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"string node id", effectWithPositionGraph(R"([")" + huge + R"(", {"type": "compute_node_output"}])"),
         "Compute node id a string is out of range"},
        {"object node id", effectWithPositionGraph(R"([{"a": ")" + huge + R"("}, {"type": "compute_node_output"}])"),
         "Compute node id an object is out of range"},
        {"array node id", effectWithPositionGraph(R"([[")" + huge + R"("], {"type": "compute_node_output"}])"),
         "Compute node id an array is out of range"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string message = refusalOf(row.text);
        EXPECT_NE(message.find(row.expected), std::string::npos) << message.substr(0, 200);
        EXPECT_LT(message.size(), 200u);
    }
}

// Every input that made a fuzz target fail (fuzz/README in the project README) is kept under
// tests/data/fuzz and must now be refused or read, saved and reopened unchanged.
TEST_F(HostileAssetTextTest, InputsThatFuzzingFoundAreRefusedOrRoundTrip) {
    struct Row {
        const char* folder;
        test::AssetTextOutcome (*check)(const char*, std::size_t);
    };
    const Row rows[] = {{"fuzz/effect", test::checkEffectText}, {"fuzz/material", test::checkMaterialText}};
    std::size_t replayed = 0;
    for (const auto& row : rows) {
        if (!std::filesystem::exists(test::testDataPath(row.folder))) {
            continue;
        }
        for (const auto& file : test::testDataFiles(row.folder, "")) {
            ++replayed;
            SCOPED_TRACE(file);
            const std::string text = test::readTestDataFile(file);
            EXPECT_NO_THROW(row.check(text.data(), text.size()));
        }
    }
    EXPECT_GE(replayed, 1u);
}

}
}
