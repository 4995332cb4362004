#pragma once

#include "core/params/ParameterBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The synthesis engine. The processor drives it only through the operations below; every call
    of one audio block reads the same ParameterBlock. prepare runs on the message (or host set-up)
    thread and may allocate; everything else runs on the audio thread and allocates nothing. */
class SynthEngine
{
public:
    void prepare (double sampleRate, int maxBlock);

    /** Adds numSamples of output from startSample: left to channel 0, right to channel 1 when
        the buffer has one. */
    void render (const ParameterBlock& block, double bpm, double ppqAtStart, juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    void noteOn (const ParameterBlock& block, int note, float velocity) noexcept;
    void noteOff (const ParameterBlock& block, int note) noexcept;
    void setSustain (bool down) noexcept;
    void allNotesOff() noexcept;

    // Written by the processor's MIDI walk, audio thread.
    float pitchBend = 0.0f;
    float modWheel = 0.0f;
    float pressure = 0.0f;

    // Written: audio thread at the end of each render call; read: editor.
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<int> activeVoiceCount { 0 };
    std::atomic<float> sequencerValue { 0.0f };
    std::atomic<int> sequencerStep { 0 };

private:
    double sampleRate = 0.0;
    int maxBlockSize = 0;
};
