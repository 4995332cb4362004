#!/usr/bin/env bash
# The standalone program starts, stays up with its window, and quits cleanly when asked to
# (JUCE's standalone shell quits on SIGINT as on a close request). Needs a display (Xvfb in CI).
set -u
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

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
exit "$status"
