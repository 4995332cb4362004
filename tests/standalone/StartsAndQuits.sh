#!/usr/bin/env bash
# The standalone program starts, stays up with its window, and quits cleanly when asked to
# (JUCE's standalone shell quits on SIGINT as on a close request). Needs a display (Xvfb in CI).
# With a second argument, "nested" or "instruction", both settings files it reads at start (the
# framework shell's and the editor's) first hold that hostile text: 100,000 nested elements, or a
# processing instruction followed by text. It must start as without them, and quit leaving a good
# shell settings file.
set -u
program=$1
hostile=${2:-}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

shell_settings=$home/.config/VELKOR-DEMO.settings
editor_settings=$home/Zentrobalk/GRANDOVERKET.settings
case $hostile in
    "") ;;
    nested) text="<PROPERTIES>$(printf '<a>%.0s' $(seq 100000))</PROPERTIES>" ;;
    instruction) text='<PROPERTIES> <?x?>text</PROPERTIES>' ;;
    *) echo "unknown settings text: $hostile"; exit 2 ;;
esac
if [ -n "$hostile" ]; then
    mkdir -p "$(dirname "$shell_settings")" "$(dirname "$editor_settings")"
    printf '%s' "$text" > "$shell_settings"
    printf '%s' "$text" > "$editor_settings"
fi

HOME=$home "$program" &
pid=$!
sleep 4
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "the program exited early with status $?"
    exit 1
fi

kill -INT "$pid"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    echo "the program did not quit within 10 s"
    exit 1
fi
wait "$pid"
status=$?
echo "quit with status $status"
if [ -n "$hostile" ] && ! grep -q '<VALUE name="windowX"' "$shell_settings"; then
    echo "the shell did not write its settings file anew as it quit"
    exit 1
fi
exit "$status"
