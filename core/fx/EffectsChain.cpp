/*
 * Implements the chain: prepare sizes every comb line for the longest delay it must hold and
 * clears the filter states, and process turns the parameters, tempo and rate into one CallSettings
 * per call. Each sample then goes through chorus, delay and reverb in that order, then mid/side
 * width, master gain and the limiter. Delay and reverb keep running while their tail counters are
 * above zero. Each run resets its counter to a hold of one (delay) or two (reverb) seconds of
 * samples while its taps or its send are audible, and otherwise counts it down by one.
 */
#include "core/fx/EffectsChain.h"

#include "core/dsp/FastTanh.h"
#include "core/params/ParameterBlock.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kx
{

namespace
{
constexpr float twoPi = 6.28318530717958647692f;

/** Delay time in quarter notes by dl_tid: 1/16, 1/8, 1/8., 1/4, 1/4., 1/8T, 1/4T. */
constexpr double delayTimeQuarters[] = { 0.25, 0.5, 0.75, 1.0, 1.5, 0.3333333, 0.6666667 };

/** Reverb line lengths in milliseconds at the scale z = 1 (size 1/3); the size scales them all. */
constexpr float reverbLineMs[EffectsChain::numReverbLines] = { 31.3f, 37.9f, 41.1f, 47.3f, 53.7f, 59.1f, 67.3f, 73.9f };

/** Below this a send counts as off. */
constexpr float sendThreshold = 0.001f;

/** Tap and wet sums below this count as silence for the tail counters. */
constexpr float silenceThreshold = 0.00001f;

void prepareLine (CombLine& line, double seconds, double sampleRate)
{
    // Four samples beyond the longest delay the line must hold; for example 4.2 s at 48 kHz asks
    // for 4 + 201600 samples.
    line.prepare (4 + (int) (seconds * sampleRate));
}
} // namespace

// Derived once per process call, with times already in samples, so the per-sample runs only read
// them.
struct EffectsChain::CallSettings
{
    float chorusSend, delaySend, reverbSend;

    float chorusIncrement, chorusBase, chorusDepth;

    float delayTime, delayFeedback;
    bool pingPong;
    int delayHold;

    float preDelay;
    float reverbDelay[numReverbLines];
    float reverbFeedback, dampCoef;
    int reverbHold;

    float width, masterGain;
};

void EffectsChain::prepare (double newSampleRate, int /*maxBlock*/)
{
    sampleRate = (float) newSampleRate;
    const auto sr = (double) sampleRate;

    for (auto& line : chorusLines)
        prepareLine (line, 0.05, sr);
    for (auto& line : delayLines)
        prepareLine (line, 4.2, sr);
    for (auto& line : reverbLines)
        prepareLine (line, 0.2, sr);
    prepareLine (preDelayLine, 0.1, sr);

    for (int c = 0; c < 2; ++c)
    {
        delayTone[c].ic1eq = delayTone[c].ic2eq = 0.0f;
        delayHighPass[c].ic1eq = delayHighPass[c].ic2eq = 0.0f;

        // Stale colour and damping states would be written into the fresh lines as a small burst.
        delayColour[c] = {};
        // Sets the coefficients again after the brace reset has cleared them along with the
        // states.
        setOnePoleTriple (delayColour[c], sampleRate);
    }
    std::fill (std::begin (reverbDamp), std::end (reverbDamp), 0.0f);

    limiter.prepare (sampleRate);
    chorusPhase = 0.0f;
    // process writes nothing until this is set.
    prepared = true;
}

float EffectsChain::process (const ParameterBlock& block,
                             const Sends& sends,
                             double bpm,
                             const float* inLeft,
                             const float* inRight,
                             juce::AudioBuffer<float>& out,
                             int startSample,
                             int numSamples) noexcept
{
    if (! prepared || numSamples <= 0)
        return 0.0f;

    const juce::ScopedNoDenormals noDenormals;
    const auto sr = sampleRate;

    CallSettings s;
    s.chorusSend = sends.chorus;
    s.delaySend = sends.delay;
    s.reverbSend = sends.reverb;

    // Phase advances in cycles per sample at 2 * ch_hast Hz; for example ch_hast 0.5 at 48 kHz
    // gives 1 / 48000 per sample.
    s.chorusIncrement = 2.0f * block.ch_hast / sr;
    s.chorusBase = 0.012f * sr;
    s.chorusDepth = 0.006f * sr * block.ch_djup;

    // Outside the processor's tempo range the time would leave the memory (NaN counts as slow).
    const auto tempo = bpm >= 30.0 ? std::min (bpm, 300.0) : 30.0;
    // For example a quarter note (index 3) at 120 bpm and 48 kHz gives 1 * 60 / 120 * 48000 =
    // 24000 samples.
    s.delayTime = (float) (delayTimeQuarters[juce::jlimit (0, 6, block.dl_tid)] * 60.0 / tempo * (double) sr);
    s.delayFeedback = std::min (block.dl_aterk, maxDelayFeedback);
    s.pingPong = block.dl_pingpong;
    // One second of samples; the reverb below holds two.
    s.delayHold = (int) sr;

    // Runs from 600 Hz at dl_ton 0 to 15 kHz at dl_ton 1.
    const auto toneHz = 600.0f * std::pow (25.0f, block.dl_ton);
    for (int c = 0; c < 2; ++c)
    {
        setSvfCoefficients (delayTone[c], toneHz, 0.7f, sr);
        setSvfCoefficients (delayHighPass[c], 120.0f, 0.7f, sr);
    }

    s.preDelay = 0.012f * sr;
    const auto z = 1.5f * block.rv_storlek + 0.5f;
    // Each time is capped at mask - 4 so the read stays inside the line even when the size exceeds
    // what prepare planned for.
    for (int k = 0; k < numReverbLines; ++k)
        s.reverbDelay[k] = std::min (sr * reverbLineMs[k] * 0.001f * z, (float) (reverbLines[k].mask - 4));
    // Feedback runs from 0.55 at size 0 to 0.97 at size 1.
    s.reverbFeedback = 0.42f * block.rv_storlek + 0.55f;
    // The smoothing coefficient is 0.9 at damp 0 and 0.1 at damp 1; a smaller coefficient follows
    // the signal more slowly and so removes more highs.
    s.dampCoef = 1.0f - (0.8f * block.rv_damp + 0.1f);
    s.reverbHold = 2 * (int) sr;

    s.width = block.bredd;
    s.masterGain = block.masterGain;

    const auto numChannels = out.getNumChannels();
    // Missing channels give null pointers; the sections still run, so their states advance as if
    // the output were written.
    auto* outLeft = numChannels > 0 ? out.getWritePointer (0, startSample) : nullptr;
    auto* outRight = numChannels > 1 ? out.getWritePointer (1, startSample) : nullptr;

    const auto chorusOn = s.chorusSend > sendThreshold;
    auto callPeak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // A NaN or infinity would stay in the feedback lines for good.
        auto left = finiteOrZero (inLeft[i]);
        auto right = finiteOrZero (inRight[i]);

        if (chorusOn)
            runChorus (s, left, right);

        // A positive tail keeps the delay running after its send has dropped below the threshold,
        // so the repeats fade out instead of stopping.
        if (s.delaySend > sendThreshold || delayTail > 0)
            runDelay (s, left, right);

        if (s.reverbSend > sendThreshold || reverbTail > 0)
            runReverb (s, left, right);

        // At width 0 both sides carry the mid; at width 1 the pair passes unchanged.
        const auto mid = (left + right) * 0.5f;
        const auto side = (left - right) * 0.5f * s.width;
        left = (mid + side) * s.masterGain;
        right = (mid - side) * s.masterGain;

        float limitedLeft, limitedRight;
        limiter.process (left, right, limitedLeft, limitedRight);

        if (outLeft != nullptr)
        {
            outLeft[i] = limitedLeft;
            callPeak = std::max (callPeak, std::abs (limitedLeft));
        }
        if (outRight != nullptr)
        {
            outRight[i] = limitedRight;
            callPeak = std::max (callPeak, std::abs (limitedRight));
        }
    }

    return callPeak;
}

