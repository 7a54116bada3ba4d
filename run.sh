#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the editor. Arguments
# are passed on: the first one names an effect file to open.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/build-release.sh

# The editor keeps its log, preferences and layout beside the executable, in the build folder.
exec build/release/editor/lumeditor "$@"
