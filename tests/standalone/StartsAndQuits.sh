#!/usr/bin/env bash
# The standalone program starts, stays up with its window, and quits cleanly when asked to
# (JUCE's standalone shell quits on SIGINT as on a close request). Needs a display (Xvfb in CI).
# A second argument names settings the program finds at start:
#   nested, instruction      both settings files it reads at start (the framework shell's and the
#                            editor's) hold 100,000 nested elements, or a processing instruction
#                            followed by text;
#   setup_instruction, value_instruction, value_nested, value_name_beyond_ascii
#                            the shell's file holds a value the shell parses again: an audio set-up
#                            or a foreign value with a processing instruction followed by text, a
#                            foreign value nesting 87,000 elements, or one whose tag holds a letter
#                            beyond ASCII (read as an attribute's name only in some locales: run it
#                            under several).
# Each must start as without them, quit leaving a good shell settings file, and keep the refused one
# beside it, byte for byte.
#   foreign_values           a good shell file with values the program does not know, plain and
#                            XML, which it must keep.
#   unmovable                a hostile shell file that cannot be moved aside: the program must not
#                            start, and must leave the file as it was.
set -u
program=$1
case=${2:-}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

shell_settings=$home/.config/VELKOR-DEMO.settings
kept=$shell_settings.refused
editor_settings=$home/Zentrobalk/GRANDOVERKET.settings
value() { printf '<PROPERTIES><VALUE name="%s" val="%s"/></PROPERTIES>' "$1" "$2"; }
# Written as the shell writes them, so that each line must come back.
foreign='  <VALUE name="velkorForeign">
    <FOREIGN kept="yes"/>
  </VALUE>
  <VALUE name="velkorPlain" val="Tom &amp; Jerry &lt;3"/>'
text=
hostile=yes
case $case in
    "") hostile= ;;
    nested) text="<PROPERTIES>$(printf '<a>%.0s' $(seq 100000))</PROPERTIES>" ;;
    instruction) text='<PROPERTIES> <?x?>text</PROPERTIES>' ;;
    setup_instruction) text=$(value audioSetup '&lt;DEVICESETUP&gt; &lt;?x?&gt;t&lt;/DEVICESETUP&gt;') ;;
    value_instruction | unmovable) text=$(value probe '&lt;A&gt; &lt;?x?&gt;t&lt;/A&gt;') ;;
    value_nested) text=$(value probe "$(printf '<a>%.0s' $(seq 87000))") ;;
    value_name_beyond_ascii) text=$(value probe "&lt;A $(printf '\xc3\xa4')x=&quot;1&quot;&gt; &lt;?x?&gt;t&lt;/A&gt;") ;;
    foreign_values)
        hostile=
        text="<?xml version=\"1.0\" encoding=\"UTF-8\"?>

<PROPERTIES>
  <VALUE name=\"windowX\" val=\"409\"/>
  <VALUE name=\"audioSetup\">
    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Out &amp; more\" audioInputDeviceName=\"\"
                 audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"256\"/>
  </VALUE>
$foreign
</PROPERTIES>
" ;;
    *) echo "unknown settings text: $case"; exit 2 ;;
esac
if [ -n "$text" ]; then
    mkdir -p "$(dirname "$shell_settings")"
    printf '%s' "$text" > "$shell_settings"
fi
case $case in
    nested | instruction)
        mkdir -p "$(dirname "$editor_settings")"
        printf '%s' "$text" > "$editor_settings" ;;
    unmovable) mkdir -p "$kept/full" ;;
esac

fail() { echo "$*"; exit 1; }
# Kills the program when it is still running, and fails with the message.
fail_if_running() {
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        fail "$1"
    fi
}
holds_text() { cmp -s <(printf '%s' "$text") "$1"; }

HOME=$home "$program" &
pid=$!
sleep 4
if [ "$case" = unmovable ]; then
    fail_if_running "the program started on settings it could not move aside"
    wait "$pid"
    status=$?
    if [ "$status" -eq 0 ] || ! holds_text "$shell_settings"; then
        fail "the program exited with status $status and did not leave the settings file as it was"
    fi
    echo "refused to start with status $status"
    exit 0
fi
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    fail "the program exited early with status $?"
fi

kill -INT "$pid"
for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
fail_if_running "the program did not quit within 10 s"
wait "$pid"
status=$?
echo "quit with status $status"
if [ -n "$text" ] && ! grep -q '<VALUE name="windowX"' "$shell_settings"; then
    fail "the shell did not write its settings file anew as it quit"
fi
if [ -n "$hostile" ] && ! holds_text "$kept"; then
    fail "the refused settings file was not kept beside the new one"
fi
if [ "$case" = foreign_values ]; then
    [ -e "$kept" ] && fail "a good settings file was refused"
    while IFS= read -r line; do
        grep -qF "$line" "$shell_settings" || fail "the shell lost a value it does not know: $line"
    done <<< "$(printf '%s\n' "$foreign" | sed 's/^ *//')"
fi
exit "$status"
