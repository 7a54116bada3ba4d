#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs one of them.
#   fuzz/run.sh effect|material [seconds] [extra libFuzzer options...]
# The corpus starts from the hand-written files under tests/data and grows in
# build/fuzz/corpus/<reader>; failing inputs land in build/fuzz/artifacts/<reader>/. Copy each
# into tests/data/fuzz/<reader>/ so that the normal suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

reader=${1:?"usage: fuzz/run.sh effect|material [seconds] [libFuzzer options...]"}
seconds=${2:-600}
shift $(($# < 2 ? $# : 2))
case "$reader" in
    effect) extension=emfx ;;
    material) extension=emmt ;;
    *) echo "Unknown reader '$reader': expected effect or material" >&2; exit 2 ;;
esac

build_dir=$root/build/fuzz
if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S fuzz -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
fi
cmake --build "$build_dir" --target "fuzz_${reader}reader" -j "${FUZZ_BUILD_JOBS:-4}"

corpus=$build_dir/corpus/$reader
artifacts=$build_dir/artifacts/$reader
mkdir -p "$corpus" "$artifacts"
# Seeds: every hand-written file of this kind, valid or broken, and what the suite replays.
find tests/data -name "*.$extension" -exec cp -n {} "$corpus/" \;

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The readers must stay within a few hundred MB on inputs of this size; -rss_limit_mb and
# -malloc_limit_mb turn a blow-up into a finding. The worker's log (fuzz-0.log) is written to
# the current folder.
mkdir -p "$build_dir/logs/$reader"
cd "$build_dir/logs/$reader"
exec "$build_dir/fuzz_${reader}reader" "$corpus" -dict="$root/fuzz/asset_keys.dict" \
    -artifact_prefix="$artifacts/" -max_total_time="$seconds" -max_len=65536 \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=20 -jobs=1 -workers=1 "$@"
