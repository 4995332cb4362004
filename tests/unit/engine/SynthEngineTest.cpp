#include "tests/unit/engine/EngineTestSupport.h"

#include "core/engine/LfoShape.h"
#include "core/processor/VelkorProcessor.h"

#include <gtest/gtest.h>

#include <functional>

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

// The block-rate sources are gathered in render and reach the voices and the effect sends from
// there: aimed at the pitch, each moves the measured frequency by 12 x amount x its value
// semitones; aimed at a send, it sounds exactly like that send set to amount x its value.
TEST_F (SynthEngineTest, BlockRateSourcesReachThePitchAndTheSends)
{
    struct Case
    {
        const char* name;
        int source;
        float value;
        double ppq; // the standing song position the LFOs and the sequencer read
        int send;
    };

    // LFO 1 rises over a quarter note, LFO 2 falls over a half note; steps are sixteenths.
    const Case cases[] {
        { "mod wheel", kx::sourceModWheel, 0.5f, 0.0, kx::targetDelay },
        { "pressure", kx::sourcePressure, 0.75f, 0.0, kx::targetReverb },
        { "macro 1", kx::sourceMacro1, 0.25f, 0.0, kx::targetChorus },
        { "macro 8", kx::sourceMacro1 + 7, 1.0f, 0.0, kx::targetDelay },
        { "global LFO 1", kx::sourceLfo1, -0.5f, 0.25, kx::targetReverb },
        { "global LFO 2", kx::sourceLfo2, 0.5f, 0.5, kx::targetChorus },
        { "sequencer", kx::sourceSequencer, 0.75f, 1.3, kx::targetDelay },
    };

    const auto withSource = [] (SynthEngine& e, ParameterBlock& b, const Case& c) {
        e.modWheel = c.source == kx::sourceModWheel ? c.value : 0.0f;
        e.pressure = c.source == kx::sourcePressure ? c.value : 0.0f;
        for (int k = 0; k < 8; ++k)
            b.makro[k] = c.source == kx::sourceMacro1 + k ? c.value : 0.0f;
        b.lfos[0] = { (int) kx::LfoForm::sawUp, 1.0f, 7, false };
        b.lfos[1] = { (int) kx::LfoForm::sawDown, 1.0f, 9, false };
        b.steg[5] = c.source == kx::sourceSequencer ? c.value : 0.0f; // step 5 at quarter note 1.3
    };

    const auto played = [&] (const ParameterBlock& b, const Case& c, std::function<void (SynthEngine&, ParameterBlock&)> more = {}) {
        SynthEngine e;
        e.prepare (kSampleRate, kMaxBlock);
        auto patch = b;
        withSource (e, patch, c);
        if (more)
            more (e, patch);
        e.noteOn (patch, 69, 1.0f);
        return renderChannel (e, patch, 24000, 0, 124.0, c.ppq);
    };

    const auto dry = played (block, cases[0], [] (SynthEngine& e, ParameterBlock&) { e.modWheel = 0.0f; });

    for (const auto& c : cases)
    {
        auto toPitch = block;
        toPitch.slots[3] = { c.source, kx::targetPitch, 0.5f };
        const auto pitched = played (toPitch, c);
        const std::vector<float> settled (pitched.begin() + 4800, pitched.end());
        EXPECT_NEAR (measureFrequency (settled, kSampleRate), 440.0 * std::pow (2.0, 6.0 * c.value / 12.0), 0.05) << c.name;

        const auto amount = c.value > 0.0f ? 0.5f : -0.5f;
        auto toSend = block;
        toSend.slots[3] = { c.source, c.send, amount };
        const auto modulated = played (toSend, c);
        const auto direct = played (block, c, [&] (SynthEngine&, ParameterBlock& b) {
            const auto mix = amount * c.value;
            (c.send == kx::targetChorus ? b.ch_mix : c.send == kx::targetDelay ? b.dl_mix : b.rv_mix) = mix;
        });
        EXPECT_TRUE (direct != dry) << c.name << ": the send is heard";
        EXPECT_TRUE (modulated == direct) << c.name;
    }
}

