/*
 * Tests WaveView's trace geometry, warp handling, caption, repaint decisions, allocation-free
 * timer ticks and paint colours. pointsOf flattens a path into its vertices, and tableValue
 * rebuilds the expected sample straight from a table's data. The tests then compare makeTrace
 * output point by point against that reference. Timer-driven tests stop the view's timer and call
 * timerCallback themselves, so each tick happens exactly where the test places it.
 */
#include "editor/widgets/WaveView.h"
#include "core/dsp/EngineMath.h"
#include "core/processor/VelkorProcessor.h"
#include "core/dsp/HashRandom.h"
#include "editor/Palette.h"
#include "tests/unit/AllocationCounter.h"
#include "tests/unit/editor/EditorTestSupport.h"
#include "tests/unit/editor/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Collects the first point of each path element, giving one vertex per start or line segment.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        points.emplace_back (it.x1, it.y1);
    return points;
}

/** The table's level-2 value at frame coordinate 63 * position and phase u, read straight from
    the samples. */
float tableValue (const kx::TableBank::Table& table, float position, float u)
{
    // The 64 frames span position 0..1, so 0.24 gives g = 15.12 and blends frames 15 and 16 with
    // weight 0.12. At position 1, fj clamps to 63 so the last frame blends with itself.
    const auto g = 63.0f * position;
    const auto fi = (int) g;
    const auto fj = std::min (fi + 1, 63);
    // A frame holds 512 samples and & 511 wraps the index, so phase 0.25 reads sample 128 exactly
    // (sf = 0). The last sample interpolates toward sample 0.
    const auto s = 512.0f * u;
    const auto si = (int) s;
    const auto sf = s - (float) si;
    auto at = [&table, si, sf] (int frame) {
        const auto* level = table.samples.data() + table.frameOffset[frame][2];
        const auto a = level[si & 511];
        return a + (level[(si + 1) & 511] - a) * sf;
    };
    const auto a = at (fi);
    return a + (at (fj) - a) * (g - (float) fi);
}

constexpr float kWidth = 236.0f;
constexpr float kHeight = 100.0f;

class WaveViewTest : public testing::Test
{
protected:
    VelkorProcessor processor;
    std::shared_ptr<kx::TableBank> bank = kx::getSharedTableBank();
};

TEST_F (WaveViewTest, TracesReadTheirFramesBehindTheCurrentPosition)
{
    const auto& table = bank->tables[5];
    const auto noWarp = kx::PhaseWarp::make (0, 0.0f);

    // At 0.24 the back trace has reached frame 0; the front shows frame 15.12.
    const auto front = pointsOf (widgets::WaveView::makeTrace (table, 0.24f, 0, noWarp, kWidth, kHeight));
    const auto back = pointsOf (widgets::WaveView::makeTrace (table, 0.24f, 3, noWarp, kWidth, kHeight));
    // 161 points means 160 segments, so point i sits at phase i / 160.
    ASSERT_EQ (front.size(), 161u);
    ASSERT_EQ (back.size(), 161u);

    for (size_t i = 0; i < front.size(); ++i)
    {
        const auto e = (float) i / 160.0f;
        // Each step back shifts a trace 6 px right and 5 px up: depth 0 starts at x 6 and centres
        // at y 50, depth 3 at x 24 and y 35. Every trace is 200 px wide with a 38 px amplitude.
        EXPECT_NEAR (front[i].x, 200.0f * e + 6.0f, 1.0e-3f);
        EXPECT_NEAR (front[i].y, 50.0f - tableValue (table, 0.24f, e) * 38.0f, 1.0e-3f);
        EXPECT_NEAR (back[i].x, 200.0f * e + 24.0f, 1.0e-3f);
        EXPECT_NEAR (back[i].y, 35.0f - tableValue (table, 0.0f, e) * 38.0f, 1.0e-3f);
    }

    // At 0 every trace shows frame 0.
    const auto middle = pointsOf (widgets::WaveView::makeTrace (table, 0.0f, 2, noWarp, kWidth, kHeight));
    // Point 40 is phase 0.25, and depth 2 centres at y 40.
    EXPECT_NEAR (middle[40].y, 40.0f - tableValue (table, 0.0f, 0.25f) * 38.0f, 1.0e-3f);

    // At 1 the front shows the last frame alone.
    const auto last = pointsOf (widgets::WaveView::makeTrace (table, 1.0f, 0, noWarp, kWidth, kHeight));
    // At position 1, fi and fj are both 63 and phase 0.25 is sample 128, so no interpolation is
    // involved.
    EXPECT_NEAR (last[40].y, 50.0f - table.samples[(size_t) table.frameOffset[63][2] + 128] * 38.0f, 1.0e-3f);
}

