#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "engine/engine/CurlNoiseBatch.h"
#include "engine/engine/ForceModifier.h"
#include "engine/engine/Noise.h"
#include "engine/engine/NoiseBatch.h"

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

// Plain simplex noise of 4096 points, items are points: one point at a time (way 0), in blocks
// on the widest vector instructions of the processor (way 1), on the two-lane ones of
// processors without AVX2 (way 2) and on the four-lane ones of AVX2 (way 3). Stops with an error
// if a block's result differs in a bit.
void simplexPoints(benchmark::State& state, bool is3d) {
    namespace noise = emberlume::noise;
    const std::int64_t way = state.range(0);
    const std::vector<glm::dvec3> points = noiseOffsets();
    std::vector<double> x(points.size()), y(points.size()), z(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        x[i] = points[i].x;
        y[i] = points[i].y;
        z[i] = points[i].z;
    }
    std::vector<double> values(points.size());
    std::vector<double> reference(points.size());
    const auto onePoint = [&](std::vector<double>& out) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            out[i] = is3d ? noise::simplex(x[i], y[i], z[i]) : noise::simplex(x[i], y[i]);
        }
    };
    const auto blocks = [&](std::vector<double>& out) {
        const auto width = way == 2   ? noise::BlockWidth::twoLanes
                           : way == 3 ? noise::BlockWidth::fourLanes
                                      : noise::BlockWidth::widest;
        if (is3d) {
            noise::simplexBatch(x, y, z, out, width);
        } else {
            noise::simplexBatch(x, y, out, width);
        }
    };
    onePoint(reference);
    blocks(values);
    if (std::memcmp(values.data(), reference.data(), values.size() * sizeof(double)) != 0) {
        state.SkipWithError("blocks of simplex noise differ from the one-point noise");
        return;
    }
    for (auto _ : state) {
        if (way == 0) {
            onePoint(values);
        } else {
            blocks(values);
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

void simplexPoints2d(benchmark::State& state) { simplexPoints(state, false); }
void simplexPoints3d(benchmark::State& state) { simplexPoints(state, true); }
BENCHMARK(simplexPoints2d)->ArgName("way")->DenseRange(0, 3);
BENCHMARK(simplexPoints3d)->ArgName("way")->DenseRange(0, 3);

}
