#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** Tempo and song position of one audio block. Hosts without a song position (the standalone
    player among them) get the processor's own running position, so the sequencer and synced
    LFOs keep moving. */
struct Transport
{
    static constexpr double kDefaultBpm = 124.0;

    double bpm = kDefaultBpm;
    double ppq = 0.0;           // quarter-note position of the block's first sample
    double ppqPerSample = 0.0;

    /** Audio thread. ownPpq is where the processor's own position has run to. */
    static Transport read (juce::AudioPlayHead* playHead, double ownPpq, double sampleRate) noexcept
    {
        Transport t;
        t.ppq = ownPpq;

        if (playHead != nullptr)
        {
            if (const auto position = playHead->getPosition())
            {
                if (const auto hostBpm = position->getBpm(); hostBpm.hasValue() && std::isfinite (*hostBpm))
                    t.bpm = *hostBpm;
                if (const auto hostPpq = position->getPpqPosition(); hostPpq.hasValue() && std::isfinite (*hostPpq))
                    t.ppq = *hostPpq;
            }
        }

        t.bpm = t.bpm < 30.0 ? 30.0 : std::min (300.0, t.bpm);
        t.ppqPerSample = sampleRate > 0.0 ? t.bpm / 60.0 / sampleRate : 0.0;
        return t;
    }
};
