#!/usr/bin/env bash
# Works the editor of the test build (sanitizers on) through its window for a long while, as a
# person would, and checks that it holds: random edits, undos, redos, saves, play and pause,
# restarts and triggers by keyboard shortcut through xdotool, on a copy of a mid-sized effect.
# Samples the editor's resident memory meanwhile and at the end reports the slope of a linear
# fit over the samples after the warm-up, and fails when the editor died, its log holds an
# "[error]" line, its output holds a sanitizer report, or the slope is above the limit.
#
#     scripts/soak.sh [minutes (default 30)]
#
# Not part of ./test.sh: run it by hand. It needs the test build's editor
# (cmake --build build/test --target lumeditor_program) and starts an X server of its own
# unless DISPLAY is set. Environment: SOAK_BUILD_DIR (default build/test), SOAK_EFFECT (the
# effect file to work on), SOAK_WARMUP_MINUTES (default: a fifth of the run, at most 5),
# SOAK_MAX_SLOPE_KIB_PER_MIN (default 1024), SOAK_SEED (the random actions' seed),
# SOAK_ACTIONS (a comma-separated subset of edit, undo, redo, save, play, restart, trigger and
# camera, to narrow a failure down; default all), SOAK_KEEP=1 keeps the work folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

minutes=${1:-30}
if ! [[ "$minutes" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
    echo "usage: $0 [minutes]" >&2
    exit 2
fi

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$0" "$@"
fi

build_dir=${SOAK_BUILD_DIR:-build/test}
effect=${SOAK_EFFECT:-data/effects/Fire/Sparks3D.emfx}
max_slope=${SOAK_MAX_SLOPE_KIB_PER_MIN:-1024}
seed=${SOAK_SEED:-$$}
actions=${SOAK_ACTIONS:-}
warmup=${SOAK_WARMUP_MINUTES:-$(python3 -c "print(min(5.0, $minutes / 5.0))")}
program="$build_dir/editor/lumeditor"
for tool in xdotool python3; do
    command -v "$tool" > /dev/null || { echo "soak: $tool is missing" >&2; exit 2; }
done
[ -x "$program" ] || { echo "soak: no editor at $program (build the target lumeditor_program)" >&2; exit 2; }
[ -f "$effect" ] || { echo "soak: no effect file $effect" >&2; exit 2; }

# The options of ./test.sh, so that a report ends the editor as it would end a test.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
export MESA_SHADER_CACHE_DISABLE=true

# The editor reads its languages and data folders from beside its executable and writes its
# log, preferences and layout there: a folder of its own.
work=$(mktemp -d "${TMPDIR:-/tmp}/emberlume-soak.XXXXXX")
cp "$program" "$work/lumeditor"
cp "$build_dir/editor/lumeditor-script-runner" "$work/"
cp "$build_dir/editor/languages.csv" "$work/"
cp -r data/. "$work/"
cp "$effect" "$work/soak.emfx"
samples="$work/rss.csv"
output="$work/output.txt"

pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
        kill -KILL "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    fi
    if [ "${SOAK_KEEP:-0}" = 1 ]; then
        echo "soak: work folder kept: $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# Mesa unloads its driver when the editor closes its display, before LeakSanitizer looks:
# the driver's own leaks then come from an unknown module, which the suppressions by library
# cannot name. Loaded up front, the driver stays until the end and its leaks are suppressed as
# the suppressions intend (the sanitizer's runtime has to come first).
preload=""
asan_runtime=$(ldd "$program" | awk '/libasan/ { print $3 }')
driver=$(ls /usr/lib/*/dri/swrast_dri.so /usr/lib/dri/swrast_dri.so 2> /dev/null | head -n 1 || true)
if [ -n "$asan_runtime" ] && [ -n "$driver" ]; then
    preload="$asan_runtime $driver"
fi
LD_PRELOAD="$preload" "$work/lumeditor" "$work/soak.emfx" > "$output" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 120); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^Emberlume' 2> /dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2> /dev/null || break
    sleep 1
done
if [ -z "$window" ]; then
    echo "soak: the editor's window did not appear" >&2
    cat "$output" >&2
    exit 1
fi
# The project opens in the first frames; the title names it once it is open.
for _ in $(seq 1 60); do
    xdotool getwindowname "$window" 2> /dev/null | grep -q "soak.emfx" && break
    sleep 1
done

RANDOM=$seed
# Keys go to the window under the pointer. A chord is held long enough for a slow frame of the
# sanitized build to see it, and its key goes up before its modifiers.
press() {
    local chord=$1
    xdotool mousemove --window "$window" 640 360
    xdotool keydown "$chord"
    sleep 0.4
    local keys
    IFS=+ read -r -a keys <<< "$chord"
    for ((i = ${#keys[@]} - 1; i >= 0; i--)); do
        xdotool keyup "${keys[i]}"
    done
    sleep 0.2
}
# T held with a digit fires the trigger of that number.
trigger() {
    xdotool mousemove --window "$window" 640 360
    xdotool keydown t
    sleep 0.2
    press "$1"
    xdotool keyup t
}

sample() {
    local rss
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2> /dev/null || true)
    [ -n "$rss" ] && echo "$(($(date +%s) - start)),$rss" >> "$samples"
}

declare -A counts=()
start=$(date +%s)
end=$(python3 -c "print(int($start + $minutes * 60))")
next_sample=$start
echo "seconds,rss_kib" > "$samples"
echo "soak: editor $pid, $minutes minutes, seed $seed, work folder $work"
while [ "$(date +%s)" -lt "$end" ]; do
    if ! kill -0 "$pid" 2> /dev/null; then
        echo "soak: the editor ended during the run" >&2
        break
    fi
    if [ "$(date +%s)" -ge "$next_sample" ]; then
        sample
        next_sample=$(($(date +%s) + 5))
    fi
    roll=$((RANDOM % 100))
    if [ $roll -lt 30 ]; then action=edit
    elif [ $roll -lt 55 ]; then action=undo
    elif [ $roll -lt 70 ]; then action=redo
    elif [ $roll -lt 80 ]; then action=save
    elif [ $roll -lt 87 ]; then action=play
    elif [ $roll -lt 91 ]; then action=restart
    elif [ $roll -lt 95 ]; then action=trigger
    else action=camera
    fi
    if [ -n "$actions" ] && [[ ",$actions," != *",$action,"* ]]; then
        continue
    fi
    case $action in
        # The preview's background and image effects, each an undoable change.
        edit) if [ $((RANDOM % 2)) -eq 0 ]; then press shift+b; else press shift+p; fi ;;
        undo) press ctrl+z ;;
        redo) press ctrl+y ;;
        save) press ctrl+s ;;
        play) press space ;;
        restart) press shift+space ;;
        trigger) trigger $((RANDOM % 10)) ;;
        camera) if [ $((RANDOM % 2)) -eq 0 ]; then press ctrl+r; else press ctrl+f; fi ;;
    esac
    counts[$action]=$((${counts[$action]:-0} + 1))
done
alive=0
kill -0 "$pid" 2> /dev/null && alive=1
[ $alive = 1 ] && sample

# A last save, then the editor is asked to quit and must end by itself.
exit_status=""
if [ $alive = 1 ]; then
    press ctrl+s
    sleep 2
    press ctrl+q
    for _ in $(seq 1 120); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 1
    done
    if kill -0 "$pid" 2> /dev/null; then
        echo "soak: the editor did not quit within two minutes" >&2
    else
        exit_status=0
        wait "$pid" || exit_status=$?
        pid=""
    fi
fi

echo "soak: actions:"
for action in "${!counts[@]}"; do
    echo "    $action ${counts[$action]}"
done

failed=0
[ $alive = 1 ] || failed=1
[ "$exit_status" = 0 ] || { echo "soak: the editor's exit status: ${exit_status:-none}" >&2; failed=1; }
if grep -n '\[error\]' "$work/emberlume.log" >&2; then
    echo "soak: the log holds errors" >&2
    failed=1
fi
if grep -nE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer' \
    "$output" >&2; then
    echo "soak: the output holds a sanitizer report" >&2
    failed=1
fi
python3 - "$samples" "$warmup" "$max_slope" <<'EOF' || failed=1
import csv
import sys

path, warmup_minutes, limit = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
rows = [(float(r["seconds"]), float(r["rss_kib"])) for r in csv.DictReader(open(path))]
after = [(t / 60.0, kib) for t, kib in rows if t >= warmup_minutes * 60.0]
if len(after) < 3:
    print(f"soak: only {len(after)} samples after the warm-up of {warmup_minutes:g} minutes")
    sys.exit(1)
n = len(after)
mean_t = sum(t for t, _ in after) / n
mean_m = sum(m for _, m in after) / n
var_t = sum((t - mean_t) ** 2 for t, _ in after)
slope = sum((t - mean_t) * (m - mean_m) for t, m in after) / var_t
print(f"soak: {len(rows)} samples, resident memory {rows[0][1] / 1024:.0f} MiB at the start, "
      f"{after[0][1] / 1024:.0f} MiB after the warm-up of {warmup_minutes:g} minutes, "
      f"{rows[-1][1] / 1024:.0f} MiB at the end (highest {max(m for _, m in rows) / 1024:.0f} MiB)")
print(f"soak: slope after the warm-up {slope:.1f} KiB per minute ({slope * 60 / 1024:.1f} MiB per hour), "
      f"limit {limit:g} KiB per minute")
sys.exit(0 if slope <= limit else 1)
EOF
if [ $failed = 0 ]; then
    echo "soak: passed"
else
    echo "soak: FAILED" >&2
    tail -n 20 "$output" >&2
fi
exit $failed
