/*
 * Tests of widgets::SlotRow, a row holding two combo boxes and an amount slider bound to one
 * slot's parameters in a VelkorProcessor. The tests set parameters through the processor's apvts
 * and check the amount text, the combo selections, the layout at fixed sizes and the rendered
 * amount bar.
 */
#include "editor/widgets/SlotRow.h"
#include "core/params/ParameterLayout.h"
#include "core/processor/VelkorProcessor.h"
#include "editor/KrevLnF.h"
#include "tests/unit/editor/EditorTestSupport.h"
#include "tests/unit/editor/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
class SlotRowTest : public testing::Test
{
protected:
    VelkorProcessor processor;
};

TEST_F (SlotRowTest, AmountTextIsTheSignedRoundedPercentage)
{
    widgets::SlotRow row (processor, 0);

    // Signed, rounded percentage: 0.004 rounds to 0 but keeps its plus, while -0.004 and 0 both
    // show "0".
    const std::pair<float, const char*> cases[] = { { 0.5f, "+50" }, { 0.0f, "0" }, { -0.25f, "-25" }, { 0.004f, "+0" }, { -0.004f, "0" }, { 1.0f, "+100" }, { -1.0f, "-100" } };
    for (const auto& [amount, text] : cases)
    {
        // The row under test is slot 0, whose amount parameter is m1_mangd.
        setParameter (processor.apvts, "m1_mangd", amount);
        EXPECT_EQ (row.getAmountText(), text) << amount;
    }
}

TEST_F (SlotRowTest, EachRowBindsTheThreeParametersOfItsSlot)
{
    // The first slot, a middle one and the last of 16; the neighbour wraps from 15 to 0.
    for (const int slot : { 0, 6, 15 })
    {
        widgets::SlotRow row (processor, slot);
        EXPECT_EQ (row.sourceBox.getNumItems(), 20);
        EXPECT_EQ (row.targetBox.getNumItems(), 27);

        setParameter (processor.apvts, slotParamId (slot, "kalla"), 3.0f);
        setParameter (processor.apvts, slotParamId (slot, "mal"), 25.0f);
        setParameter (processor.apvts, slotParamId (slot, "mangd"), -0.75f);
        // Each combo id is one above the parameter value: 3 selects id 4 and 25 selects id 26.
        EXPECT_EQ (row.sourceBox.getSelectedId(), 4);
        EXPECT_EQ (row.targetBox.getSelectedId(), 26);
        EXPECT_NEAR (row.amountSlider.getValue(), -0.75, 1.0e-6);

        // A neighbour's parameters leave the row alone.
        setParameter (processor.apvts, slotParamId ((slot + 1) % 16, "mangd"), 0.9f);
        EXPECT_NEAR (row.amountSlider.getValue(), -0.75, 1.0e-6);

        // A double-click resets the amount to exactly 0.
        row.amountSlider.mouseDoubleClick (mouseEventOn (row.amountSlider, 2));
        EXPECT_EQ (rawValue (processor.apvts, slotParamId (slot, "mangd")), 0.0f);
    }
}

TEST_F (SlotRowTest, LaysOutFromTheLeftAndNeverGivesANegativeSize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> source, target, amount;
    };

    // Widths shrink from the full 529 to 200, where the amount slider gets width 0 at x 200, and
    // down to 15 by 6, where the boxes clamp to width 0 rather than going negative.
    const Case cases[] = {
        { 529, 26, { 23, 1, 118, 24 }, { 147, 1, 138, 24 }, { 292, 4, 237, 18 } },
        { 200, 26, { 23, 1, 118, 24 }, { 147, 1, 52, 24 }, { 200, 4, 0, 18 } },
        { 15, 6, { 16, 1, 0, 4 }, { 16, 1, 0, 4 }, { 15, 4, 0, 0 } },
    };

    widgets::SlotRow row (processor, 3);
    for (const auto& c : cases)
    {
        row.setSize (c.width, c.height);
        EXPECT_EQ (row.sourceBox.getBounds(), c.source) << c.width;
        EXPECT_EQ (row.targetBox.getBounds(), c.target) << c.width;
        EXPECT_EQ (row.amountSlider.getBounds(), c.amount) << c.width;
    }
}

TEST_F (SlotRowTest, AmountBarGrowsFromTheZeroMark)
{
    // The bar runs from x 292 to 529; its zero mark is at 410. Points on both sides of it:
    constexpr int farLeft = 300, left = 380, right = 440, farRight = 490;

    struct Case
    {
        float amount;
        std::vector<int> filled;
    };
    const Case cases[] = {
        { 0.0f, {} },
        { 0.5f, { right } },
        { -0.5f, { left } },
        { 1.0f, { right, farRight } },
        { -1.0f, { farLeft, left } },
    };

    // KrevLnF draws the bar, so it is set before the snapshot and cleared again at the end.
    KrevLnF lookAndFeel;
    widgets::SlotRow row (processor, 0);
    row.setLookAndFeel (&lookAndFeel);
    row.setSize (529, 26);

    for (const auto& c : cases)
    {
        setParameter (processor.apvts, "m1_mangd", c.amount);
        const auto image = row.createComponentSnapshot (row.getLocalBounds());
        for (const int x : { farLeft, left, right, farRight })
        {
            const auto filled = std::find (c.filled.begin(), c.filled.end(), x) != c.filled.end();
            // Alpha above 100 at y 13 counts as filled: a positive amount fills right of 410 and
            // reaches 490 at +1, and a negative amount mirrors this.
            EXPECT_EQ (image.getPixelAt (x, 13).getAlpha() > 100, filled) << c.amount << " at " << x;
        }
    }

    row.setLookAndFeel (nullptr);
}
} // namespace
