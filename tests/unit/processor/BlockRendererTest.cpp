/*
 * Checks renderBlock, which splits a host block into render calls cut at MIDI events, at the
 * sub-block size and at a fixed 512-sample grid, applying each event to the engine between them.
 * RecordingEngine logs every call as a word, so a whole block becomes one string to compare.
 * RenderedBlock builds the MIDI, a 120 BPM transport and the buffer, then runs one block. The
 * tests cover cut placement, per-render tempo and position, sequencer step coverage across blocks,
 * and controller values.
 */
#include "core/processor/BlockRenderer.h"

#include "core/engine/StepSequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

/** Logs every call as a short word: "R<start>+<length>" for a render, "N<note>" note on,
    "F<note>" note off, "S1"/"S0" sustain, "A" all notes off. The fields are plain members. */
struct RecordingEngine
{
    struct Render
    {
        double bpm, ppq;
        int start, length;
    };

    void render (const ParameterBlock& b, double bpm, double ppq, juce::AudioBuffer<float>&, int start, int length) noexcept
    {
        // Set once any call receives a block other than the one renderBlock was given, and never
        // cleared.
        sawOtherBlock |= &b != expectedBlock;
        renders.push_back ({ bpm, ppq, start, length });
        log.push_back ("R" + std::to_string (start) + "+" + std::to_string (length));
    }
    void noteOn (const ParameterBlock& b, int note, float velocity) noexcept
    {
        sawOtherBlock |= &b != expectedBlock;
        lastVelocity = velocity;
        log.push_back ("N" + std::to_string (note));
    }
    void noteOff (const ParameterBlock& b, int note) noexcept
    {
        sawOtherBlock |= &b != expectedBlock;
        log.push_back ("F" + std::to_string (note));
    }
    // These two calls receive no block, so they cannot be checked against expectedBlock.
    void setSustain (bool down) noexcept { log.push_back (down ? "S1" : "S0"); }
    void allNotesOff() noexcept { log.push_back ("A"); }

    std::string joined() const
    {
        std::string s;
        for (const auto& word : log)
            s += (s.empty() ? "" : " ") + word;
        return s;
    }

    // renderBlock writes controller values straight into these fields rather than through a call.
    float pitchBend = 0.0f, modWheel = 0.0f, pressure = 0.0f;
    float lastVelocity = 0.0f;
    const ParameterBlock* expectedBlock = nullptr;
    bool sawOtherBlock = false;
    std::vector<Render> renders;
    std::vector<std::string> log;
};

struct Event
{
    int position;
    std::vector<uint8_t> bytes;
};

const std::vector<uint8_t> noteOn60 { 0x90, 60, 100 };
const std::vector<uint8_t> noteOn64 { 0x90, 64, 100 };
const std::vector<uint8_t> noteOff60 { 0x80, 60, 0 };

struct RenderedBlock
{
    RecordingEngine engine;
    ParameterBlock block;
    Transport transport;

    RenderedBlock (int numSamples, int maxSubBlockSize, const std::vector<Event>& events)
    {
        juce::MidiBuffer midi;
        for (const auto& e : events)
            midi.addEvent (e.bytes.data(), (int) e.bytes.size(), e.position);

        transport.bpm = 120.0;
        transport.ppq = 8.0;
        // 120 BPM at 48 kHz is 1/24000 quarter notes per sample.
        transport.ppqPerSample = 120.0 / 60.0 / 48000.0;

        // The buffer has at least one sample even in the empty-block cases.
        juce::AudioBuffer<float> buffer (2, juce::jmax (1, numSamples));
        // Set before rendering so each call can compare its block.
        engine.expectedBlock = &block;
        renderBlock (engine, block, transport, midi, buffer, numSamples, maxSubBlockSize);
    }
};

} // namespace

