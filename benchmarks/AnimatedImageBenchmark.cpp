#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "editor/effectexport/apng.h"
#include "editor/effectexport/gif.h"

namespace {

namespace gif = lumeditor::effectexport::gif;
using Frame = std::vector<std::uint8_t>;

constexpr int sequenceLength = 8;

// Counts the bytes written and keeps none, so that file output plays no part.
class CountingBuffer : public std::streambuf {
public:
    std::size_t count = 0;

protected:
    int_type overflow(int_type c) override {
        ++count;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        return n;
    }
};

// A soft-edged disc crossing the frame, over a gradient (opaque) or over nothing (transparent),
// like a rendered effect: most pixels change a little between frames in opaque mode.
Frame makeFrame(int side, int index, bool opaque) {
    Frame pixels(static_cast<std::size_t>(side) * side * 4);
    double t = static_cast<double>(index) / sequenceLength;
    double centreX = side * (0.2 + 0.6 * t);
    double centreY = side * 0.5;
    double radius = side * 0.25;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * side + x) * 4];
            double coverage = std::clamp((radius - std::hypot(x - centreX, y - centreY)) / 4.0 + 0.5, 0.0, 1.0);
            double glow = 255.0 * coverage;
            p[0] = static_cast<std::uint8_t>(opaque ? (x * 255 / side) * (1 - coverage) + glow : glow);
            p[1] = static_cast<std::uint8_t>(glow * (0.5 + 0.5 * t));
            p[2] = static_cast<std::uint8_t>(opaque ? (y * 255 / side) * (1 - coverage) + 128 * coverage : 128);
            p[3] = static_cast<std::uint8_t>(opaque ? 255 : glow);
        }
    }
    return pixels;
}

std::vector<Frame> makeSequence(int side, bool opaque) {
    std::vector<Frame> frames;
    for (int i = 0; i < sequenceLength; ++i) {
        frames.push_back(makeFrame(side, i, opaque));
    }
    return frames;
}

// Milliseconds per frame of a GIF stream, the export's settings: bit depth 8, no dithering,
// bottom-up rows. Arguments: frame side, opaque (delta frames) or transparent mode.
void gifFrame(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const bool opaque = state.range(1) != 0;
    std::vector<Frame> frames = makeSequence(side, opaque);
    CountingBuffer buffer;
    std::ostream out(&buffer);
    gif::begin(out, side, side, 8);
    std::size_t index = 0;
    for (auto _ : state) {
        gif::write(out, frames[index % frames.size()].data(), side, side, 8, 8, !opaque, false, true);
        ++index;
    }
    gif::end(out);
    state.counters["bytes/frame"] = static_cast<double>(buffer.count) / static_cast<double>(index);
}
BENCHMARK(gifFrame)->ArgsProduct({{512, 1024}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void discard(void* context, void*, int size) {
    *static_cast<std::size_t*>(context) += static_cast<std::size_t>(size);
}

// Milliseconds per frame of an APNG stream through the call-back, as the exporter writes it.
void apngFrame(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    std::vector<Frame> frames = makeSequence(side, false);
    std::size_t bytes = 0;
    stbi_flip_vertically_on_write(1);
    lumeditor::effectexport::stbi_write_apng_begin_to_func(discard, &bytes, side, side, 4, 1 << 20);
    std::size_t index = 0;
    for (auto _ : state) {
        lumeditor::effectexport::stbi_write_apng_frame_to_func(discard, &bytes, side, side, 4, 83,
            frames[index % frames.size()].data(), side * 4);
        ++index;
    }
    state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(index);
}
BENCHMARK(apngFrame)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// What zero-filling the 2 MiB LZW child table would add, once per frame and once per reset.
void zeroFillLzwTable(benchmark::State& state) {
    std::vector<std::uint16_t> table(4096 * 256);
    for (auto _ : state) {
        std::memset(table.data(), 0, table.size() * sizeof(std::uint16_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(zeroFillLzwTable)->Unit(benchmark::kMicrosecond)->UseRealTime();

}