TEST_F (WaveViewTest, TracesFollowTheWarp)
{
    struct Case
    {
        int mode;
        float amount;
        std::function<float (float)> phase;
    };

    // Each lambda gives the expected read phase for output phase e. For mode 1 at amount 0.5, e =
    // 0.13 maps to 0.25 and e = 0.26 to 0.5. The 2e-2 tolerance allows for interpolation across
    // the warp's corners.
    const Case cases[] = {
        { 0, 1.0f, [] (float e) { return e; } },
        { 1, 0.5f, [] (float e) { return e < 0.26f ? e * 0.5f / 0.26f : (e - 0.26f) * 0.5f / 0.74f + 0.5f; } },
        { 2, 1.0f, [] (float e) { return (e < 0.5f ? 2.0f * e : 2.0f - 2.0f * e) * 0.999f; } },
        { 3, 1.0f, [] (float e) { return e * 8.0f - std::floor (e * 8.0f); } }, // the cycle eight times
        { 4, 1.0f, [] (float e) { return e < 0.5f ? 0.0f : 0.5f; } }, // two levels
        { 9, 1.0f, [] (float e) { return e; } }, // unknown modes do not warp
    };

    const auto& table = bank->tables[1];
    for (const auto& c : cases)
    {
        const auto points = pointsOf (widgets::WaveView::makeTrace (table, 0.5f, 0, kx::PhaseWarp::make (c.mode, c.amount), kWidth, kHeight));
        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto e = (float) i / 160.0f;
            EXPECT_NEAR (points[i].y, 50.0f - tableValue (table, 0.5f, c.phase (e)) * 38.0f, 2.0e-2f) << "mode " << c.mode << ", point " << i;
        }
    }
}

TEST_F (WaveViewTest, CaptionNamesTableAndFrame)
{
    struct Case
    {
        bool chamberB, english;
        float table, position;
        const char* caption;
    };

    const Case cases[] = {
        { false, false, 1.0f, 0.0f, "S\xc3\x85GBLAD  1/64" }, // chamber A's default
        { false, true, 1.0f, 0.0f, "SAW BLADE  1/64" },
        { true, false, 0.0f, 0.0f, "VELKOR  1/64" }, // chamber B's default
        { false, false, 15.0f, 0.24f, "R\xc3\x96ST  16/64" },
        { true, false, 23.0f, 1.0f, "MOLN  64/64" },
    };

    for (const auto& c : cases)
    {
        // Each case sets its own language, and resetting the parameters keeps the previous case's
        // table and position from leaking in.
        const ScopedLanguage language (c.english);
        const auto prefix = juce::String (c.chamberB ? "b_" : "a_");
        processor.resetAllParametersToDefault();
        setParameter (processor.apvts, prefix + "tab", c.table);
        // The frame shown is 63 * position plus one, out of 64, so 0.24 gives 15.12 and reads
        // 16/64 while 1 reads 64/64.
        setParameter (processor.apvts, prefix + "pos", c.position);

        const widgets::WaveView view (processor, c.chamberB);
        EXPECT_EQ (view.getCaption(), utf8 (c.caption));
    }
}

