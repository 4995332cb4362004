/*
 * Shows one chamber's wavetable as four stacked traces, built from the four raw parameter values
 * looked up once at construction. A 50 ms timer compares the values' bit patterns with the last
 * look and repaints only on a change. paint reads the values again, builds each trace with
 * makeTrace from the shared bank's table and the chamber's phase warp, and draws from back to
 * front before the caption.
 */
#include "editor/widgets/WaveView.h"

#include "core/engine/TableReader.h"
#include "core/params/ParameterLayout.h"
#include "core/processor/VelkorProcessor.h"
#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "editor/Translation.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>

namespace widgets
{
namespace
{
// The order fixes the indices: readSettings takes 0 as table, 1 as position, 2 as warp mode and 3
// as warp amount.
constexpr const char* kWatchedSuffixes[] = { "tab", "pos", "vrid", "vridm" };

// Level 2 (512 samples) keeps enough harmonics for a small picture whatever the table.
constexpr int kTraceLevel = 2;
} // namespace

WaveView::WaveView (VelkorProcessor& processorToUse, bool showChamberB)
    : chamberB (showChamberB),
      bank (kx::getSharedTableBank())
{
    static_assert (std::size (kWatchedSuffixes) == std::tuple_size_v<decltype (rawValues)>);

    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = processorToUse.apvts.getRawParameterValue (chamberParamId (chamberB ? 1 : 0, kWatchedSuffixes[i]));

    startTimer (50);
}

WaveView::~WaveView()
{
    stopTimer();
}

void WaveView::timerCallback()
{
    std::array<uint32_t, 4> bits {};

    for (size_t i = 0; i < rawValues.size(); ++i)
    {
        const auto value = rawValues[i] != nullptr ? rawValues[i]->load (std::memory_order_relaxed) : 0.0f;
        // Bits are compared rather than floats, so an unchanged NaN does not repaint on every tick
        // and a change from 0 to -0 still counts.
        std::memcpy (&bits[i], &value, sizeof (value));
    }

    // The first tick always repaints, even if every value has the all-zero bit pattern that
    // lastBits starts with.
    if (looked && bits == lastBits)
        return;

    looked = true;
    lastBits = bits;
    repaint();
}

WaveView::Settings WaveView::readSettings() const
{
    auto raw = [this] (size_t i) { return rawValues[i] != nullptr ? rawValues[i]->load (std::memory_order_relaxed) : 0.0f; };

    Settings s;
    // Clamped so a stray value cannot index past the bank's tables.
    s.table = (int) kx::clampFinite (raw (0), 0.0f, (float) (kx::kNumTables - 1));
    s.position = kx::clampFinite (raw (1), 0.0f, 1.0f);
    s.warpMode = (int) kx::clampFinite (raw (2), -1.0f, 5.0f); // anything outside 0..4 is no warp
    s.warpAmount = raw (3);
    return s;
}

juce::String WaveView::getCaption() const
{
    const auto s = readSettings();
    // Position 0 gives frame 1, 1 gives 64, and 0.25 rounds 15.75 to 16, giving frame 17.
    const auto frame = juce::roundToInt (s.position * 63.0f) + 1;
    return tr (kx::tableNames[s.table]) + "  " + juce::String (frame) + "/64";
}

juce::Path WaveView::makeTrace (const kx::TableBank::Table& table, float position, int depth, const kx::PhaseWarp& warp, float width, float height)
{
    // Each depth moves 6 px right and 5 px up. The back trace (depth 3) starts at x 24, so the 36
    // px taken off the width leaves it ending 12 px before the right edge.
    const auto traceWidth = width - 36.0f;
    const auto scale = height * 0.38f;
    const auto dx = 6.0f * (float) depth + 6.0f;
    const auto y0 = height * 0.5f - 5.0f * (float) depth;

    // Each trace behind steps 0.08 lower. At position 0.2 the back trace would sit at -0.04, so it
    // is clamped to frame position 0.
    const auto framePosition = kx::clampFinite (position - 0.08f * (float) depth, 0.0f, 1.0f);
    const auto reader = kx::TableReader::make (table, kTraceLevel, framePosition);

    juce::Path path;
    path.preallocateSpace (3 * kPointsPerTrace);

    for (int i = 0; i < kPointsPerTrace; ++i)
    {
        // Phases run from 0 to 1 inclusive across the 161 points.
        const auto e = (float) i / (float) (kPointsPerTrace - 1);
        const auto value = reader.read (warp.apply (e));
        const auto x = traceWidth * e + dx;
        // Positive samples rise above the row y0, scaled to 38 % of the height.
        const auto y = y0 - value * scale;

        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    return path;
}

void WaveView::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (palette::background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    const auto s = readSettings();
    const auto& table = bank->tables[(size_t) s.table];
    const auto warp = kx::PhaseWarp::make (s.warpMode, s.warpAmount);
    const auto colour = chamberB ? palette::teal : palette::accent;

    // Drawn from depth 3 down to 0, so the front trace lands on top.
    for (int depth = kNumTraces - 1; depth >= 0; --depth)
    {
        const auto front = depth == 0;
        g.setColour (front ? colour : colour.withAlpha (0.18f));
        g.strokePath (makeTrace (table, s.position, depth, warp, width, height),
                      juce::PathStrokeType (front ? 1.8f : 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setColour (palette::dimText);
    g.setFont (captionFont());
    g.drawText (getCaption(), getCaptionArea(), juce::Justification::topLeft, true);
}

juce::Rectangle<int> WaveView::getCaptionArea() const
{
    return getLocalBounds().reduced (6, 3);
}

juce::Font WaveView::captionFont()
{
    return editorFont (9.0f, true);
}
} // namespace widgets