// The four status values move once per render call: the peak is the call's own peak or 0.9 of
// the last one, the voice count counts what the call rendered, and the sequencer publishes the
// step under the call's first sample with the smoothed value.
TEST_F (SynthEngineTest, PublishesPeakVoiceCountAndSequencerOncePerCall)
{
    for (int s = 0; s < 16; ++s)
        block.steg[s] = -0.8f + 0.1f * (float) s;
    block.envelopes[0].r = 0.005f;

    juce::AudioBuffer<float> buffer (2, 256);
    float expectedPeak = 0.0f;
    const auto call = [&] (double ppq, int num) {
        buffer.clear();
        engine.render (block, 124.0, ppq, buffer, 0, num);
        const auto callPeak = std::max (buffer.getMagnitude (0, 0, num), buffer.getMagnitude (1, 0, num));
        expectedPeak = std::max (expectedPeak * 0.9f, callPeak);
        EXPECT_EQ (engine.outputPeak.load(), expectedPeak) << "ppq " << ppq;
    };

    // Sixteenth steps: quarter note 4.3 is step 17 of 16, -0.3 is step 14 of the pre-roll.
    const std::pair<double, int> positions[] { { 4.3, 1 }, { -0.3, 14 }, { 0.1, 0 }, { 3.99, 15 }, { 0.0, 0 } };
    for (const auto& [ppq, step] : positions)
    {
        call (ppq, 64);
        EXPECT_EQ (engine.sequencerStep.load(), step) << "ppq " << ppq;
        EXPECT_NEAR (engine.sequencerValue.load(), block.steg[step], 1.0e-6f) << "ppq " << ppq;
    }

    // With glide the output moves a share of the way from the last value to the step: the glide
    // time is a share of one step plus 2 ms.
    block.steg_glid = 0.5f;
    call (4.3, 200);
    const auto y = 1.0 - std::exp (-200.0 / ((0.25 * 0.5 * 60.0 / 124.0 + 0.002) * kSampleRate));
    EXPECT_NEAR (engine.sequencerValue.load(), block.steg[0] + (block.steg[1] - block.steg[0]) * y, 1.0e-6);
    block.steg_glid = 0.0f;

    // A note counts from the first call that renders it to the call in which it ends.
    engine.noteOn (block, 60, 1.0f);
    EXPECT_EQ (engine.activeVoiceCount.load(), 0);
    call (0.0, 64);
    EXPECT_EQ (engine.activeVoiceCount.load(), 1);
    engine.noteOn (block, 67, 1.0f);
    for (int i = 0; i < 40; ++i)
        call (0.0, 256);
    EXPECT_EQ (engine.activeVoiceCount.load(), 2);
    ASSERT_GT (engine.outputPeak.load(), 0.1f);

    engine.noteOff (block, 60);
    engine.noteOff (block, 67);
    int calls = 0;
    while (engine.getVoice (0).isSounding() && ++calls < 100)
    {
        call (0.0, 64);
        EXPECT_EQ (engine.activeVoiceCount.load(), 2);
    }
    ASSERT_FALSE (engine.getVoice (0).isSounding());
    EXPECT_FALSE (engine.getVoice (1).isSounding());
    call (0.0, 64);
    EXPECT_EQ (engine.activeVoiceCount.load(), 0);

    // Silence: the published peak falls by 0.9 per call.
    for (int i = 0; i < 60; ++i)
        call (0.0, 256);
    EXPECT_LT (engine.outputPeak.load(), 0.01f);
    EXPECT_GT (engine.outputPeak.load(), 0.0f);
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

// The slowest glide, two octaves up, held 20 s at each rate: it ends on its note, and after every
// call its pitch is where the glide in 1-sample calls stands at that sample. In single precision
// its steps once fell below half a unit of the pitch and stopped it short, the sooner the shorter
// the steps (27 cents short in 1-sample calls at 48 kHz).
TEST_F (SynthEngineCallSizeTest, SlowestGlideEndsOnItsNoteAlongOneCourseAtEveryRateAndCallSize)
{
    block.rostlage = 1;
    block.glid = 1.0f;
    const auto cents = [] (float pitch, float reference) { return 100.0 * std::abs ((double) pitch - (double) reference); };

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto total = (int) (20.0 * rate);
        std::vector<float> inOneSampleCalls;
        inOneSampleCalls.reserve ((size_t) total);

        for (const int callSize : { 1, 7, 64, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << callSize << "-sample calls");
            engine.allNotesOff();
            engine.prepare (rate, callSize);
            engine.noteOn (block, 48, 1.0f);
            engine.noteOn (block, 72, 1.0f);

            const auto& voice = engine.getVoice (0);
            juce::AudioBuffer<float> buffer (2, callSize);
            double farthest = 0.0;
            int farthestAt = 0;
            for (int done = 0; done < total;)
            {
                const auto n = std::min (callSize, total - done);
                engine.render (block, 124.0, 0.0, buffer, 0, n);
                done += n;
                if (callSize == 1)
                    inOneSampleCalls.push_back (voice.pitch);
                else if (const auto apart = cents (voice.pitch, inOneSampleCalls[(size_t) done - 1]); apart > farthest)
                {
                    farthest = apart;
                    farthestAt = done;
                }
            }

            ASSERT_TRUE (voice.isSounding());
            EXPECT_LT (cents (voice.pitch, 72.0f), 0.05);
            EXPECT_LT (farthest, 0.1) << "at " << farthestAt / rate << " s";
        }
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