void EffectsChain::runChorus (const CallSettings& s, float& left, float& right) noexcept
{
    chorusPhase += s.chorusIncrement;
    // One subtraction is enough because the increment stays below one cycle per sample.
    if (chorusPhase >= 1.0f)
        chorusPhase -= 1.0f;
    const auto a = twoPi * chorusPhase;

    chorusLines[0].write (left);
    chorusLines[1].write (right);
    // Sine on the left and cosine on the right sweep the two taps a quarter cycle apart around the
    // 12 ms base.
    const auto tapLeft = chorusLines[0].readDelayed (std::sin (a) * s.chorusDepth + s.chorusBase);
    const auto tapRight = chorusLines[1].readDelayed (std::cos (a) * s.chorusDepth + s.chorusBase);

    // At send 1 each side becomes 0.75 times dry plus tap; at send 0 it is left dry.
    left += (0.75f * (tapLeft + left) - left) * s.chorusSend;
    right += (0.75f * (tapRight + right) - right) * s.chorusSend;
}

float EffectsChain::colourFeedback (int channel, float tap) noexcept
{
    auto y = svfLowPass (delayTone[channel], tap);
    y = svfHighPass (delayHighPass[channel], y);

    // Lift above 3 kHz into the saturator and a matching cut after it, so that the repeats
    // darken as they saturate; then a touch of 15 kHz low-pass.
    auto& c = delayColour[channel];
    c.state0 += (y - c.state0) * c.coefficient0;
    y = (y + (y - c.state0) * 0.5f * 0.3f) * 1.75f;
    y = fastTanh (y) / 1.36f;
    c.state1 += (y - c.state1) * c.coefficient1;
    y = y - (y - c.state1) * 0.33f * 0.3f;
    c.state2 += (y - c.state2) * c.coefficient2;
    return y + (c.state2 - y) * 0.15f;
}

