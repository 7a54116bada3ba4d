#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "engine/engine/CurlNoiseBatch.h"
#include "engine/engine/ForceModifier.h"
#include "engine/engine/Noise.h"

namespace {

// One curl-noise sample of a noise force field takes six fractal samples in 3D.
void simplexFBM3d(benchmark::State& state) {
    const auto octaves = static_cast<std::uint32_t>(state.range(0));
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(emberlume::noise::simplexFBM(octaves, 0.5, 0.5, 2.0, x, 1.3, -0.7));
        x += 0.013;
    }
}
BENCHMARK(simplexFBM3d)->Arg(1)->Arg(4);

void simplex4d(benchmark::State& state) {
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(emberlume::noise::simplex(x, 1.3, -0.7, 0.25));
        x += 0.013;
    }
}
BENCHMARK(simplex4d);

// A noise field's directions for 4096 particles spread over a few cells, one octave as in the
// engine benchmark: one particle at a time through the one-point functions (batched 0) against
// blocks through the batched noise (batched 1), 2D and 3D, static and animated (which adds time
// as a coordinate: 3D and 4D noise). Items are particles.
std::vector<glm::dvec3> noiseOffsets() {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> coordinate(-4.0, 4.0);
    std::vector<glm::dvec3> offsets(4096);
    for (glm::dvec3& offset : offsets) {
        offset = glm::dvec3(coordinate(random), coordinate(random), coordinate(random));
    }
    return offsets;
}

// Both ways for every offset; the benchmark stops with an error if they differ in any bit,
// so the release build's vector code is checked where it is measured.
void scalarDirections(const std::vector<glm::dvec3>& offsets, bool is3d, bool animated,
                      std::vector<glm::dvec3>& directions) {
    using emberlume::ForceModifier;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const glm::dvec2 planar(offsets[i]);
        if (animated) {
            directions[i] = is3d ? ForceModifier::computeAnimatedCurlNoise3d(offsets[i], 0.5, 1, 1.0, 0.5, 2.0)
                                 : ForceModifier::computeAnimatedCurlNoise2d(planar, 0.5, 1, 1.0, 0.5, 2.0);
        } else {
            directions[i] = is3d ? ForceModifier::computeStaticCurlNoise3d(offsets[i], 1, 1.0, 0.5, 2.0)
                                 : ForceModifier::computeStaticCurlNoise2d(planar, 1, 1.0, 0.5, 2.0);
        }
    }
}

void batchedDirections(const emberlume::CurlNoiseBatch& batch, const std::vector<glm::dvec3>& offsets,
                       std::vector<glm::dvec3>& directions) {
    constexpr std::size_t block = emberlume::CurlNoiseBatch::maxPoints;
    for (std::size_t first = 0; first < offsets.size(); first += block) {
        batch.directions(std::span(offsets).subspan(first, block), std::span(directions).subspan(first, block));
    }
}

bool sameBits(const std::vector<glm::dvec3>& a, const std::vector<glm::dvec3>& b) {
    return std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::dvec3)) == 0;
}

void noiseDirections(benchmark::State& state, bool is3d) {
    const bool batched = state.range(0) == 1;
    const bool animated = state.range(1) == 1;
    const std::vector<glm::dvec3> offsets = noiseOffsets();
    std::vector<glm::dvec3> directions(offsets.size());
    std::vector<glm::dvec3> reference(offsets.size());
    const emberlume::CurlNoiseBatch batch({1, 1.0, 0.5, 2.0, animated, 0.5}, is3d);
    scalarDirections(offsets, is3d, animated, reference);
    batchedDirections(batch, offsets, directions);
    if (!sameBits(directions, reference)) {
        state.SkipWithError("batched noise directions differ from the one-point ones");
        return;
    }
    for (auto _ : state) {
        if (batched) {
            batchedDirections(batch, offsets, directions);
        } else {
            scalarDirections(offsets, is3d, animated, directions);
        }
        benchmark::DoNotOptimize(directions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(offsets.size()));
}

void noiseDirections2d(benchmark::State& state) { noiseDirections(state, false); }
void noiseDirections3d(benchmark::State& state) { noiseDirections(state, true); }
BENCHMARK(noiseDirections2d)->ArgNames({"batched", "animated"})->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(noiseDirections3d)->ArgNames({"batched", "animated"})->ArgsProduct({{0, 1}, {0, 1}});

}
