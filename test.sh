#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=build/test
# Unoptimised with line tables: the sanitizers check the same at any optimisation level, and
# the suite compiles about four times faster than at -O2. A unity build compiles the files of
# a library or test program sixteen at a time, so the headers they share, and the templates they
# instantiate alike, are compiled once per sixteen files instead of once per file.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 \
    -DEMBERLUME_SANITIZE=ON -DEMBERLUME_TESTS=ON -DEMBERLUME_SHARED_LIBRARIES=ON
build_start=$SECONDS
cmake --build "$build_dir"
echo "CI phase: the test build took $((SECONDS - build_start)) s"

# The sanitizer runtime's interception of __tls_get_addr takes a thread-local block that lands
# at the start of a page plus 16 bytes for an old glibc's, reads a bogus range from the heap
# chunk's header, and the leak checker's tracer crashes scanning it at exit ("Tracer caught
# signal 11"). The OpenGL driver's blocks land there now and then. Without the interception the
# blocks are still scanned, through the thread's block table on the heap
# (tests/runner/ExitLeakCheckTest.cpp).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Mesa and the X libraries keep process-wide caches that LeakSanitizer reports at exit; they
# are suppressed by library, and leak detection stays on for the project's own code.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
# Rendering tests run on a real OpenGL 3.3 core context: Mesa's software rasteriser on an X
# server of their own, so the pixels are the same on every machine and no display is needed.
# Without -noreset the server resets whenever its last client leaves, and a test that opens
# the next window at that moment is turned away.
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
# Shaders from Mesa's cache on disk carry no compiler messages, and tests read those messages.
export MESA_SHADER_CACHE_DISABLE=true
# The window-input and end-to-end cases start X servers of their own, two at a time
# (tests/displays.json), beside the other tests.
run_tests() {
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
        ctest --test-dir "$build_dir" --output-on-failure --resource-spec-file "$PWD/tests/displays.json" "$@"
}

# Should the leak checker's tracer crash at the exit of a test program that passed all the same
# ("Tracer caught signal 11", before it checks anything), and every failure of a round is that
# crash, those tests run again, up to three more rounds; any other failure stands, and every test
# that passes has had its leak check.
log="$build_dir/test-run.log"
status=0
tests_start=$SECONDS
run_tests -j "$(nproc)" "$@" 2>&1 | tee "$log" || status=$?
rerun=0
while [ "$status" -ne 0 ] && [ "$rerun" -lt 3 ]; do
    failed=$(sed -n '/The following tests FAILED:/,$p' "$log" | grep -c ' - ' || true)
    crashed=$(grep -c 'Tracer caught signal' "$log" || true)
    if [ "$failed" -eq 0 ] || [ "$failed" -ne "$crashed" ]; then
        break
    fi
    rerun=$((rerun + 1))
    echo "Every failure was the leak checker's tracer crashing at exit: running those tests again ($rerun of 3)."
    status=0
    run_tests --rerun-failed 2>&1 | tee "$log" || status=$?
done
echo "CI phase: the tests took $((SECONDS - tests_start)) s"
exit "$status"