void EffectsChain::runDelay (const CallSettings& s, float& left, float& right) noexcept
{
    // Reading before writing makes each tap delayTime samples older than the sample written on
    // this call.
    const auto tapLeft = delayLines[0].readDelayed (s.delayTime);
    const auto tapRight = delayLines[1].readDelayed (s.delayTime);
    const auto feedbackLeft = colourFeedback (0, tapLeft);
    const auto feedbackRight = colourFeedback (1, tapRight);

    if (s.pingPong)
    {
        // The input enters on the left only and every repeat crosses to the other side.
        delayLines[0].write ((left + right) * 0.5f * s.delaySend + feedbackRight * s.delayFeedback);
        delayLines[1].write (feedbackLeft * s.delayFeedback);
    }
    else
    {
        delayLines[0].write (feedbackLeft * s.delayFeedback + left * s.delaySend);
        delayLines[1].write (feedbackRight * s.delayFeedback + right * s.delaySend);
    }

    // The wet level is set at the line's input, so the taps join at full level.
    left += tapLeft;
    right += tapRight;

    const auto audible = std::abs (tapLeft) + std::abs (tapRight) > silenceThreshold || s.delaySend > sendThreshold;
    // Once the taps fall silent with the send off, the counter falls by one per sample, and at 0
    // process stops calling this.
    delayTail = audible ? s.delayHold : delayTail - 1;
}

void EffectsChain::runReverb (const CallSettings& s, float& left, float& right) noexcept
{
    // The reverb is fed in mono, scaled by its send.
    preDelayLine.write ((left + right) * 0.5f * s.reverbSend);
    const auto x = preDelayLine.readDelayed (s.preDelay);

    float c[numReverbLines];
    for (int k = 0; k < numReverbLines; ++k)
        c[k] = reverbLines[k].readDelayed (s.reverbDelay[k]);

    // Householder coupling: each line feeds back c_k - 2/8 of the sum.
    const auto m = (c[0] + c[1] + c[2] + c[3] + c[4] + c[5] + c[6] + c[7]) * 0.25f;

    for (int k = 0; k < numReverbLines; ++k)
    {
        reverbDamp[k] += ((c[k] - m) - reverbDamp[k]) * s.dampCoef;
        // Alternating signs feed the mono input into even and odd lines with opposite polarity.
        const auto inputSign = (k & 1) == 0 ? -0.5f : 0.5f;
        reverbLines[k].write (reverbDamp[k] * s.reverbFeedback + inputSign * x);
    }

    // Even lines make up the left output and odd lines the right.
    const auto wetLeft = (c[0] + c[2] + c[4] + c[6]) * 0.35f;
    const auto wetRight = (c[1] + c[3] + c[5] + c[7]) * 0.35f;
    left += wetLeft;
    right += wetRight;

    const auto audible = std::abs (wetLeft) + std::abs (wetRight) > silenceThreshold || s.reverbSend > sendThreshold;
    reverbTail = audible ? s.reverbHold : reverbTail - 1;
}

} // namespace kx
