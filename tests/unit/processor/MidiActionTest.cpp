/*
 * Checks MidiAction::decode against a table of raw MIDI messages on assorted channels. Each row
 * gives the bytes, the expected kind and, where the kind carries them, a note, a value or a pedal
 * state. Rows that are too short, that have a status decode does not act on, that are system
 * messages, or that have a trailing 0xF7 must all decode to Kind::none. A null pointer must give
 * none even when a length is passed.
 */
#include "core/processor/MidiAction.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Kind = MidiAction::Kind;

// One table row. note, value and down default to zero or false, so rows for kinds that carry none
// of them can leave them out.
struct DecodeCase
{
    const char* what;
    std::vector<uint8_t> bytes;
    Kind kind;
    int note = 0;
    float value = 0.0f;
    bool down = false;
};

} // namespace

TEST (MidiActionTest, DecodesEachMessageOnAnyChannel)
{
    // Worked values from the rows: a note-on's value is velocity / 127. A pitch wheel's value is
    // (low + high * 128 - 8192) / 8192, so bytes 1, 64 give 8193 and 1/8192, and 127, 127 give
    // 8191/8192. Sustain counts as down from 64 upward, so 63 releases.
    const DecodeCase cases[] = {
        { "note on", { 0x90, 60, 100 }, Kind::noteOn, 60, 100.0f / 127.0f },
        { "note on, channel 16, full velocity", { 0x9F, 61, 127 }, Kind::noteOn, 61, 1.0f },
        { "note on, lowest note and velocity", { 0x95, 0, 1 }, Kind::noteOn, 0, 1.0f / 127.0f },
        { "note on, highest note", { 0x90, 127, 64 }, Kind::noteOn, 127, 64.0f / 127.0f },
        { "note on with velocity 0", { 0x93, 62, 0 }, Kind::noteOff, 62 },
        { "note off", { 0x80, 63, 64 }, Kind::noteOff, 63 },
        { "note off, channel 11, release velocity 0", { 0x8A, 64, 0 }, Kind::noteOff, 64 },
        { "pitch wheel 0", { 0xE0, 0, 0 }, Kind::pitchBend, 0, -1.0f },
        { "pitch wheel 8192", { 0xE7, 0, 64 }, Kind::pitchBend, 0, 0.0f },
        { "pitch wheel 16383", { 0xEF, 127, 127 }, Kind::pitchBend, 0, 8191.0f / 8192.0f },
        { "pitch wheel 8193: low byte counts", { 0xE0, 1, 64 }, Kind::pitchBend, 0, 1.0f / 8192.0f },
        { "mod wheel full", { 0xB0, 1, 127 }, Kind::modWheel, 0, 1.0f },
        { "mod wheel half", { 0xB4, 1, 64 }, Kind::modWheel, 0, 64.0f / 127.0f },
        { "sustain 63 releases", { 0xB0, 64, 63 }, Kind::sustain, 0, 0.0f, false },
        { "sustain 64 presses", { 0xB0, 64, 64 }, Kind::sustain, 0, 0.0f, true },
        { "sustain 127, channel 16", { 0xBF, 64, 127 }, Kind::sustain, 0, 0.0f, true },
        { "all sound off", { 0xB0, 120, 0 }, Kind::allNotesOff },
        { "all notes off", { 0xB9, 123, 0 }, Kind::allNotesOff },
        { "channel pressure", { 0xD0, 100 }, Kind::pressure, 0, 100.0f / 127.0f },
        { "polyphonic aftertouch", { 0xA3, 60, 50 }, Kind::pressure, 0, 50.0f / 127.0f },
        { "reset all controllers", { 0xB0, 121, 0 }, Kind::none },
        { "volume controller", { 0xB0, 7, 100 }, Kind::none },
        { "mod wheel LSB", { 0xB0, 33, 100 }, Kind::none },
        { "program change", { 0xC0, 5 }, Kind::none },
        { "clock", { 0xF8 }, Kind::none },
        { "song position", { 0xF2, 0, 8 }, Kind::none },
        { "SysEx", { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 }, Kind::none },
        { "SysEx that looks like a note on", { 0x90, 60, 100, 0xF7 }, Kind::none },
        { "truncated note on", { 0x90, 60 }, Kind::none },
        { "truncated note off", { 0x80, 60 }, Kind::none },
        { "status byte alone", { 0x90 }, Kind::none },
        { "truncated pitch wheel", { 0xE0, 0 }, Kind::none },
        { "truncated controller", { 0xB0, 64 }, Kind::none },
        { "truncated aftertouch", { 0xA0, 60 }, Kind::none },
        { "truncated channel pressure", { 0xD0 }, Kind::none },
        { "empty", {}, Kind::none },
    };

    for (const auto& c : cases)
    {
        const auto action = MidiAction::decode (c.bytes.data(), (int) c.bytes.size());
        EXPECT_EQ (action.kind, c.kind) << c.what;
        // Fields are compared only when the kind matched. A wrong kind is already reported, and
        // its fields would only add noise.
        if (action.kind != c.kind)
            continue;
        // Only kinds that carry a note or a value have them compared. For other kinds, 0 stands in
        // for the action's field, so the row's default matches whatever decode left there. down is
        // treated the same way and counts only for sustain.
        const bool hasNote = c.kind == Kind::noteOn || c.kind == Kind::noteOff;
        const bool hasValue = c.kind == Kind::noteOn || c.kind == Kind::pitchBend || c.kind == Kind::modWheel || c.kind == Kind::pressure;
        EXPECT_EQ (hasNote ? action.note : 0, c.note) << c.what;
        EXPECT_FLOAT_EQ (hasValue ? action.value : 0.0f, c.value) << c.what;
        EXPECT_EQ (c.kind == Kind::sustain && action.down, c.down) << c.what;
    }
}

TEST (MidiActionTest, NullDataIsIgnored)
{
    // A length of 3 with no data must still give none.
    EXPECT_EQ (MidiAction::decode (nullptr, 3).kind, Kind::none);
}
