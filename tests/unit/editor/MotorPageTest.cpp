/*
 * Checks the motor page. The page holds two chamber panels built alike and the central modulation,
 * noise, drive and voice controls. It also holds two filter panels and the amplitude envelope. The
 * expected rows are built in code by small builders and compared by expectLayout. Then it checks
 * that each wavetable display follows only its own chamber's position parameter.
 */
#include "editor/pages/MotorPage.h"
#include "editor/Palette.h"
#include "tests/unit/editor/EditorTestSupport.h"
#include "tests/unit/editor/PageLayoutCheck.h"

#include <gtest/gtest.h>

namespace
{
using Kind = ControlRow::Kind;

// Builds one chamber's rows: ids get the prefix, y values shift by y0, and knobs take the given
// colour.
std::vector<ControlRow> chamberRows (const juce::String& prefix, int y0, juce::Colour colour)
{
    auto id = [&] (const char* name) { return prefix + name; };

    std::vector<ControlRow> rows {
        { Kind::combo, id ("tab"), { 208, y0 + 30, 212, 24 }, "", {}, "Vilken v\xc3\xa5gtabell. Alla 24 \xc3\xa4r framr\xc3\xa4knade i VELKOR." },
        { Kind::combo, id ("vrid"), { 208, y0 + 60, 88, 24 }, "", {}, "Vridning av fasen: B\xc3\x96J, SPEGEL, SYNK eller KVANT." },
        { Kind::knob, id ("pos"), { 298, y0 + 58, 58, 62 }, "POSITION", colour, "Var i tabellen: 64 bildrutor som glider in i varandra." },
        { Kind::knob, id ("vridm"), { 360, y0 + 58, 58, 62 }, "VRID", colour },
    };

    // Each entry holds the parameter suffix, the label and the tooltip, where an empty tooltip
    // means the knob has none.
    const char* const row[7][3] = { { "niva", "NIV\xc3\x85", "" },
                                    { "okt", "OKTAV", "" },
                                    { "semi", "HALVTON", "" },
                                    { "fin", "FIN", "" },
                                    { "uni", "UNISON", "1\xe2\x80\x93"
                                                       "7 r\xc3\xb6ster per ton." },
                                    { "det", "DETUNE", "" },
                                    { "sprid", "STEREO", "" } };
    // Seven 58-wide knobs side by side from x 10; the last ends at 416, inside the 430-wide card.
    const int columnX[7] = { 10, 68, 126, 184, 242, 300, 358 };
    for (int column = 0; column < 7; ++column)
        rows.push_back ({ Kind::knob, id (row[column][0]), { columnX[column], y0 + 125, 58, 62 }, row[column][1], colour, row[column][2] });

    return rows;
}

std::vector<ControlRow> motorRows()
{
    // Chamber A at the top in accent; chamber B 258 lower in teal, matching the KAMMARE B card.
    auto rows = chamberRows ("a_", 0, palette::accent);
    const auto chamberB = chamberRows ("b_", 258, palette::teal);
    rows.insert (rows.end(), chamberB.begin(), chamberB.end());

    // Page coordinates for the middle cards; on the NAV card the knobs stand 74 apart at 460, 534,
    // 608 and 682.
    const std::vector<ControlRow> rest {
        { Kind::knob, "nav_kvot", { 460, 34, 58, 62 }, "KVOT", palette::hot, "Navets frekvens i f\xc3\xb6rh\xc3\xa5llande till tonen." },
        { Kind::knob, "nav_a", { 534, 34, 58, 62 }, "NAV \xe2\x86\x92 A", palette::hot },
        { Kind::knob, "nav_b", { 608, 34, 58, 62 }, "NAV \xe2\x86\x92 B", palette::hot },
        { Kind::knob, "b_till_a", { 682, 34, 58, 62 }, "B \xe2\x86\x92 A", palette::hot, "Kammare B fasmodulerar kammare A." },
        { Kind::knob, "brus", { 453, 152, 58, 62 }, "NIV\xc3\x85", palette::steel },
        { Kind::knob, "brusfarg", { 517, 152, 58, 62 }, "F\xc3\x84RG", palette::steel },
        { Kind::combo, "driv_typ", { 610, 154, 92, 24 } },
        { Kind::knob, "driv", { 702, 152, 58, 62 }, "DRIV", palette::hot },
        { Kind::combo, "rostlage", { 452, 272, 110, 24 }, "", {}, "POLY, MONO eller LEGATO (glider utan att starta om envelopen)." },
        { Kind::knob, "glid", { 460, 310, 58, 62 }, "GLID", palette::accent },
        { Kind::knob, "bojning", { 534, 310, 58, 62 }, "B\xc3\x96JNING", palette::accent },
        { Kind::knob, "poly", { 608, 310, 58, 62 }, "POLY", palette::accent },
        { Kind::knob, "niva", { 460, 388, 58, 62 }, "NIV\xc3\x85", palette::accent },
        { Kind::knob, "anslag", { 534, 388, 58, 62 }, "ANSLAG", palette::accent },
        { Kind::combo, "rutt", { 782, 278, 110, 22 }, "", {}, "SERIE: filter 1 sen 2. PARALLELL: b\xc3\xa5"
                                                              "da p\xc3\xa5 samma signal." },
        { Kind::knob, "amp_a", { 790, 358, 58, 62 }, "ATTACK", palette::accent },
        { Kind::knob, "amp_d", { 864, 358, 58, 62 }, "DECAY", palette::accent },
        { Kind::knob, "amp_s", { 938, 358, 58, 62 }, "SUSTAIN", palette::accent },
        { Kind::knob, "amp_r", { 1012, 358, 58, 62 }, "RELEASE", palette::accent },
    };
    rows.insert (rows.end(), rest.begin(), rest.end());

    const char* const filterType = "LP 12/24, BP, HP, NOTCH, STEGE (fyrpolig), KAM (st\xc3\xa4md) eller FORMANT (vokaler).";
    const char* const filterIds[2][5] = { { "f1_typ", "f1_frek", "f1_res", "f1_env", "f1_key" },
                                          { "f2_typ", "f2_frek", "f2_res", "f2_env", "f2_key" } };
    const char* const filterLabels[4] = { "FREKVENS", "RESONANS", "ENV 2", "TANGENT" };
    for (int f = 0; f < 2; ++f)
    {
        // The second filter card starts 158 lower, so its type box sits at y 164 and its knobs at
        // y 200.
        const int top = f == 0 ? 0 : 158;
        rows.push_back ({ Kind::combo, filterIds[f][0], { 944, top + 6, 106, 22 }, "", {}, filterType });
        for (int k = 0; k < 4; ++k)
            rows.push_back ({ Kind::knob, filterIds[f][k + 1], { 790 + 74 * k, top + 42, 58, 62 }, filterLabels[k], palette::teal });
    }

    return rows;
}

const std::vector<CardRow> motorCards {
    { "KAMMARE A", { 0, 0, 430, 250 }, true, palette::accent },
    { "KAMMARE B", { 0, 258, 430, 250 }, true, palette::teal },
    { "NAV", { 440, 0, 320, 110 }, true, palette::hot },
    { "BRUS", { 440, 118, 150, 110 }, true, palette::steel },
    { "DRIV", { 598, 118, 162, 110 }, true, palette::hot },
    { "R\xc3\x96STER", { 440, 236, 320, 280 }, false },
    { "FILTER 1", { 770, 0, 320, 150 }, true, palette::teal },
    { "FILTER 2", { 770, 158, 320, 150 }, true, palette::teal },
    { "AMP", { 770, 316, 320, 200 }, true, palette::accent },
};
} // namespace

