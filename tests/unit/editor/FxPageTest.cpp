/*
 * Checks the effects page: every control and card stands at its expected bounds with its label and
 * colour. The information text is painted only after the page has bounds, and only below the row
 * of cards. That text has distinct Swedish and English forms. The row and card tables go to
 * expectLayout, which compares them with what the page built for the given processor.
 */
#include "editor/pages/FxPage.h"
#include "editor/Palette.h"
#include "tests/unit/editor/EditorTestSupport.h"
#include "tests/unit/editor/PageLayoutCheck.h"

#include <gtest/gtest.h>

namespace
{
using Kind = ControlRow::Kind;

// Each entry gives the control kind, the parameter id it binds, its bounds on a 1090 × 516 page,
// and optionally a label and colour.
const std::vector<ControlRow> fxRows {
    { Kind::knob, "ch_hast", { 12, 52, 80, 62 }, "FART", palette::teal }, // each knob fills its column
    { Kind::knob, "ch_djup", { 92, 52, 80, 62 }, "DJUP", palette::teal },
    { Kind::knob, "ch_mix", { 172, 52, 80, 62 }, "MIX", palette::teal },
    { Kind::combo, "dl_tid", { 286, 34, 80, 22 } },
    { Kind::toggle, "dl_pingpong", { 372, 34, 90, 22 }, "PING-PONG" },
    { Kind::knob, "dl_aterk", { 286, 72, 80, 62 }, "\xc3\x85TERKOPPLING", palette::accent }, // 20 below the other rows
    { Kind::knob, "dl_ton", { 366, 72, 80, 62 }, "TON", palette::accent },
    { Kind::knob, "dl_mix", { 446, 72, 80, 62 }, "MIX", palette::accent },
    { Kind::knob, "rv_storlek", { 560, 52, 80, 62 }, "STORLEK", palette::hot },
    { Kind::knob, "rv_damp", { 640, 52, 80, 62 }, "D\xc3\x84MPNING", palette::hot },
    { Kind::knob, "rv_mix", { 720, 52, 80, 62 }, "MIX", palette::hot },
    { Kind::knob, "bredd", { 834, 52, 80, 62 }, "BREDD", palette::steel },
    { Kind::knob, "master", { 914, 52, 80, 62 }, "MASTER", palette::steel },
};

// Cards give title, bounds, a flag, an optional colour and an optional footnote; the flag is true
// for the first three cards and false for MASTER, which alone has a footnote.
const std::vector<CardRow> fxCards {
    { "CHORUS", { 0, 0, 266, 160 }, true, palette::teal },
    { "DELAY", { 274, 0, 266, 160 }, true, palette::accent },
    { "REVERB", { 548, 0, 266, 160 }, true, palette::hot },
    { "MASTER", { 822, 0, 268, 160 }, false, {}, "golvgaranti: limiter vid \xe2\x88\x92"
                                                 "0,3 dBFS" },
};

/** True when any pixel of the area has been painted. */
bool anythingPainted (const juce::Image& image, juce::Rectangle<int> area)
{
    // Scans row by row and stops at the first pixel with nonzero alpha; an empty area returns
    // false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}
} // namespace

TEST (FxPageTest, EveryControlCardAndDieStandsWhereTheLayoutTableSays)
{
    // Swedish is forced, so the page's labels match the Swedish labels in the tables.
    const ScopedLanguage swedish (false);
    VelkorProcessor processor;
    FxPage page (processor);
    page.setBounds (0, 0, 1090, 516);

    expectLayout (page, processor, fxRows, fxCards, 0);
}

TEST (FxPageTest, InformationTextIsPaintedOnlyOnceLaidOutAndOnlyBelowTheCards)
{
    VelkorProcessor processor;
    FxPage page (processor);
    // The image starts fully transparent, so any painted pixel shows up as nonzero alpha.
    juce::Image image (juce::Image::ARGB, 1090, 516, true);

    {
        juce::Graphics g (image);
        page.paint (g);
    }
    // Before setBounds the page has no size, and painting leaves every pixel empty.
    EXPECT_FALSE (anythingPainted (image, image.getBounds()));

    page.setBounds (0, 0, 1090, 516);
    {
        juce::Graphics g (image);
        page.paint (g);
    }
    // The second paint goes into the same image; the card row from y 0 to 160 must stay empty
    // while the area below holds the text.
    EXPECT_FALSE (anythingPainted (image, { 0, 0, 1090, 160 })); // the cards' row
    EXPECT_TRUE (anythingPainted (image, { 12, 176, 1066, 300 }));
}

TEST (FxPageTest, InformationTextIsOneEntryOfTheTranslationTable)
{
    // utf8 reads the raw Swedish source text; after the switch to English, tr must return a
    // different entry.
    const auto swedish = utf8 (FxPage::infoText);
    EXPECT_TRUE (swedish.contains ("i Bitwig."));

    const ScopedLanguage english (true);
    const auto translated = tr (FxPage::infoText);
    EXPECT_NE (translated, swedish);
    EXPECT_TRUE (translated.contains ("your DAW")) << translated;
}
