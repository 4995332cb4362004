#include "tests/unit/hardening/HostileInput.h"
#include "tests/unit/AllocationCounter.h"

#include <climits>
#include <cstring>

using namespace hostile;

namespace
{

struct Event
{
    int position;
    std::vector<uint8_t> bytes;
};

/** Any message a host or a broken device could deliver, well-formed or not, on any channel. */
std::vector<uint8_t> randomMessage (juce::Random& r)
{
    const auto channel = (uint8_t) r.nextInt (16);
    auto data = [&r] { return (uint8_t) r.nextInt (128); };
    // Few keys, so that notes meet their own note-offs, restarts and steals.
    auto key = [&r] { return (uint8_t) (36 + r.nextInt (24)); };

    switch (r.nextInt (16))
    {
        case 0:
        case 1:
        case 2:
        case 3:
            return { (uint8_t) (0x90 | channel), key(), data() };
        case 4:
        case 5:
            return { (uint8_t) (0x80 | channel), key(), data() };
        case 6:
        {
            const uint8_t controllers[] = { 1, 64, 64, 7, 74, 120, 123, data() };
            return { (uint8_t) (0xB0 | channel), controllers[r.nextInt (8)], data() };
        }
        case 7:
            return { (uint8_t) (0xE0 | channel), data(), data() };
        case 8:
            return { (uint8_t) (0xD0 | channel), data() };
        case 9:
            return { (uint8_t) (0xA0 | channel), key(), data() };
        case 10:
            return { (uint8_t) (0xC0 | channel), data() };
        case 11:
        {
            const uint8_t system[] = { 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF8, 0xFA, 0xFB, 0xFC, 0xFE, 0xFF };
            std::vector<uint8_t> message { system[r.nextInt (12)] };
            for (int n = r.nextInt (3); --n >= 0;)
                message.push_back (data());
            return message;
        }
        case 12:
        {
            // SysEx, sometimes unterminated and sometimes with note-on bytes inside.
            std::vector<uint8_t> message { 0xF0 };
            for (int n = r.nextInt (300); --n >= 0;)
                message.push_back (r.nextInt (20) == 0 ? (uint8_t) 0x90 : data());
            if (r.nextBool())
                message.push_back (0xF7);
            return message;
        }
        case 13:
        {
            std::vector<uint8_t> message { (uint8_t) (0x80 + r.nextInt (0x70)) };
            if (r.nextBool())
                message.push_back (data());
            return message;
        }
        case 14:
        {
            // Running-status-like: data bytes with no status byte before them.
            std::vector<uint8_t> message;
            for (int n = 1 + r.nextInt (3); --n >= 0;)
                message.push_back (data());
            return message;
        }
        default:
        {
            std::vector<uint8_t> message;
            for (int n = 1 + r.nextInt (8); --n >= 0;)
                message.push_back ((uint8_t) r.nextInt (256));
            return message;
        }
    }
}

/** Mostly inside the block; also at its end, past it, before it and at the ends of int. */
int randomPosition (juce::Random& r, int numSamples)
{
    switch (r.nextInt (12))
    {
        case 0:
            return -1 - r.nextInt (1000);
        case 1:
            return numSamples + r.nextInt (1000);
        case 2:
            return numSamples;
        case 3:
            return r.nextBool() ? INT_MIN : INT_MAX;
        default:
            return numSamples > 0 ? r.nextInt (numSamples) : 0;
    }
}

/** Time order, events at one position kept in their order. An insertion sort: std::stable_sort
    takes its buffer through nothrow new, which the allocation counter's delete frees as malloc'd
    memory, and AddressSanitizer stops on that. */
std::vector<Event> inTimeOrder (std::vector<Event> events)
{
    for (size_t i = 1; i < events.size(); ++i)
        for (size_t j = i; j > 0 && events[j].position < events[j - 1].position; --j)
            std::swap (events[j], events[j - 1]);
    return events;
}

/** The events in time order, written byte for byte: MidiBuffer::addEvent would drop a message
    that starts with a data byte and trim truncated ones, but a host's buffer may hold anything. */
juce::MidiBuffer rawMidi (const std::vector<Event>& events)
{
    juce::MidiBuffer midi;
    for (const auto& e : inTimeOrder (events))
    {
        const int offset = midi.data.size();
        midi.data.insertMultiple (offset, 0, (int) (sizeof (int32_t) + sizeof (uint16_t) + e.bytes.size()));
        auto* d = midi.data.begin() + offset;
        juce::writeUnaligned<int32_t> (d, e.position);
        juce::writeUnaligned<uint16_t> (d + sizeof (int32_t), (uint16_t) e.bytes.size());
        std::memcpy (d + sizeof (int32_t) + sizeof (uint16_t), e.bytes.data(), e.bytes.size());
    }
    return midi;
}

/** Guards rawMidi against a change of the buffer's private layout. */
::testing::AssertionResult holdsExactly (const juce::MidiBuffer& midi, const std::vector<Event>& unordered)
{
    const auto events = inTimeOrder (unordered);
    size_t i = 0;
    for (const auto m : midi)
    {
        if (i >= events.size() || m.samplePosition != events[i].position || m.numBytes != (int) events[i].bytes.size()
            || ! std::equal (m.data, m.data + m.numBytes, events[i].bytes.begin()))
            return ::testing::AssertionFailure() << "event " << i << " differs: the buffer's layout changed";
        ++i;
    }
    return i == events.size() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "events missing";
}

struct MidiConfig
{
    const char* what;
    double sampleRate;
    int announcedBlock;
    int channels;
    int program;
    int voiceMode; // rostlage: POLY, MONO, LEGATO
};

void PrintTo (const MidiConfig& config, std::ostream* out) { *out << config.what; }

// A plucked sound, a bass and a lead: each speaks at once, so the streams are heard.
const MidiConfig configs[] = {
    { "Poly44k", 44100.0, 512, 2, 180, 0 },
    { "Mono48k", 48000.0, 64, 2, 8, 1 },
    { "LegatoMonoOutput96k", 96000.0, 1, 1, 100, 2 },
};

/** Host block sizes, from empty through odd ones to larger than announced. */
const int blockSizes[] = { 0, 1, 2, 17, 63, 64, 65, 128, 511, 512, 513, 1000, 4096 };

class MidiSweepTest : public ::testing::TestWithParam<MidiConfig>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        processor = preparedProcessor (c.sampleRate, c.announcedBlock);
        processor->setCurrentProgram (c.program);
        processor->setParameterValue ("rostlage", (float) c.voiceMode);

