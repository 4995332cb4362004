/*
 * Tests VelkorProcessor as a host drives it: defaults after construction, the answers it gives the
 * host, the bus layouts it accepts, and how processBlock treats MIDI, the host's buffer, odd block
 * sizes, non-finite parameter values, song position and host block size. The helpers build a
 * processor prepared as a host would prepare it, a MidiBuffer from position and message pairs, and
 * a finiteness check over every sample. Several tests read engine state such as pitchBend,
 * modWheel and sequencerStep directly, or write raw parameter values through apvts and bypass the
 * parameters' own ranges.
 */
#include "core/processor/VelkorProcessor.h"
#include "core/params/ParameterLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// Calls setRateAndBufferSizeDetails before prepareToPlay so that the processor's stored rate and
// block size agree with what prepareToPlay is given.
std::unique_ptr<VelkorProcessor> preparedProcessor (double sampleRate = 48000.0, int blockSize = 512)
{
    auto processor = std::make_unique<VelkorProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// Each pair is a sample position and then a message; events at the same position keep their order
// in the list.
juce::MidiBuffer midiOf (std::initializer_list<std::pair<int, juce::MidiMessage>> events)
{
    juce::MidiBuffer midi;
    for (const auto& [position, message] : events)
        midi.addEvent (message, position);
    return midi;
}

// Returns false at the first NaN or infinity on any channel; a buffer with no samples counts as
// finite.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

} // namespace

// The processor is never prepared here; namesVersion starts at 1, not 0.
TEST (VelkorProcessorTest, NewProcessorIsAtProgramZeroWithNothingToUndo)
{
    VelkorProcessor processor;
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getUndoDepth(), 0);
    EXPECT_EQ (processor.namesVersion.load(), 1);
    EXPECT_EQ ((int) processor.getParameters().size(), kNumParameters);
}

