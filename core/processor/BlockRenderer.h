#pragma once

#include "core/processor/MidiAction.h"
#include "core/processor/Transport.h"
#include "core/params/ParameterBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The sequencer, the global LFOs and the effect sends advance once per render call, so calls
    are also cut at every multiple of this many samples from the block's first sample: no
    sequencer step (at least 1,102 samples) is skipped, and a large host block makes the same
    calls as the same samples delivered in blocks of this size. */
constexpr int kBlockRateGrid = 512;

/** Audio thread. Turns one audio block and its MIDI into engine calls: rendering is cut at every
    event (sample-accurate events), at maxSubBlockSize after the previous cut, so no render call
    exceeds what the engine was prepared for, and on the block-rate grid. A block of numSamples 0
    renders nothing but still applies its events, so that notes sent with a parameter flush are
    not lost. */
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
            const int gridEnd = (rendered / kBlockRateGrid + 1) * kBlockRateGrid;
            const int length = juce::jmin (rendered + maxSubBlockSize, to, gridEnd) - rendered;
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