        // Silence must come soon after the last note: no effect tails, a release of a second at most.
        processor->setParameterValue ("dl_mix", 0.0f);
        processor->setParameterValue ("rv_mix", 0.0f);
        for (int slot = 0; slot < 16; ++slot)
            if (processor->apvts.getRawParameterValue (slotParamId (slot, "mal"))->load() >= 24.0f)
                processor->setParameterValue (slotParamId (slot, "mangd"), 0.0f);
        releaseSeconds = juce::jmin (1.0f, processor->apvts.getRawParameterValue ("amp_r")->load());
        processor->setParameterValue ("amp_r", releaseSeconds);

        storage.setSize (c.channels, blockSizes[std::size (blockSizes) - 1]);
    }

    /** One host block: the processor's call alone is watched for allocations. */
    void process (int numSamples, std::vector<Event> events)
    {
        auto midi = rawMidi (events);
        ASSERT_TRUE (holdsExactly (midi, events));
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), storage.getNumChannels(), numSamples);
        long allocations = 0;
        {
            const ScopedAllocationCounter counter;
            processor->processBlock (block, midi);
            allocations = counter.count();
        }
        ASSERT_EQ (allocations, 0) << "heap allocations in processBlock";
        ASSERT_TRUE (finiteWithinCeiling (block));
        ++blocks;
        eventCount += (int) events.size();
        samples += numSamples;
    }

    void randomStream (uint32_t seed, int firstCase, int numBlocks)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            SCOPED_TRACE (testing::Message() << "block " << firstCase + b);
            auto r = caseRandom (seed, firstCase + b);
            const int n = blockSizes[r.nextInt ((int) std::size (blockSizes))];
            std::vector<Event> events;
            for (int e = r.nextInt (24); --e >= 0;)
                events.push_back ({ randomPosition (r, n), randomMessage (r) });
            process (n, std::move (events));
            if (HasFatalFailure())
                return;
        }
    }

    /** Renders seconds of silence; the last quarter second must be (nearly) zero with no voice left. */
    void expectSilenceWithin (double seconds)
    {
        const int total = (int) (seconds * GetParam().sampleRate);
        float tailPeak = 0.0f;
        for (int done = 0; done < total && ! HasFatalFailure(); done += 512)
        {
            process (512, {});
            if (done >= total - (int) (0.25 * GetParam().sampleRate))
                tailPeak = juce::jmax (tailPeak, storage.getMagnitude (0, 512));
        }
        EXPECT_LT (tailPeak, 1.0e-4f) << "a note is stuck";
        EXPECT_EQ (processor->engine.activeVoiceCount.load(), 0);
    }

    std::unique_ptr<VelkorProcessor> processor;
    juce::AudioBuffer<float> storage;
    float releaseSeconds = 0.0f;
    int blocks = 0, eventCount = 0;
    juce::int64 samples = 0;
};

} // namespace

TEST_P (MidiSweepTest, HostileStreamsRenderWithinTheCeilingWithoutAllocatingAndLeaveNoNoteBehind)
{
    const uint32_t seed = sweepSeed (1101u);
    SCOPED_TRACE (seedTrace (seed));
    constexpr int kStreamBlocks = 120;

    // Ended by all-notes-off on some channel at some point of a block.
    randomStream (seed, 0, kStreamBlocks);
    auto r = caseRandom (seed, -1);
    process (512, { { randomPosition (r, 512), { (uint8_t) (0xB0 | r.nextInt (16)), 123, 0 } } });
    {
        SCOPED_TRACE ("after all notes off");
        expectSilenceWithin (1.0);
    }

    // Ended by every key let go and the pedal lifted: the release tails must end too.
    randomStream (seed, kStreamBlocks, kStreamBlocks);
    std::vector<Event> keysUp;
    for (int key = 0; key < 128; ++key)
        keysUp.push_back ({ 0, { (uint8_t) 0x80, (uint8_t) key, 0 } });
    keysUp.push_back ({ 1, { (uint8_t) 0xB0, 64, 0 } });
    process (512, keysUp);
    {
        SCOPED_TRACE ("after every key and the pedal went up");
        expectSilenceWithin (3.0 * releaseSeconds + 1.0);
    }

    RecordProperty ("blocks", blocks);
    RecordProperty ("events", eventCount);
    RecordProperty ("samples", (int) samples);
}

INSTANTIATE_TEST_SUITE_P (Configurations, MidiSweepTest, ::testing::ValuesIn (configs), [] (const auto& config) { return std::string (config.param.what); });
