#pragma once

#include "core/engine/SynthEngine.h"
#include "core/engine/VoicePath.h"
#include "tests/unit/engine/ZeroCrossingFrequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace enginetest
{


constexpr double kSampleRate = 48000.0;
constexpr int kMaxBlock = 512;

/** A fixture whose tests share one wavetable bank: engines created one after the other join it
    instead of each building its own. The bank is released when the suite ends, as the bank's own
    tests expect. */
class SharedBankTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { bank() = kx::getSharedTableBank(); }
    static void TearDownTestSuite() { bank().reset(); }

private:
    static std::shared_ptr<kx::TableBank>& bank()
    {
        static std::shared_ptr<kx::TableBank> held;
        return held;
    }
};

/** A fixture run once per voice path (portable, SSE2, AVX2): it forces the path for the test,
    and a path this CPU lacks is reported as skipped. Its tests share one wavetable bank. */
class VoicePathTest : public SharedBankTest, public ::testing::WithParamInterface<kx::VoicePath>
{
protected:
    void SetUp() override
    {
        if (! kx::forceVoicePath (GetParam()))
            GTEST_SKIP() << "this CPU lacks the path";
    }

    void TearDown() override { kx::resetVoicePath(); }
};

inline std::string voicePathName (const ::testing::TestParamInfo<kx::VoicePath>& info)
{
    const char* names[] = { "portable", "sse2", "avx2" };
    return names[(int) info.param];
}

#define KX_EVERY_VOICE_PATH ::testing::Values (kx::VoicePath::portable, kx::VoicePath::sse2, kx::VoicePath::avx2), enginetest::voicePathName

/** A patch that sounds as a plain periodic wave: chamber A on the "SINUSVIK" table at frame 0
    (two zero crossings per cycle), one copy, chamber B silent, filters, drive and effects off,
    full velocity sensitivity off, instant attack and full sustain. */
inline ParameterBlock plainPatch()
{
    ParameterBlock block;
    block.chambers[0].tab = 3;
    block.chambers[0].niva = 1.0f;
    block.chambers[1].niva = 0.0f;
    block.filters[0].typ = 0;
    block.filters[1].typ = 0;
    block.driv_typ = 0;
    block.anslag = 0.0f;
    block.envelopes[0] = { 0.0005f, 0.3f, 1.0f, 0.005f, false };
    block.steg_glid = 0.0f;
    return block;
}

/** A voice started from silence on `note`, its filters prepared for 96 kHz, as the engine would
    hand it to the renderer. */
inline kx::Voice startedVoice (int note, float velocity)
{
    kx::Voice voice;
    for (auto* envelope : { &voice.ampEnv, &voice.env2, &voice.env3 })
        envelope->stage = kx::Envelope::attack;
    for (auto& filter : voice.filters)
        filter.prepare (96000.0f);
    voice.note = note;
    voice.pitch = voice.targetPitch = (float) note;
    voice.velocity = velocity;
    return voice;
}

/** The folding drive written the plain way: at most four folds, stopping once inside -1..1. */
inline float plainFold (float x, float d)
{
    auto y = (1.0f + 6.0f * d) * x;
    for (int i = 0; i < 4; ++i)
    {
        if (y > 1.0f)
            y = 2.0f - y;
        else if (y < -1.0f)
            y = -2.0f - y;
        else
            break;
    }
    return 0.8f * y;
}

/** Renders numSamples through the engine in sub-blocks of at most kMaxBlock, as the processor
    would between two MIDI events, and returns the left (or right) channel. The song position
    stands at ppq, as with a host whose transport is stopped. */
inline std::vector<float> renderChannel (SynthEngine& engine, const ParameterBlock& block, int numSamples, int channel = 0, double bpm = 124.0, double ppq = 0.0)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    for (int start = 0; start < numSamples; start += kMaxBlock)
        engine.render (block, bpm, ppq, buffer, start, std::min (kMaxBlock, numSamples - start));
    return { buffer.getReadPointer (channel), buffer.getReadPointer (channel) + numSamples };
}

inline float peakOf (const std::vector<float>& x, size_t from = 0)
{
    float peak = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

inline bool allFinite (const std::vector<float>& x)
{
    for (auto v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

} // namespace enginetest
