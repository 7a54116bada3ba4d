/*
 * Times building the segment grid and querying it with short lines, for 16 and 1024 segments. Both
 * benchmarks take their segments from polyline(), and fixed seeds repeat the same input on each
 * run.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/engine/LineQueryGrid.h"

namespace {

// A random walk from the origin: each segment starts where the last one ended, moving at most 1
// along each axis.
std::vector<emberlume::LineQueryGrid::Segment> polyline(std::size_t count) {
    std::mt19937 engine(1);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    std::vector<emberlume::LineQueryGrid::Segment> segments;
    glm::dvec2 point(0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const glm::dvec2 next = point + glm::dvec2(step(engine), step(engine));
        segments.emplace_back(point, next);
        point = next;
    }
    return segments;
}

// The collision modifier rebuilds the grid every step with factor 3 and margin 0.25.
void lineQueryGridBuild(benchmark::State& state) {
    const auto segments = polyline(static_cast<std::size_t>(state.range(0)));
    emberlume::LineQueryGrid grid;
    for (auto _ : state) {
        grid.build(segments, 3, 0.25);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(lineQueryGridBuild)->Arg(16)->Arg(1024);

// One query per particle and step: the particle's path of one step.
void lineQueryGridQueryLine(benchmark::State& state) {
    const auto segments = polyline(static_cast<std::size_t>(state.range(0)));
    emberlume::LineQueryGrid grid;
    grid.build(segments, 3, 0.25);
    std::mt19937 engine(2);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    for (auto _ : state) {
        const glm::dvec2 a(coordinate(engine), coordinate(engine));
        // A start of (2, 1) gives the path to (2.05, 0.97). Drawing the two coordinates is part of
        // the measured time.
        benchmark::DoNotOptimize(grid.queryLine(a, a + glm::dvec2(0.05, -0.03), glm::dvec2(0.1)));
    }
}
BENCHMARK(lineQueryGridQueryLine)->Arg(16)->Arg(1024);

}
