#include <benchmark/benchmark.h>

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

}
