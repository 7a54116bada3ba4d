#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs one of them.
#   fuzz/run.sh <reader> [seconds] [extra libFuzzer options...]
# Readers: effect and material (the current layouts), and the readers of outside files:
# ply, obj, fga, palette, effect1p6, effect1p7, materialfile, languages, preferences.
# The corpus starts from the hand-written files under tests/data and grows in
# build/fuzz/corpus/<reader>; failing inputs land in build/fuzz/artifacts/<reader>/. Copy each
# into tests/data/fuzz/<reader>/ so that the normal suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

usage="usage: fuzz/run.sh effect|material|ply|obj|fga|palette|effect1p6|effect1p7|materialfile|languages|preferences [seconds] [libFuzzer options...]"
reader=${1:?"$usage"}
seconds=${2:-600}
shift $(($# < 2 ? $# : 2))
# Seeds: the hand-written files of this kind, valid or broken, and what the suite replays.
case "$reader" in
    effect) target=fuzz_effectreader; seeds=(tests/data -name "*.emfx") ;;
    material) target=fuzz_materialreader; seeds=(tests/data -name "*.emmt") ;;
    ply | obj | fga) target=fuzz_$reader; seeds=(tests/data -name "*.$reader") ;;
    palette) target=fuzz_palette; seeds=(tests/data/assets/palettes data/palettes -type f) ;;
    effect1p6) target=fuzz_effect1p6; seeds=(tests/data -name "effect_1p6*.emfx") ;;
    effect1p7) target=fuzz_effect1p7; seeds=(tests/data -name "effect_1p7*.emfx") ;;
    materialfile) target=fuzz_materialfile; seeds=(tests/data data/materials -name "*.emmt") ;;
    languages) target=fuzz_languages; seeds=(resources -name "languages.csv") ;;
    preferences) target=fuzz_preferences; seeds=(tests/data/preferences -name "*.json") ;;
    *) echo "Unknown reader '$reader'. $usage" >&2; exit 2 ;;
esac
# The dictionary holds the keys of the JSON files; the other formats do without.
dictionary=()
case "$reader" in
    effect | material | effect1p6 | effect1p7 | materialfile | preferences) dictionary=(-dict="$root/fuzz/asset_keys.dict") ;;
esac

build_dir=$root/build/fuzz
if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S fuzz -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
fi
cmake --build "$build_dir" --target "$target" -j "${FUZZ_BUILD_JOBS:-4}"

corpus=$build_dir/corpus/$reader
artifacts=$build_dir/artifacts/$reader
mkdir -p "$corpus" "$artifacts"
find "${seeds[@]}" -exec cp -n {} "$corpus/" \;
if [ -d "tests/data/fuzz/$reader" ]; then
    cp -n "tests/data/fuzz/$reader"/* "$corpus/" 2>/dev/null || true
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The readers must stay within a few hundred MB on inputs of this size; -rss_limit_mb and
# -malloc_limit_mb turn a blow-up into a finding. The worker's log (fuzz-0.log) is written to
# the current folder.
mkdir -p "$build_dir/logs/$reader"
cd "$build_dir/logs/$reader"
exec "$build_dir/$target" "$corpus" "${dictionary[@]}" \
    -artifact_prefix="$artifacts/" -max_total_time="$seconds" -max_len=65536 \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=20 -jobs=1 -workers=1 "$@"
