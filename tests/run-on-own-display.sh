#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, 1280x1024, 24 bits) and ends the server after
# it. The window-input and end-to-end tests drive their windows with xdotool, which walks every
# window on the server: on a server of their own nothing another test opens or closes can come
# between, so they run beside the other tests instead of alone.
set -uo pipefail

display_file=$(mktemp)
trap 'rm -f "$display_file"' EXIT
# Xvfb picks a free display number itself and writes it once it accepts connections, so two
# of these started at the same moment never reach for the same one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
server=$!
for _ in $(seq 1 200); do
    if [ -s "$display_file" ] || ! kill -0 "$server" 2>/dev/null; then
        break
    fi
    sleep 0.05
done
number=$(tr -dc '0-9' <"$display_file")
if [ -z "$number" ]; then
    echo "run-on-own-display: the X server did not start" >&2
    kill "$server" 2>/dev/null
    exit 1
fi

DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
