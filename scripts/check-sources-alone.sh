#!/usr/bin/env bash
# Checks that every source of the engine, the editor and the benchmarks compiles on its own with
# the release configuration's flags, as someone building one file or an IDE compiles it: the
# builds compile their files in batches, where one file's includes serve the next, and would
# hide a file that misses a header. Syntax only, each file alone: any error fails, and so does
# any warning that parsing gives (an unused parameter or variable, a signed and unsigned
# comparison, a function without a return statement). The warnings that need the optimiser
# (an unused function, a path that ends a function without returning, a value that may be
# used uninitialised, an array index out of bounds) do not come from a syntax-only compile:
# the release build gives them, and .ci/run fails on its log.
# Run after scripts/build-release.sh, which installs what the project needs.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/release-options.sh
# Only configured: the compile commands that CMake exports for it are what the check runs.
build_dir=build/release-alone
cmake -S . -B "$build_dir" "${release_options[@]}" -DCMAKE_UNITY_BUILD=OFF >/dev/null
python3 scripts/check-sources-alone.py "$build_dir" .
