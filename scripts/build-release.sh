#!/usr/bin/env bash
# Installs what is missing and builds the release configuration: the editor and the benchmarks,
# each source compiled on its own and optimised. ./run.sh builds with this script and then starts
# the editor; .ci/run builds with it before the tests, so CI builds exactly what a user builds.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build_dir=build/release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEMBERLUME_TESTS=OFF -DEMBERLUME_BENCHMARKS=ON
cmake --build "$build_dir"
