#pragma once

#include "core/engine/PhaseWarp.h"
#include "core/wavetables/TableBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class VelkorProcessor;

namespace widgets
{
/** A chamber's wavetable at its position as four single-cycle traces, the current frame in front
    and three lower positions behind it, bent by the chamber's phase warp, with the table name
    and frame number as caption. It shows the stored parameter values, without modulation, and
    reads the table and warps the phase with the voice's own functions. */
class WaveView : public juce::Component,
                 public juce::Timer
{
public:
    /** chamberB false shows chamber A (a_tab, a_pos, a_vrid, a_vridm), true chamber B. Takes the
        shared wavetable bank, which may build it. */
    WaveView (VelkorProcessor& processor, bool chamberB);
    ~WaveView() override;

    void paint (juce::Graphics& g) override;

    /** Every 50 ms: repaints when any of the four parameters differs from the last look. */
    void timerCallback() override;

    /** Table name (translated), two spaces, frame 1..64, "/64", e.g. "PULS  1/64". */
    juce::String getCaption() const;

    /** Where the caption is drawn, from the top left, and its font. */
    juce::Rectangle<int> getCaptionArea() const;
    static juce::Font captionFont();

    static constexpr int kNumTraces = 4;
    static constexpr int kPointsPerTrace = 161;

    /** Trace `depth` (0 = front, 3 = back) of a view of the given size: the table at position
        - 0.08 x depth (clamped to 0..1), level 2, sampled at 161 warped phases. */
    static juce::Path makeTrace (const kx::TableBank::Table& table, float position, int depth, const kx::PhaseWarp& warp, float width, float height);

private:
    struct Settings
    {
        int table = 0;
        float position = 0.0f;
        int warpMode = 0;
        float warpAmount = 0.0f;
    };

    Settings readSettings() const;

    const bool chamberB;
    std::shared_ptr<kx::TableBank> bank;

    // tab, pos, vrid, vridm of the chamber, looked up once.
    std::array<std::atomic<float>*, 4> rawValues {};

    // Bit patterns of the raw values at the last look; every change, however small, differs.
    std::array<uint32_t, 4> lastBits {};
    bool looked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveView)
};
} // namespace widgets
