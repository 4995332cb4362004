#pragma once

#include "core/processor/MidiAction.h"
#include "core/processor/Transport.h"
#include "core/params/ParameterBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Audio thread. Turns one audio block and its MIDI into engine calls: rendering is cut at every
    event (sample-accurate events) and at maxSubBlockSize, so no render call exceeds what the
    engine was prepared for. A block of numSamples 0 renders nothing but still applies its events,
    so that notes sent with a parameter flush are not lost. */
template <typename Engine>
void renderBlock (Engine& engine,
                  const ParameterBlock& block,
                  const Transport& transport,
                  const juce::MidiBuffer& midi,
                  juce::AudioBuffer<float>& buffer,
                  int numSamples,
                  int maxSubBlockSize) noexcept
{
    int rendered = 0;

    auto renderUpTo = [&] (int to) {
        while (rendered < to)
        {
            const int length = juce::jmin (maxSubBlockSize, to - rendered);
            engine.render (block, transport.bpm, transport.ppq + rendered * transport.ppqPerSample, buffer, rendered, length);
            rendered += length;
        }
    };

    for (const auto event : midi)
    {
        renderUpTo (juce::jlimit (0, numSamples, event.samplePosition));

        const auto action = MidiAction::decode (event.data, event.numBytes);
        switch (action.kind)
        {
            case MidiAction::Kind::noteOn: engine.noteOn (block, action.note, action.value); break;
            case MidiAction::Kind::noteOff: engine.noteOff (block, action.note); break;
            case MidiAction::Kind::pitchBend: engine.pitchBend = action.value; break;
            case MidiAction::Kind::modWheel: engine.modWheel = action.value; break;
            case MidiAction::Kind::sustain: engine.setSustain (action.down); break;
            case MidiAction::Kind::pressure: engine.pressure = action.value; break;
            case MidiAction::Kind::allNotesOff: engine.allNotesOff(); break;
            case MidiAction::Kind::none: break;
        }
    }

    renderUpTo (numSamples);
}
