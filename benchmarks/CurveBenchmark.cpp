/*
 * Measures two curve costs separately: sampling a filled four-component curve at advancing
 * positions, and recomputing a spline's cache while its points stay unchanged.
 */
#include <benchmark/benchmark.h>

#include "engine/common/Curve.h"

namespace {

void curveSampling(benchmark::State& state) {
    emberlume::Curve<glm::dvec4> curve;
    for (int i = 0; i < 8; ++i) {
        curve.addPoint(i / 7.0, glm::dvec4(i, i * 0.5, 1.0 - i / 7.0, 1.0));
    }
    double position = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.at(position));
        position += 0.001;
        // Wraps before the next sample, so positions stay within the points' span, 0/7 to 7/7.
        if (position > 1.0) {
            position = 0.0;
        }
    }
}
BENCHMARK(curveSampling);

void curveRebuild(benchmark::State& state) {
    emberlume::Curve<double> curve(emberlume::CurveInterpolation::spline);
    for (int i = 0; i < state.range(0); ++i) {
        // Positions stop short of 1: for 4 points they are 0, 0.25, 0.5 and 0.75, with values 0,
        // 1, 2, 0.
        curve.addPoint(static_cast<double>(i) / static_cast<double>(state.range(0)), i % 3);
    }
    for (auto _ : state) {
        curve.updateCache();
        benchmark::DoNotOptimize(curve.cache().data());
    }
}
BENCHMARK(curveRebuild)->Arg(4)->Arg(64);

}
