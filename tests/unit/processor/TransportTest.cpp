/*
 * Checks Transport::read against a table of host play-head states: whether a play head exists,
 * whether it reports a position, and which of tempo and ppq position it carries, including
 * out-of-range and non-finite values. Each row is passed through a fake play head, and the
 * returned tempo, position and ppq-per-sample are compared with the row's expected values.
 */
#include "core/processor/Transport.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/** A play head that answers with whatever the test gives it. */
struct FakePlayHead : juce::AudioPlayHead
{
    // Returns the stored optional as it is, so leaving it empty gives the "play head without a
    // position" case.
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

} // namespace

TEST (TransportTest, ReadsTempoAndPositionOrFallsBackToItsOwn)
{
    // Each row holds the inputs (play head, host tempo and ppq, own ppq, sample rate) followed by
    // the three expected outputs.
    struct Case
    {
        const char* what;
        bool hasPlayHead, hasPosition;
        std::optional<double> hostBpm, hostPpq;
        double ownPpq, sampleRate;
        double bpm, ppq, ppqPerSample;
    };
    // The rows expect these rules: a missing or non-finite tempo gives 124, a finite tempo is
    // clamped to 30..300, a missing or non-finite host ppq gives the own ppq, a negative host ppq
    // is kept, and a sample rate at or below zero gives 0 ppq per sample. For example, 124 BPM at
    // 48000 Hz is 124 / 60 ≈ 2.067 beats a second, or about 4.31e-5 ppq per sample.
    const Case cases[] = {
        { "no play head", false, false, {}, {}, 3.5, 48000.0, 124.0, 3.5, 124.0 / 60.0 / 48000.0 },
        { "play head without a position", true, false, {}, {}, 3.5, 48000.0, 124.0, 3.5, 124.0 / 60.0 / 48000.0 },
        { "position without tempo or ppq", true, true, {}, {}, 3.5, 44100.0, 124.0, 3.5, 124.0 / 60.0 / 44100.0 },
        { "tempo but no ppq", true, true, 140.0, {}, 7.0, 48000.0, 140.0, 7.0, 140.0 / 60.0 / 48000.0 },
        { "ppq but no tempo", true, true, {}, 16.0, 7.0, 48000.0, 124.0, 16.0, 124.0 / 60.0 / 48000.0 },
        { "tempo and ppq", true, true, 90.0, 7.25, 0.0, 96000.0, 90.0, 7.25, 90.0 / 60.0 / 96000.0 },
        { "negative host ppq is kept", true, true, 120.0, -2.0, 5.0, 48000.0, 120.0, -2.0, 120.0 / 60.0 / 48000.0 },
        { "20 BPM", true, true, 20.0, 0.0, 0.0, 48000.0, 30.0, 0.0, 30.0 / 60.0 / 48000.0 },
        { "0 BPM", true, true, 0.0, 0.0, 0.0, 48000.0, 30.0, 0.0, 30.0 / 60.0 / 48000.0 },
        { "negative BPM", true, true, -10.0, 0.0, 0.0, 48000.0, 30.0, 0.0, 30.0 / 60.0 / 48000.0 },
        { "500 BPM", true, true, 500.0, 0.0, 0.0, 48000.0, 300.0, 0.0, 300.0 / 60.0 / 48000.0 },
        { "300 BPM is kept", true, true, 300.0, 0.0, 0.0, 48000.0, 300.0, 0.0, 300.0 / 60.0 / 48000.0 },
        { "30 BPM is kept", true, true, 30.0, 0.0, 0.0, 48000.0, 30.0, 0.0, 30.0 / 60.0 / 48000.0 },
        { "NaN tempo", true, true, kNaN, 4.0, 0.0, 48000.0, 124.0, 4.0, 124.0 / 60.0 / 48000.0 },
        { "infinite tempo", true, true, kInf, 4.0, 0.0, 48000.0, 124.0, 4.0, 124.0 / 60.0 / 48000.0 },
        { "NaN ppq", true, true, 100.0, kNaN, 9.0, 48000.0, 100.0, 9.0, 100.0 / 60.0 / 48000.0 },
        { "infinite ppq", true, true, 100.0, -kInf, 9.0, 48000.0, 100.0, 9.0, 100.0 / 60.0 / 48000.0 },
        { "sample rate 0", false, false, {}, {}, 1.0, 0.0, 124.0, 1.0, 0.0 },
        { "negative sample rate", true, true, 100.0, 2.0, 1.0, -44100.0, 100.0, 2.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        FakePlayHead playHead;
        if (c.hasPosition)
        {
            // Only the fields a row sets are present, so an absent tempo or ppq stays an empty
            // Optional.
            juce::AudioPlayHead::PositionInfo info;
            if (c.hostBpm)
                info.setBpm (*c.hostBpm);
            if (c.hostPpq)
                info.setPpqPosition (*c.hostPpq);
            playHead.position = info;
        }

        // A row without a play head passes nullptr, so read must fall back entirely on ownPpq.
        const auto t = Transport::read (c.hasPlayHead ? &playHead : nullptr, c.ownPpq, c.sampleRate);
        // Tempo and position are passed through or clamped rather than computed, so they are
        // compared exactly.
        EXPECT_EQ (t.bpm, c.bpm) << c.what;
        EXPECT_EQ (t.ppq, c.ppq) << c.what;
        // ppqPerSample is a quotient, so it is compared within a few ulps.
        EXPECT_DOUBLE_EQ (t.ppqPerSample, c.ppqPerSample) << c.what;
    }
}
