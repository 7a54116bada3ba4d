#!/usr/bin/env bash
# Measures the editor's start-up to the first presented frame and its idle frame in the
# release build, on an X server of its own with Mesa's software renderer (as the tests use).
#     benchmarks/editor-startup.sh [further Google Benchmark options]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build/release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEMBERLUME_TESTS=OFF -DEMBERLUME_BENCHMARKS=ON > /dev/null
cmake --build "$build_dir" --target emberlume_benchmarks lumeditor_program
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    "$build_dir/benchmarks/emberlume_benchmarks" --benchmark_filter='editor' "$@"
