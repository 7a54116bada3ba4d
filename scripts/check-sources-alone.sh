#!/usr/bin/env bash
# Checks that every source of the engine, the editor and the benchmarks compiles on its own with
# the release configuration's flags, as someone building one file or an IDE compiles it: the
# builds compile their files in batches, where one file's includes serve the next, and would
# hide a file that misses a header. Syntax only, each file alone; any error or warning fails.
# Run after scripts/build-release.sh, which installs what the project needs.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/release-options.sh
# Only configured: the compile commands that CMake exports for it are what the check runs.
build_dir=build/release-alone
cmake -S . -B "$build_dir" "${release_options[@]}" -DCMAKE_UNITY_BUILD=OFF >/dev/null
python3 scripts/check-sources-alone.py "$build_dir" .
