#include "tests/unit/engine/EngineTestSupport.h"

#include "core/processor/VelkorProcessor.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
class SynthEngineTest : public SharedBankTest
{
protected:
    void SetUp() override
    {
        engine.prepare (kSampleRate, kMaxBlock);
    }

    std::vector<float> render (int numSamples) { return renderChannel (engine, block, numSamples); }

    // Pitch of what sounds over the next half second, after a short settling time.
    double soundingFrequency()
    {
        render (4800);
        return measureFrequency (render (24000), kSampleRate);
    }

    SynthEngine engine;
    ParameterBlock block = plainPatch();
};
} // namespace

TEST_F (SynthEngineTest, Note69OnAPlainTableIs440Hz)
{
    engine.noteOn (block, 69, 1.0f);
    const auto out = render ((int) kSampleRate * 2);
    const std::vector<float> settled (out.begin() + 4800, out.end());
    EXPECT_NEAR (measureFrequency (settled, kSampleRate), 440.0, 0.05);
}

TEST_F (SynthEngineTest, RendersNothingAndPublishesNothingBeforePrepare)
{
    SynthEngine unprepared;
    unprepared.noteOn (block, 60, 1.0f);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 3, 0.25f);
    unprepared.render (block, 124.0, 0.0, buffer, 0, 64);

    EXPECT_EQ (buffer.getSample (0, 3), 0.25f);
    EXPECT_EQ (unprepared.activeVoiceCount.load(), 0);
    EXPECT_EQ (unprepared.outputPeak.load(), 0.0f);
}

// Sample-accurate onsets: a note-on at sample k sounds from exactly k plus the limiter's 64
// samples of look-ahead (the latency the processor reports).
TEST_F (SynthEngineTest, NoteOnAtSampleKStartsExactlyKSamplesIntoTheOutputAfterTheLatency)
{
    constexpr int latency = kx::PeakLimiter::lookAhead;

    for (const int k : { 0, 1, 37, 300 })
    {
        SynthEngine e;
        e.prepare (kSampleRate, kMaxBlock);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        if (k > 0)
            e.render (block, 124.0, 0.0, buffer, 0, k);
        e.noteOn (block, 60, 1.0f);
        e.render (block, 124.0, 0.0, buffer, k, 512 - k);

        for (int i = 0; i < k + latency; ++i)
            ASSERT_EQ (buffer.getSample (0, i), 0.0f) << "k " << k << " sample " << i;
        EXPECT_NE (buffer.getSample (0, k + latency), 0.0f) << "k " << k;
    }
}

TEST_F (SynthEngineTest, MonoReturnsToTheKeyStillHeld)
{
    block.rostlage = 1;
    engine.noteOn (block, 60, 1.0f);
    engine.noteOn (block, 62, 0.5f);
    EXPECT_NEAR (soundingFrequency(), 440.0 * std::pow (2.0, (62 - 69) / 12.0), 0.05);

    engine.noteOff (block, 62);
    EXPECT_EQ (engine.getVoice (0).note, 60);
    EXPECT_EQ (engine.getVoice (0).velocity, 0.5f);
    EXPECT_NEAR (soundingFrequency(), 440.0 * std::pow (2.0, (60 - 69) / 12.0), 0.05);
}

TEST_F (SynthEngineTest, SustainPedalHoldsReleasedNotesUntilItGoesUp)
{
    engine.noteOn (block, 60, 1.0f);
    engine.setSustain (true);
    engine.noteOff (block, 60);
    render (9600);
    EXPECT_GT (peakOf (render (4800)), 0.1f);
    EXPECT_TRUE (engine.getVoice (0).sustained);

    engine.setSustain (false);
    render (9600);
    EXPECT_EQ (peakOf (render (4800)), 0.0f);
    EXPECT_EQ (engine.activeVoiceCount.load(), 0);
    EXPECT_EQ (engine.getVoice (0).note, -1);
}

TEST_F (SynthEngineTest, AllNotesOffSilencesAtOnceAndEmptiesTheHeldList)
{
    engine.setSustain (true);
    for (int note : { 60, 64, 67 })
        engine.noteOn (block, note, 1.0f);
    render (4800);

    // What follows the cut is the limiter's look-ahead and the down-sampling filter's tail, below
    // -120 dB 128 samples after that.
    engine.allNotesOff();
    EXPECT_TRUE (engine.getHeldNotes().isEmpty());
    EXPECT_LT (peakOf (render (512), kx::PeakLimiter::lookAhead + 128), 1.0e-6f);
    EXPECT_EQ (engine.activeVoiceCount.load(), 0);
    EXPECT_TRUE (engine.isSustainDown());

    // Later note-offs and the pedal find nothing that still sounds.
    engine.noteOff (block, 60);
    engine.setSustain (false);
    render (64);
    EXPECT_EQ (engine.activeVoiceCount.load(), 0);
    EXPECT_LT (peakOf (render (256)), 1.0e-9f);
}

