#pragma once

#include <cstdint>

/** One MIDI message decoded into what it does to the engine. Reading the raw bytes keeps the
    audio thread free of juce::MidiMessage, which may allocate. The channel is never looked at. */
struct MidiAction
{
    enum class Kind
    {
        none,
        noteOn,
        noteOff,
        pitchBend,
        modWheel,
        sustain,
        pressure,
        allNotesOff
    };

    Kind kind = Kind::none;
    int note = 0;
    float value = 0.0f; // velocity, bend, wheel or pressure
    bool down = false;  // sustain pedal

    static MidiAction decode (const uint8_t* data, int numBytes) noexcept
    {
        MidiAction action;
        // SysEx and anything longer than a channel message is ignored, as are truncated messages.
        if (data == nullptr || numBytes < 1 || numBytes > 3)
            return action;

        const int status = data[0] >> 4;
        const int d1 = numBytes > 1 ? (data[1] & 0x7f) : -1;
        const int d2 = numBytes > 2 ? (data[2] & 0x7f) : -1;

        switch (status)
        {
            case 0x9:
            case 0x8:
                if (d2 < 0)
                    return action;
                action.note = d1;
                if (status == 0x9 && d2 > 0)
                {
                    action.kind = Kind::noteOn;
                    action.value = (float) d2 * (1.0f / 127.0f);
                }
                else
                {
                    action.kind = Kind::noteOff;
                }
                return action;

            case 0xE:
                if (d2 < 0)
                    return action;
                action.kind = Kind::pitchBend;
                action.value = (float) (d1 + 128 * d2 - 8192) * (1.0f / 8192.0f);
                return action;

            case 0xB:
                if (d2 < 0)
                    return action;
                if (d1 == 1)
                {
                    action.kind = Kind::modWheel;
                    action.value = (float) d2 / 127.0f;
                }
                else if (d1 == 64)
                {
                    action.kind = Kind::sustain;
                    action.down = d2 >= 64;
                }
                else if (d1 == 120 || d1 == 123)
                {
                    action.kind = Kind::allNotesOff;
                }
                return action;

            case 0xD:
                if (d1 < 0)
                    return action;
                action.kind = Kind::pressure;
                action.value = (float) d1 / 127.0f;
                return action;

            case 0xA:
                if (d2 < 0)
                    return action;
                action.kind = Kind::pressure;
                action.value = (float) d2 / 127.0f;
                return action;

            default:
                return action;
        }
    }
};
