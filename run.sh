#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

build_dir=build/release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DEMBERLUME_TESTS=OFF -DEMBERLUME_BENCHMARKS=ON
cmake --build "$build_dir"

editor="$build_dir/editor/lumeditor"
if [ -x "$editor" ]; then
    exec "$editor" "$@"
fi
echo "The engine library and benchmarks are built in $build_dir; the editor is not built yet."
