#include <benchmark/benchmark.h>

#include <cstdint>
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
// engine benchmark: one particle at a time through the one-point functions (argument 0) against
// blocks through the batched noise (argument 1), 2D and 3D. Items are particles.
std::vector<glm::dvec3> noiseOffsets() {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> coordinate(-4.0, 4.0);
    std::vector<glm::dvec3> offsets(4096);
    for (glm::dvec3& offset : offsets) {
        offset = glm::dvec3(coordinate(random), coordinate(random), coordinate(random));
    }
    return offsets;
}

void noiseDirections(benchmark::State& state, bool is3d) {
    using emberlume::CurlNoiseBatch;
    using emberlume::ForceModifier;
    const bool batched = state.range(0) == 1;
    const std::vector<glm::dvec3> offsets = noiseOffsets();
    std::vector<glm::dvec3> directions(offsets.size());
    const CurlNoiseBatch::Settings settings{1, 1.0, 0.5, 2.0, false, 0.0};
    const CurlNoiseBatch batch(settings, is3d);
    for (auto _ : state) {
        if (batched) {
            for (std::size_t first = 0; first < offsets.size(); first += CurlNoiseBatch::maxPoints) {
                batch.directions(std::span(offsets).subspan(first, CurlNoiseBatch::maxPoints),
                                 std::span(directions).subspan(first, CurlNoiseBatch::maxPoints));
            }
        } else {
            for (std::size_t i = 0; i < offsets.size(); ++i) {
                directions[i] = is3d ? ForceModifier::computeStaticCurlNoise3d(offsets[i], 1, 1.0, 0.5, 2.0)
                                     : ForceModifier::computeStaticCurlNoise2d(glm::dvec2(offsets[i]), 1, 1.0, 0.5,
                                                                               2.0);
            }
        }
        benchmark::DoNotOptimize(directions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(offsets.size()));
}

void noiseDirections2d(benchmark::State& state) { noiseDirections(state, false); }
void noiseDirections3d(benchmark::State& state) { noiseDirections(state, true); }
BENCHMARK(noiseDirections2d)->ArgName("batched")->Arg(0)->Arg(1);
BENCHMARK(noiseDirections3d)->ArgName("batched")->Arg(0)->Arg(1);

}
