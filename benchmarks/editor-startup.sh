#!/usr/bin/env bash
# Measures the editor on its real window in the release build, on an X server of its own with
# Mesa's software renderer (as the tests use): by default the start-up to the first presented
# frame and the idle frame; the frame with the preview playing large effects with
#     benchmarks/editor-startup.sh --benchmark_filter=editorFrame
# Further options go to Google Benchmark (a later filter replaces the default one). The
# machine's load is printed before and after, as the figures depend on it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build/release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEMBERLUME_TESTS=OFF -DEMBERLUME_BENCHMARKS=ON > /dev/null
cmake --build "$build_dir" --target emberlume_benchmarks lumeditor_program
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
uptime
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    "$build_dir/benchmarks/emberlume_benchmarks" --benchmark_filter='editorStartup|editorIdleFrame' "$@"
uptime