TEST_F (WaveViewTest, EveryChangeOfItsOwnChamberRepaintsAndTheOtherChambersDoNot)
{
    widgets::WaveView view (processor, false);
    view.setBounds (0, 0, 236, 100);
    view.setVisible (true);
    // With the timer stopped, only the explicit timerCallback calls below look for changes, so
    // repaint counts are exact.
    view.stopTimer();
    auto& probe = RepaintProbe::attachTo (view);

    view.timerCallback(); // the first look always paints
    EXPECT_EQ (probe.count(), 1);

    struct Change
    {
        const char* id;
        float value;
        int repaints;
    };

    const Change changes[] = {
        { "a_vridm", 0.1f, 1 },
        { "a_vridm", 0.2f, 1 },
        { "b_vridm", 0.7f, 0 },
        { "b_pos", 0.7f, 0 },
        { "b_tab", 4.0f, 0 },
        { "a_tab", 23.0f, 1 },
        { "a_pos", 0.5f, 1 },
        { "a_pos", 0.5004f, 1 }, // lost in a single key at table 23
        { "a_vrid", 3.0f, 1 },
    };

    for (const auto& c : changes)
    {
        probe.clear();
        setParameter (processor.apvts, c.id, c.value);
        // The first tick after a change repaints at most once. The second tick has nothing new and
        // must leave the count unchanged.
        view.timerCallback();
        EXPECT_EQ (probe.count(), c.repaints) << c.id << " " << c.value;
        view.timerCallback();
        EXPECT_EQ (probe.count(), c.repaints) << "no second repaint for " << c.id;
    }

    // Two changes that cancel in a single key (pos + 0.1, vridm - 0.01) still repaint.
    probe.clear();
    // Both values change between two ticks, and the view must still notice even though the changes
    // would cancel out if combined into one value.
    setParameter (processor.apvts, "a_pos", 0.6004f);
    setParameter (processor.apvts, "a_vridm", 0.19f);
    view.timerCallback();
    EXPECT_EQ (probe.count(), 1);
}

TEST_F (WaveViewTest, TimerTicksAllocateNothing)
{
    widgets::WaveView view (processor, true);
    view.stopTimer();

    // The repeated 0.1 exercises the unchanged path and 0.2 the changed one. The counter is scoped
    // to the tick alone, so the parameter write's own allocations are not counted.
    for (const float position : { 0.1f, 0.1f, 0.2f })
    {
        setParameter (processor.apvts, "b_pos", position);
        const ScopedAllocationCounter counter;
        view.timerCallback();
        EXPECT_EQ (counter.count(), 0) << position;
    }
}

TEST_F (WaveViewTest, PaintsEachChamberInItsColourOnItsBackground)
{
    for (const bool chamberB : { false, true })
    {
        widgets::WaveView view (processor, chamberB);
        view.setBounds (0, 0, 236, 100);
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);

        int own = 0, other = 0;
        const auto ownColour = chamberB ? palette::teal : palette::accent;
        const auto otherColour = chamberB ? palette::accent : palette::teal;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Only exact colour matches are counted, so antialiased edge pixels count for
                // neither chamber. More than 20 exact pixels confirm the trace is drawn in its own
                // colour.
                own += c == ownColour ? 1 : 0;
                other += c == otherColour ? 1 : 0;
            }

        EXPECT_GT (own, 20) << chamberB;
        EXPECT_EQ (other, 0) << chamberB;

        // Right of every trace (the back one ends 12 px from the edge) lies the bare background.
        EXPECT_EQ (image.getPixelAt (230, 90), palette::background);
    }

    // However small, a view paints without trouble.
    for (const auto size : { juce::Point<int> (3, 2), juce::Point<int> (40, 5), juce::Point<int> (12, 40) })
    {
        // Sizes down to 3 x 2, and shapes very wide or very tall, must still yield a valid
        // snapshot.
        widgets::WaveView view (processor, false);
        view.setSize (size.x, size.y);
        EXPECT_TRUE (view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f).isValid());
    }
}
} // namespace
