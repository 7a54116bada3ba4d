#!/usr/bin/env bash
# Installs what is missing and builds the release configuration: the editor and the benchmarks,
# optimised. ./run.sh builds with this script and then starts the editor; .ci/run builds with it
# before the tests, so CI builds exactly what a user builds.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

# A unity build, as the test build is: the files of a library or program compile sixteen to a
# translation unit, so the headers they share are read and their templates compiled once per
# sixteen files; a fresh build takes about a third of the time of one that compiles each file
# alone.
# That each file still compiles alone is what CI checks (scripts/check-sources-alone.sh).
source scripts/release-options.sh
build_dir=build/release
cmake -S . -B "$build_dir" "${release_options[@]}" -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
cmake --build "$build_dir"
