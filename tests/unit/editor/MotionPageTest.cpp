/*
 * Checks the motion page's layout: two envelopes, two LFOs, a step sequencer and two columns of
 * modulation slot rows. The control table is built in code from repeated patterns and checked by
 * expectLayout. Then each slot row's position, its index and its three parameter bindings are
 * checked.
 */
#include "editor/pages/MotionPage.h"
#include "editor/Palette.h"
#include "tests/unit/editor/EditorTestSupport.h"
#include "tests/unit/editor/PageLayoutCheck.h"

#include <gtest/gtest.h>

namespace
{
using Kind = ControlRow::Kind;

std::vector<ControlRow> motionRows()
{
    const char* const loopTip = "Envelopen b\xc3\xb6rjar om n\xc3\xa4r den \xc3\xa4r klar: en l\xc3\xa5ngsam, formbar LFO.";
    const char* const syncTip = "FRI = egen fart. Annars i takt med l\xc3\xa5ten.";
    const char* const restartTip = "B\xc3\xb6rjar om vid varje ton (per r\xc3\xb6st). Av = f\xc3\xb6ljer l\xc3\xa5ten, samma f\xc3\xb6r alla r\xc3\xb6ster.";

    // The fixed rows; the loops below append the repeated envelope and LFO controls.
    std::vector<ControlRow> rows {
        { Kind::toggle, "e3_loop", { 450, 7, 50, 20 }, "LOOP", {}, loopTip },
        { Kind::combo, "steg_takt", { 884, 154, 80, 22 } },
        { Kind::knob, "steg_len", { 884, 182, 58, 66 }, "L\xc3\x84NGD", palette::teal },
        { Kind::knob, "steg_glid", { 948, 182, 58, 66 }, "GLID", palette::teal },
    };

    const char* const labels[4] = { "ATTACK", "DECAY", "SUSTAIN", "RELEASE" };
    // The last step is 61, not 64, so the fourth knob ends at 258, inside the 266-wide card.
    const int offsets[4] = { 11, 75, 139, 200 }; // the last column is only 58 wide
    for (const auto& [prefix, left, colour] : { std::tuple ("e2_", 0, palette::teal), std::tuple ("e3_", 274, palette::hot) })
        for (int i = 0; i < 4; ++i)
            rows.push_back ({ Kind::knob, juce::String (prefix) + "adsr" [i], { left + offsets[i], 36, 58, 62 }, labels[i], colour });

    for (const auto& [prefix, left] : { std::pair ("lfo1_", 548), std::pair ("lfo2_", 822) })
    {
        const juce::String p (prefix);
        rows.push_back ({ Kind::combo, p + "form", { left + 10, 34, 156, 22 } });
        rows.push_back ({ Kind::combo, p + "synk", { left + 10, 62, 156, 22 }, "", {}, syncTip });
        rows.push_back ({ Kind::knob, p + "hast", { left + 172, 32, 58, 62 }, "FART", palette::accent });
        // The restart toggle sits 110 in from the right edge of its 266-wide card, at 156 from its
        // left.
        rows.push_back ({ Kind::toggle, p + "om", { left + 266 - 110, 7, 70, 20 }, "OMSTART", {}, restartTip });
    }

    return rows;
}

const std::vector<CardRow> motionCards {
    { "ENV 2", { 0, 0, 266, 112 }, true, palette::teal },
    { "ENV 3", { 274, 0, 266, 112 }, true, palette::hot },
    { "LFO 1", { 548, 0, 266, 112 }, true, palette::accent },
    { "LFO 2", { 822, 0, 266, 112 }, true, palette::accent },
    { "STEGVERK", { 0, 120, 1090, 140 }, true, palette::teal },
    { "SLADDAR", { 0, 268, 1090, 248 }, true, palette::accent },
};
} // namespace

TEST (MotionPageTest, EveryControlCardAndDieStandsWhereTheLayoutTableSays)
{
    const ScopedLanguage swedish (false);
    VelkorProcessor processor;
    MotionPage page (processor);
    page.setBounds (0, 0, 1090, 516);

    expectLayout (page, processor, motionRows(), motionCards, 1 + MotionPage::kNumSlots);
    EXPECT_EQ (page.stepEditor.getBounds(), juce::Rectangle<int> (12, 150, 860, 100));
}

TEST (MotionPageTest, SlotRowsFillTwoColumnsInOrderAndBindTheirOwnSlot)
{
    VelkorProcessor processor;
    MotionPage page (processor);
    page.setBounds (0, 0, 1090, 516);

    for (int i = 0; i < MotionPage::kNumSlots; ++i)
    {
        auto& row = *page.slotRows[i];
        const auto slot = "m" + juce::String (i + 1) + "_";
        // Slots 0–7 fill the left column at x 10 and the rest the right column at x 551, each row
        // 26 high from y 300; slot 9 therefore sits at (551, 326).
        const int x = i < 8 ? 10 : 551;
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (x, 300 + 26 * (i % 8), 529, 26)) << slot;
        EXPECT_EQ (row.slotIndex, i);
        // Each row binds to its own slot's parameters; slot 0, for example, binds m1_kalla, m1_mal
        // and m1_mangd.
        expectBoundTo (row.sourceBox, processor, slot + "kalla");
        expectBoundTo (row.targetBox, processor, slot + "mal");
        expectBoundTo (row.amountSlider, processor, slot + "mangd");
    }
}