TEST_F (SynthEngineTest, ActiveVoiceCountStopsAtThePolyphony)
{
    block.poly = 4;
    for (int note = 60; note < 65; ++note)
        engine.noteOn (block, note, 1.0f);
    render (64);
    EXPECT_EQ (engine.activeVoiceCount.load(), 4);
}

// How the processor cuts its calls (host blocks, MIDI events) must not change a sound. Each
// case starts on a fresh note, so the calls of different sizes see the same voice.
class SynthEngineCallSizeTest : public SynthEngineTest
{
protected:
    void startNote (int note)
    {
        engine.allNotesOff();
        engine.prepare (kSampleRate, kMaxBlock);
        engine.noteOn (block, note, 1.0f);
    }

    void renderInCalls (int numSamples, int callSize)
    {
        juce::AudioBuffer<float> buffer (2, callSize);
        for (int done = 0; done < numSamples; done += callSize)
            engine.render (block, 124.0, 0.0, buffer, 0, std::min (callSize, numSamples - done));
    }
};

TEST_F (SynthEngineCallSizeTest, GlideTakesTheSameTimeWhateverTheCallSize)
{
    block.rostlage = 1;
    block.glid = 0.1f;
    // 480 host samples are 30 control steps of 32 at the oversampled rate.
    const auto osr = 2.0 * kSampleRate;
    const auto expected = 72.0 - 24.0 * std::exp (-960.0 / ((1.5 * 0.1 + 0.005) * osr));

    for (int callSize : { 1, 4, 8, 15, 16, 64, 512 })
    {
        startNote (48);
        renderInCalls (64, 64);
        engine.noteOn (block, 72, 1.0f);
        renderInCalls (480, callSize);
        EXPECT_NEAR (engine.getVoice (0).pitch, expected, 0.01) << callSize << "-sample calls";
    }
}

TEST_F (SynthEngineCallSizeTest, Env2LeavesItsDecayOnlyWithinTheExitDistance)
{
    // A 2 s decay to 0.5 whose 2-sample steps (the short last step of these calls) stop moving
    // 0.001 above sustain. Chamber A is silent: only the envelopes matter here.
    constexpr float sustain = 0.5f;
    block.chambers[0].niva = 0.0f;
    block.envelopes[1] = { 0.0005f, 2.0f, sustain, 0.5f, false };

    for (int callSize : { 1, 17, 129 })
    {
        SCOPED_TRACE (testing::Message() << callSize << "-sample calls");
        startNote (60);
        const auto& env2 = engine.getVoice (0).env2;
        juce::AudioBuffer<float> buffer (2, callSize);
        float before = 1.0f;

        for (int done = 0; done < 6 * (int) kSampleRate && env2.stage != kx::Envelope::sustain; done += callSize)
        {
            before = env2.value;
            engine.render (block, 124.0, 0.0, buffer, 0, callSize);
        }

        // The value before the call that ends the decay: within the exit distance, give or take
        // the few steps of that call, which move it by a few millionths at most.
        EXPECT_EQ (env2.stage, kx::Envelope::sustain);
        EXPECT_LT (std::abs (before - sustain), 0.000505f);
    }
}

TEST (SynthEngineProcessorTest, MonoOutputIsSevenTenthsOfTheLeftChannel)
{
    const auto renderWith = [] (const juce::AudioChannelSet& layout) {
        VelkorProcessor processor;
        processor.setPlayConfigDetails (0, layout.size(), kSampleRate, 256);
        juce::AudioProcessor::BusesLayout buses;
        buses.outputBuses.add (layout);
        processor.setBusesLayout (buses);
        processor.prepareToPlay (kSampleRate, 256);

        juce::AudioBuffer<float> buffer (layout.size(), 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 10);
        std::vector<float> out;
        for (int b = 0; b < 8; ++b)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
        }
        return out;
    };

    const auto stereo = renderWith (juce::AudioChannelSet::stereo());
    const auto mono = renderWith (juce::AudioChannelSet::mono());
    ASSERT_GT (peakOf (stereo), 0.01f);
    for (size_t i = 0; i < stereo.size(); ++i)
        ASSERT_EQ (mono[i], stereo[i] * 0.7f) << i;
}
