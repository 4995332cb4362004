#pragma once

#include "core/dsp/CombLine.h"
#include "core/dsp/OnePoleTriple.h"
#include "core/dsp/Svf.h"
#include "core/fx/PeakLimiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

struct ParameterBlock;

namespace kx
{

/** The output chain after the voice mix, at the host rate: chorus, tempo-synced delay with a
    coloured feedback path, an eight-line feedback-delay-network reverb, stereo width, master
    level and the look-ahead limiter.

    Quantities that depend only on the parameters, the tempo and the rate are worked out once per
    call; the samples then run through the sections one by one. A section whose send is off and
    whose tail counter has run out is skipped: its memories and states wait untouched until it
    runs again.

    Threads: prepare on the set-up thread before rendering starts (it allocates); process on the
    audio thread only. */
class EffectsChain
{
public:
    /** Effect sends of one call, each 0..1: the mix parameters plus the global modulation. */
    struct Sends
    {
        float chorus = 0.0f;
        float delay = 0.0f;
        float reverb = 0.0f;
    };

    /** Allocates every memory for the rate and clears all lines and states. maxBlock is not
        needed: the chain keeps no per-block buffer. */
    void prepare (double sampleRate, int maxBlock);

    /** Runs numSamples of the voice mix (inLeft, inRight) through the chain and writes, not adds,
        output samples startSample.. of channel 0 and, when the buffer has one, channel 1. bpm is
        the call's tempo (30..300). Returns the largest absolute value written. Before the first
        prepare nothing is written and 0 is returned. */
    float process (const ParameterBlock& block,
                   const Sends& sends,
                   double bpm,
                   const float* inLeft,
                   const float* inRight,
                   juce::AudioBuffer<float>& out,
                   int startSample,
                   int numSamples) noexcept;

    /** Samples the delay and the reverb keep running once their send is off. */
    int getDelayTail() const noexcept { return delayTail; }
    int getReverbTail() const noexcept { return reverbTail; }

    const PeakLimiter& getLimiter() const noexcept { return limiter; }

    /** Feedback is held below the point where the colour chain's loop gain (at most about 1.31,
        open tone, near 4 kHz) reaches 1, so repeats always decay and the tail can end. */
    static constexpr float maxDelayFeedback = 0.75f;

    static constexpr int numReverbLines = 8;

private:
    struct CallSettings;

    void runChorus (const CallSettings&, float& left, float& right) noexcept;
    void runDelay (const CallSettings&, float& left, float& right) noexcept;
    void runReverb (const CallSettings&, float& left, float& right) noexcept;
    float colourFeedback (int channel, float tap) noexcept;

    float sampleRate = 48000.0f;
    bool prepared = false;

    CombLine chorusLines[2];
    CombLine delayLines[2];
    CombLine reverbLines[numReverbLines];
    CombLine preDelayLine;
    float chorusPhase = 0.0f;
    float reverbDamp[numReverbLines] = {};
    Svf delayTone[2];
    Svf delayHighPass[2];
    OnePoleTriple delayColour[2];
    int delayTail = 0;
    int reverbTail = 0;
    PeakLimiter limiter;
};

} // namespace kx