TEST (VelkorProcessorTest, AnswersTheHostsQuestions)
{
    // An unusual rate and a block of only 32 samples, yet the reported latency is still 64.
    auto processor = preparedProcessor (44100.0, 32);
    EXPECT_EQ (processor->getName(), "VELKOR DEMO");
    EXPECT_EQ (processor->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getLatencySamples(), 64);

    EXPECT_EQ (processor->getBusCount (true), 0);
    ASSERT_EQ (processor->getBusCount (false), 1);
    const auto* output = processor->getBus (false, 0);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_TRUE (output->isEnabledByDefault());
    EXPECT_EQ (output->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (VelkorProcessorTest, ReportsTheLimitersLookAheadAsLatencyFromConstructionOn)
{
    VelkorProcessor processor;
    // The latency is already set before any preparation, and a fourfold rate and a larger block
    // leave it as it is, so it is a fixed count of samples.
    EXPECT_EQ (processor.getLatencySamples(), kx::PeakLimiter::lookAhead);

    processor.prepareToPlay (192000.0, 4096);
    EXPECT_EQ (processor.getLatencySamples(), kx::PeakLimiter::lookAhead);
}

TEST (VelkorProcessorTest, SupportsStereoAndMonoOutputOnly)
{
    const std::pair<juce::AudioChannelSet, bool> cases[] = {
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    VelkorProcessor processor;
    for (const auto& [set, supported] : cases)
    {
        // Only the output bus decides; the second check adds a 7.1 input and expects the same
        // answer.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), supported) << set.getDescription();

        // Input buses are not looked at.
        layout.inputBuses.add (juce::AudioChannelSet::create7point1());
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), supported) << set.getDescription();
    }
}

TEST (VelkorProcessorTest, EmptyBlockStillAppliesItsMidi)
{
    auto processor = preparedProcessor();
    juce::AudioBuffer<float> buffer (2, 0);
    // With no samples to render, the pitch wheel at its lowest raw value must still reach -1 and
    // controller 1 at 127 on channel 3 must reach 1, so the mod wheel is taken from any channel.
    auto midi = midiOf ({ { 0, juce::MidiMessage::pitchWheel (1, 0) }, { 0, juce::MidiMessage::controllerEvent (3, 1, 127) }, { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });

    processor->processBlock (buffer, midi);

    EXPECT_EQ (processor->engine.pitchBend, -1.0f);
    EXPECT_EQ (processor->engine.modWheel, 1.0f);
}

TEST (VelkorProcessorTest, LeavesTheMidiBufferAsItWas)
{
    auto processor = preparedProcessor();
    juce::AudioBuffer<float> buffer (2, 256);
    // The event at 300 lies beyond the 256-sample block and must still be left in place.
    auto midi = midiOf ({ { 3, juce::MidiMessage::noteOn (1, 60, 0.5f) }, { 100, juce::MidiMessage::noteOff (1, 60) }, { 300, juce::MidiMessage::controllerEvent (1, 64, 127) } });
    const auto before = midi;

    processor->processBlock (buffer, midi);

    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto b = before.begin();
    for (const auto event : midi)
    {
        const auto expected = *b++;
        EXPECT_EQ (event.samplePosition, expected.samplePosition);
        ASSERT_EQ (event.numBytes, expected.numBytes);
        // Compares raw message bytes, so even a changed velocity or channel fails the test.
        EXPECT_TRUE (std::equal (event.data, event.data + event.numBytes, expected.data));
    }
}

TEST (VelkorProcessorTest, ClearsTheHostsBufferAndKeepsChannelsPastTheSecondSilent)
{
    auto processor = preparedProcessor();

    juce::AudioBuffer<float> stereo (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (stereo.getWritePointer (ch), 0.5f, 256);
    juce::MidiBuffer none;
    processor->processBlock (stereo, none);
    // With no note sounding, the 0.5 the host left in the buffer must become silence.
    EXPECT_EQ (stereo.getMagnitude (0, 256), 0.0f);

    juce::AudioBuffer<float> wide (3, 256);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (wide.getWritePointer (ch), 0.5f, 256);
    auto midi = midiOf ({ { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
    processor->processBlock (wide, midi);
    // Only the third channel is checked; it must stay silent even while a note sounds.
    EXPECT_EQ (wide.getMagnitude (2, 0, 256), 0.0f);
}

TEST (VelkorProcessorTest, MonoOutputCarriesTheLeftChannelAtSevenTenths)
{
    // Holds trivially while the engine is silent; it bites once voices sound.
    auto stereoProcessor = preparedProcessor();
    auto monoProcessor = preparedProcessor();
    juce::AudioBuffer<float> stereo (2, 512), mono (1, 512);

    for (int block = 0; block < 4; ++block)
    {
        auto stereoMidi = midiOf ({ { 10, juce::MidiMessage::noteOn (1, 57, 0.9f) } });
        auto monoMidi = stereoMidi;
        stereoProcessor->processBlock (stereo, stereoMidi);
        monoProcessor->processBlock (mono, monoMidi);

        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (mono.getSample (0, i), stereo.getSample (0, i) * 0.7f) << "block " << block << " sample " << i;
    }
}

TEST (VelkorProcessorTest, StaysFiniteWithNonFiniteRawValuesAndAnyBlockSize)
{
    auto processor = preparedProcessor (44100.0, 512);
    for (const auto& id : parameterIdsInOrder())
        processor->apvts.getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());

    // 4096 is larger than the host announced.
    for (int numSamples : { 1, 17, 512, 4096, 0, 333 })
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        // For block sizes 0 and 1 the second note also lands at position 0.
        auto midi = midiOf ({ { 0, juce::MidiMessage::noteOn (1, 48, 1.0f) }, { numSamples / 2, juce::MidiMessage::noteOn (1, 55, 0.7f) } });
        processor->processBlock (buffer, midi);
        EXPECT_TRUE (allFinite (buffer)) << numSamples;
    }
}

TEST (VelkorProcessorTest, SubBlocksAreTheAnnouncedBlockButAtLeast64Samples)
{
    VelkorProcessor processor;
    EXPECT_EQ (processor.getMaxSubBlockSize(), 512);

    // Each preparation sets it anew, also downwards.
    const std::pair<int, int> cases[] { { 32, 64 }, { 2048, 2048 }, { 1, 64 }, { 64, 64 }, { 300, 300 }, { 0, 64 } };
    for (const auto& [announced, expected] : cases)
    {
        processor.setRateAndBufferSizeDetails (48000.0, announced);
        processor.prepareToPlay (48000.0, announced);
        EXPECT_EQ (processor.getMaxSubBlockSize(), expected) << announced;
    }
}

// With 64-sample blocks (one render call each) and 1/32 steps, the step the sequencer publishes
// shows the song position of every block: the host's while it gives one, else the processor's
// own, which runs on from the last position by block length x quarter notes per sample.
TEST (VelkorProcessorTest, SongPositionRunsOnWhenTheHostGivesNoneAndRestartsOnPrepare)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    auto processor = preparedProcessor (rate, blockSize);
    // A step length of 0 selects the 1/32 steps the test assumes, so one step is 0.125 quarter
    // notes, and 16 steps wrap the index.
    processor->setParameterValue ("steg_takt", 0.0f);
    processor->setParameterValue ("steg_len", 16.0f);

    struct PlayHead : juce::AudioPlayHead
    {
        // The playhead returns whatever position holds; run empties it each block, so the
        // givesNone case gets an empty Optional.
        juce::Optional<PositionInfo> getPosition() const override { return position; }
        juce::Optional<PositionInfo> position;
    } playHead;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer noMidi;
    double ppq = 0.0;

    enum class Host
    {
        givesPosition,
        givesNone,
        absent
    };

    const auto run = [&] (Host host, double bpm, int blocks) {
        // The absent case removes the playhead altogether, unlike givesNone, which keeps it
        // attached but returns no position.
        processor->setPlayHead (host == Host::absent ? nullptr : &playHead);
        for (int b = 0; b < blocks; ++b)
        {
            playHead.position = {};
            if (host == Host::givesPosition)
            {
                juce::AudioPlayHead::PositionInfo info;
                info.setBpm (bpm);
                info.setPpqPosition (ppq);
                playHead.position = info;
            }
            processor->processBlock (buffer, noMidi);

            const auto steps = ppq / 0.125;
            // Positions within 1e-9 of a step boundary are skipped, because rounding could put
            // them in either step.
            if (std::abs (steps - std::round (steps)) > 1.0e-9)
            {
                ASSERT_EQ (processor->engine.sequencerStep.load(), (int) std::floor (steps) % 16) << "quarter note " << ppq << ", block " << b;
            }
            // At 124 bpm and 48 kHz one 64-sample block is 64 * 124 / 60 / 48000, about 0.00276
            // quarter notes.
            ppq += blockSize * (bpm / 60.0 / rate);
        }
    };

    run (Host::absent, 124.0, 300);
    // 300 blocks at 0.00276 give about 0.83 quarter notes, which shows the processor's own clock
    // actually moved.
    ASSERT_GT (ppq, 0.8);

    // The jump to 10.3 must be followed at once; afterwards the expected position runs on at 124
    // bpm, not at the 140 the host last reported.
    ppq = 10.3;
    run (Host::givesPosition, 140.0, 100);
    run (Host::givesNone, 124.0, 400);
    run (Host::absent, 124.0, 400);

    // A new prepareToPlay must put the processor's own position back to zero.
    processor->prepareToPlay (rate, blockSize);
    ppq = 0.0;
    run (Host::absent, 124.0, 400);
}

TEST (VelkorProcessorTest, BlockRateModulationSoundsTheSameInLargeAndSmallHostBlocks)
{
    // The sequencer on 1/32 steps moves filter 1 and the delay send, a free 30 Hz LFO the volume.
    const auto render = [] (int blockSize) {
        auto processor = preparedProcessor (48000.0, blockSize);
        const std::pair<const char*, float> settings[] = {
            { "steg_takt", 0.0f }, { "steg_glid", 0.0f }, { "m1_kalla", 5.0f }, { "m1_mal", 13.0f }, { "m1_mangd", 0.6f },
            { "m2_kalla", 3.0f }, { "m2_mal", 19.0f }, { "m2_mangd", 0.5f }, { "lfo1_hast", 30.0f }, { "lfo1_synk", 0.0f },
            { "lfo1_om", 0.0f }, { "m3_kalla", 5.0f }, { "m3_mal", 25.0f }, { "m3_mangd", 0.4f },
        };
        for (const auto& [id, value] : settings)
            processor->apvts.getRawParameterValue (id)->store (value);

        // Notes at song positions that fall inside a grid cell of the large blocks.
        const std::pair<int, int> notes[] = { { 100, 45 }, { 1100, 52 }, { 5000, 57 } };
        std::vector<float> out[2];
        juce::AudioBuffer<float> buffer (2, blockSize);
        // 24 * 4096 = 98304 samples divides evenly into both 512 and 4096, so both renders have
        // the same length.
        for (int done = 0; done < 24 * 4096; done += blockSize)
        {
            juce::MidiBuffer midi;
            for (const auto& [position, note] : notes)
                if (position >= done && position < done + blockSize)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), position - done);
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out[ch].insert (out[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
        }
        // Left samples come first, followed by the right, so one comparison covers both channels.
        out[0].insert (out[0].end(), out[1].begin(), out[1].end());
        return out[0];
    };

    const auto small = render (512);
    const auto large = render (4096);
    // Checks that the output is not silent, since two silent renders would match trivially.
    ASSERT_GT (*std::max_element (small.begin(), small.end()), 0.01f);
    ASSERT_EQ (small.size(), large.size());
    for (size_t i = 0; i < small.size(); ++i)
        ASSERT_EQ (large[i], small[i]) << "sample " << i;
}
