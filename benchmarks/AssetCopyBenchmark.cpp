// Copies of the effect asset: the undo history keeps one per edit and saving, exporting and
// the preview each take one. Reports the time of a copy and the heap bytes one copy holds.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/asset/EffectAsset.h"
#include "engine/computegraph/ComputeGraph.h"

namespace {

emberlume::EffectAsset readAsset(const std::string& relativePath) {
    emberlume::ComputeGraph::nodeFactory.registerBuiltInNodes();
    std::ifstream stream(std::filesystem::path(EMBERLUME_TEST_DATA_DIR) / relativePath, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return emberlume::deserializeEffectAsset(text.str());
}

// Five particle types with their materials, and resources.
const char* const fullerEffect = "valid/particles_resources_3d.emfx";
// One node of every kind.
const char* const allNodesEffect = "valid/scene_all_nodes.emfx";

void assetCopy(benchmark::State& state, const char* effectFile) {
    const emberlume::EffectAsset asset = readAsset(effectFile);
    std::size_t before = mallinfo2().uordblks;
    auto held = std::make_unique<emberlume::EffectAsset>(asset);
    state.counters["bytes_per_copy"] = static_cast<double>(mallinfo2().uordblks - before);
    for (auto _ : state) {
        emberlume::EffectAsset copy = asset;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK_CAPTURE(assetCopy, particles_resources_3d, fullerEffect);
BENCHMARK_CAPTURE(assetCopy, scene_all_nodes, allNodesEffect);

// The save path: the copy above against writing the text, in the same run.
void assetSerialize(benchmark::State& state) {
    const emberlume::EffectAsset asset = readAsset(fullerEffect);
    for (auto _ : state) {
        std::string text = emberlume::serializeEffectAsset(asset, 4);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(assetSerialize);

}