TEST (MotorPageTest, EveryControlCardAndDieStandsWhereTheLayoutTableSays)
{
    // Swedish is forced, so the page's labels and tooltips match the Swedish ones in the tables.
    const ScopedLanguage swedish (false);
    VelkorProcessor processor;
    MotorPage page (processor);
    page.setBounds (0, 0, 1090, 516);

    expectLayout (page, processor, motorRows(), motorCards, 2);

    // Each display shows its own chamber: its frame number follows that chamber's position only.
    EXPECT_EQ (page.waveA.getBounds(), juce::Rectangle<int> (10, 30, 190, 88));
    EXPECT_EQ (page.waveB.getBounds(), juce::Rectangle<int> (10, 288, 190, 88));
    // Normalised 0 and 1 put A on its first and B on its last of 64 frames.
    processor.apvts.getParameter ("a_pos")->setValueNotifyingHost (0.0f);
    processor.apvts.getParameter ("b_pos")->setValueNotifyingHost (1.0f);
    // Opposite ends for the two chambers show that each caption reads its own chamber's position
    // and not the other's.
    EXPECT_TRUE (page.waveA.getCaption().endsWith (" 1/64")) << page.waveA.getCaption();
    EXPECT_TRUE (page.waveB.getCaption().endsWith (" 64/64")) << page.waveB.getCaption();
}
