#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the editor. Arguments
# are passed on: the first one names an effect file to open.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=build/release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEMBERLUME_TESTS=OFF -DEMBERLUME_BENCHMARKS=ON
cmake --build "$build_dir"

# The editor keeps its log, preferences and layout beside the executable, in the build folder.
exec "$build_dir/editor/lumeditor" "$@"
