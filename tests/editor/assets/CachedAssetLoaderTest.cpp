/*
 * Checks that a CachedAssetLoader reads a path once, keeps the result under that exact path and
 * hands out copies. The fixture writes two small effect files and wraps the real reader in a
 * function that counts calls, so a test can tell a cached answer from a fresh read. A stored entry
 * outlives changes to its file, whereas a failed read stores nothing and the next load tries
 * again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/assets/CachedAssetLoader.h"
#include "editor/assets/EffectAssetImport.h"
#include "engine/effect/GroupNode.h"
#include "tests/support/EffectFileTestSupport.h"

namespace lumeditor::assets {
namespace {

using emberlume::EffectAsset;

// Effect files in a scratch folder, read through the effect file reader while counting the
// reads of each path as given.
class CachedAssetLoaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::loadEffectCatalogues(); }

    void SetUp() override {
        test::writeFile(folder / "a.emfx", fileNamed("First"));
        test::writeFile(folder / "b.emfx", fileNamed("Second"));
    }

    // The new node gets an empty parent id, which makes it the root, so its name is enough to tell
    // one file from another.
    static std::string fileNamed(const std::string& name) {
        EffectAsset asset;
        asset.effect().sceneGraph().add<emberlume::GroupNode>(emberlume::id_t()).name(name);
        return emberlume::serializeEffectAsset(asset, 4);
    }

    static std::string rootName(const EffectAsset& asset) {
        return asset.effect().sceneGraph().atIndex(0).name();
    }

    // The count goes up before the read, so failed reads are counted too. The lambda holds the
    // fixture's pointer, so the loader must not outlive the fixture.
    CachedAssetLoader<EffectAsset> countingLoader() {
        return CachedAssetLoader<EffectAsset>([this](const std::filesystem::path& path) {
            ++reads[path.generic_string()];
            std::vector<std::string> warnings;
            return loadEffectAsset(path, warnings);
        });
    }

    test::ScratchFolder folder;
    std::map<std::string, int> reads;
};

TEST_F(CachedAssetLoaderTest, ReadsEachPathOnceAndHandsOutIndependentCopies) {
    auto loader = countingLoader();
    auto first = loader.load(folder / "a.emfx");
    // Changes the caller's copy before the next load; if the cache shared its object, the second
    // load would return this name.
    first.effect().sceneGraph().atIndex(0).name("Changed by the caller");
    auto second = loader.load(folder / "a.emfx");
    auto other = loader.load(folder / "b.emfx");
    EXPECT_EQ(rootName(second), "First");
    EXPECT_EQ(rootName(other), "Second");
    EXPECT_EQ(reads[(folder / "a.emfx").generic_string()], 1);
    EXPECT_EQ(reads[(folder / "b.emfx").generic_string()], 1);
    EXPECT_EQ(loader.size(), 2u);
}

TEST_F(CachedAssetLoaderTest, KeepsServingTheFirstVersionOfAChangedFile) {
    auto loader = countingLoader();
    loader.load(folder / "a.emfx");
    test::writeFile(folder / "a.emfx", fileNamed("Edited on disk"));
    EXPECT_EQ(rootName(loader.load(folder / "a.emfx")), "First");
    // Both loads used one path, so the map has a single key.
    EXPECT_EQ(reads.size(), 1u);
}

TEST_F(CachedAssetLoaderTest, FailedLoadCachesNothingAndIsTriedAgain) {
    auto loader = countingLoader();
    auto path = folder / "late.emfx";
    EXPECT_NE(test::errorMessageOf([&] { loader.load(path); }).find("Failed to read file"), std::string::npos);
    EXPECT_EQ(loader.size(), 0u);
    test::writeFile(path, fileNamed("Arrived"));
    EXPECT_EQ(rootName(loader.load(path)), "Arrived");
    // One read failed and one succeeded, which makes two; a remembered failure would have left the
    // count at 1.
    EXPECT_EQ(reads[path.generic_string()], 2);
}

TEST_F(CachedAssetLoaderTest, DifferentSpellingsOfOnePathAreSeparateEntries) {
    auto loader = countingLoader();
    std::vector<std::filesystem::path> spellings = {folder / "a.emfx", folder / "sub" / ".." / "a.emfx",
                                                    folder.path() / "." / "a.emfx"};
    // The system resolves "sub/.." only when sub exists, so the folder must be there before the
    // first load.
    std::filesystem::create_directory(folder / "sub");
    for (const auto& path : spellings) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(rootName(loader.load(path)), "First");
        EXPECT_EQ(reads[path.generic_string()], 1);
    }
    // Three spellings of one file give three entries, because paths are compared as written and
    // not normalized.
    EXPECT_EQ(loader.size(), spellings.size());
}

TEST(CachedAssetLoaderWithoutLoaderTest, RaisesBadFunctionCall) {
    // An empty function is accepted at construction; the exception comes when load calls it.
    CachedAssetLoader<int> loader{CachedAssetLoader<int>::Loader()};
    EXPECT_THROW(loader.load("anything"), std::bad_function_call);
}

}
}