TEST (BlockRendererTest, CutsRenderingAtEveryEventAndAtTheSubBlockSize)
{
    struct Case
    {
        const char* what;
        int numSamples, maxSubBlockSize;
        std::vector<Event> events;
        const char* calls;
    };
    // Each render ends at the earliest of the next event, the last cut plus maxSubBlockSize, the
    // next multiple of 512 and the block end. In "event inside a sub-block", the cut at 300 is
    // followed by one at 512, because the grid comes before 300 + 256 = 556. With size 128, the
    // cuts after 100 fall at 228, 356 and 484. Events at or past the end run after the last
    // render, and earlier ones before the first. A program change cuts without a call, CC 64 gives
    // S1 or S0, and CC 123 gives A.
    const Case cases[] = {
        { "no MIDI, 1000 samples in sub-blocks of 256", 1000, 256, {}, "R0+256 R256+256 R512+256 R768+232" },
        { "block equal to the sub-block size", 512, 512, {}, "R0+512" },
        { "note on at 100", 512, 512, { { 100, noteOn60 } }, "R0+100 N60 R100+412" },
        { "two events at one position", 512, 512, { { 100, noteOn60 }, { 100, noteOn64 } }, "R0+100 N60 N64 R100+412" },
        { "event at 0", 512, 512, { { 0, noteOn60 } }, "N60 R0+512" },
        { "event at the last sample", 512, 512, { { 511, noteOn60 } }, "R0+511 N60 R511+1" },
        { "event at the block end", 512, 512, { { 512, noteOn60 } }, "R0+512 N60" },
        { "event beyond the block", 512, 512, { { 600, noteOn60 } }, "R0+512 N60" },
        { "event before the block", 512, 512, { { -5, noteOn60 } }, "N60 R0+512" },
        { "event inside a sub-block", 600, 256, { { 300, noteOn60 } }, "R0+256 R256+44 N60 R300+212 R512+88" },
        { "large block: cut every 512 samples", 2048, 2048, {}, "R0+512 R512+512 R1024+512 R1536+512" },
        { "an event in a large block keeps the 512 grid", 1100, 4096, { { 700, noteOn60 } }, "R0+512 R512+188 N60 R700+324 R1024+76" },
        { "a smaller sub-block size counts from the last cut", 500, 128, { { 100, noteOn60 } }, "R0+100 N60 R100+128 R228+128 R356+128 R484+16" },
        { "ignored message still cuts", 512, 512, { { 100, { 0xC0, 5 } } }, "R0+100 R100+412" },
        { "note on then off", 512, 512, { { 10, noteOn60 }, { 20, noteOff60 } }, "R0+10 N60 R10+10 F60 R20+492" },
        { "controls", 64, 64, { { 0, { 0xB0, 64, 127 } }, { 0, { 0xB0, 64, 0 } }, { 1, { 0xB0, 123, 0 } } }, "S1 S0 R0+1 A R1+63" },
        { "empty block: events applied in order, nothing rendered", 0, 256, { { 0, noteOn60 }, { 0, noteOn64 }, { 5, noteOff60 } }, "N60 N64 F60" },
        { "empty block without MIDI", 0, 256, {}, "" },
    };

    for (const auto& c : cases)
    {
        RenderedBlock run (c.numSamples, c.maxSubBlockSize, c.events);
        EXPECT_EQ (run.engine.joined(), c.calls) << c.what;
        EXPECT_FALSE (run.engine.sawOtherBlock) << c.what;
    }
}

TEST (BlockRendererTest, EachRenderCallGetsTheTempoAndPositionOfItsFirstSample)
{
    RenderedBlock run (1000, 256, { { 300, noteOn60 } });

    // Cuts at 256, 300, 512 and 768 on the 1000-sample block give five renders.
    ASSERT_EQ (run.engine.renders.size(), 5u);
    for (const auto& r : run.engine.renders)
    {
        EXPECT_EQ (r.bpm, 120.0);
        // For example, the render starting at 300 gets 8 + 300/24000 = 8.0125.
        EXPECT_DOUBLE_EQ (r.ppq, 8.0 + r.start * run.transport.ppqPerSample) << r.start;
    }
}

TEST (BlockRendererTest, LargeHostBlocksVisitEverySequencerStepInOrder)
{
    // At 124 BPM and 48 kHz a 1/32 step lasts 2,903 samples; a 4096-sample block spans 1.4.
    RecordingEngine engine;
    ParameterBlock block;
    engine.expectedBlock = &block;
    Transport transport;
    transport.bpm = 124.0;
    transport.ppqPerSample = 124.0 / 60.0 / 48000.0;
    juce::AudioBuffer<float> buffer (2, 4096);
    const juce::MidiBuffer midi;

    constexpr int numBlocks = 32;
    for (int b = 0; b < numBlocks; ++b)
    {
        // Each block starts where the previous one ended.
        transport.ppq = b * 4096 * transport.ppqPerSample;
        renderBlock (engine, block, transport, midi, buffer, 4096, 4096);
    }

    std::vector<int> visited;
    for (const auto& r : engine.renders)
        if (const auto step = kx::sequencerStepAt (r.ppq, 0, 16); visited.empty() || visited.back() != step)
            visited.push_back (step);

    // Renders last at most 512 samples while a step lasts about 2903, so no step can be skipped.
    // That gives one visit per 0.125 quarter note up to the last render start.
    ASSERT_EQ (visited.size(), (size_t) std::floor (engine.renders.back().ppq / 0.125) + 1); // about 45
    for (size_t i = 0; i < visited.size(); ++i)
        ASSERT_EQ (visited[i], (int) (i % 16)) << "step number " << i;
}

TEST (BlockRendererTest, WritesControllerValuesIntoTheEngineFields)
{
    // Pitch bend data 0, 0 is the lowest bend, giving -1. Controller 1 at 127 gives a wheel of 1,
    // and the note on's velocity of 127 gives 1.0.
    RenderedBlock run (64, 64, { { 1, { 0xE0, 0, 0 } }, { 2, { 0xB0, 1, 127 } }, { 3, { 0xD0, 127 } }, { 4, { 0xA0, 60, 0 } }, { 5, { 0x90, 60, 127 } } });
    EXPECT_EQ (run.engine.pitchBend, -1.0f);
    EXPECT_EQ (run.engine.modWheel, 1.0f);
    EXPECT_EQ (run.engine.pressure, 0.0f); // the later aftertouch wins over the channel pressure
    EXPECT_EQ (run.engine.lastVelocity, 1.0f);
}
