/*
 * Builds the sound-source page in the constructor, each control bound by parameter ID through
 * Page's add calls. It makes two chambers from one loop, then hub, noise, drive, voices, two
 * filters, routing and amp. resized places every card and control at fixed pixels in a 1090 x 516
 * space and finishes with placeDice, which needs the card bounds set first. The two wave views are
 * members shown directly rather than Page controls.
 */
#include "editor/pages/MotorPage.h"

#include "editor/KrevLnF.h"
#include "editor/Palette.h"
#include "editor/Translation.h"
#include "editor/pages/KnobRow.h"

namespace
{
// Each chamber card is 250 pixels tall, so chamber B starts after A plus an 8-pixel gap: 250 + 8 =
// 258.
constexpr int kChamberTop[2] = { 0, 258 };
} // namespace

MotorPage::MotorPage (VelkorProcessor& processorToUse)
    : Page (processorToUse),
      waveA (processorToUse, false),
      waveB (processorToUse, true)
{
    for (int c = 0; c < 2; ++c)
    {
        // Index 0 is chamber A on the accent colour and index 1 is chamber B on teal. Every
        // chamber ID is the prefix plus a suffix, so "a_" with "pos" gives "a_pos".
        const juce::String prefix = c == 0 ? "a_" : "b_";
        const auto colour = c == 0 ? palette::accent : palette::teal;

        chamberCards[c] = addCard (c == 0 ? "KAMMARE A" : "KAMMARE B", {});
        tableBoxes[c] = addCombo (prefix + "tab", utf8 ("Vilken v\xc3\xa5gtabell. Alla 24 \xc3\xa4r framr\xc3\xa4knade i VELKOR."));
        warpBoxes[c] = addCombo (prefix + "vrid", utf8 ("Vridning av fasen: B\xc3\x96J, SPEGEL, SYNK eller KVANT."));

        // The nine dials follow the order noted on chamberKnobs. resized relies on that order:
        // dials 0 and 1 go beside the warp box, and 2 to 8 go along the bottom row.
        auto* dials = chamberKnobs[c];
        dials[0] = addKnob (prefix + "pos", "POSITION", colour, "Var i tabellen: 64 bildrutor som glider in i varandra.");
        dials[1] = addKnob (prefix + "vridm", "VRID", colour, {});
        dials[2] = addKnob (prefix + "niva", utf8 ("NIV\xc3\x85"), colour, {});
        dials[3] = addKnob (prefix + "okt", "OKTAV", colour, {});
        dials[4] = addKnob (prefix + "semi", "HALVTON", colour, {});
        dials[5] = addKnob (prefix + "fin", "FIN", colour, {});
        dials[6] = addKnob (prefix + "uni", "UNISON", colour, utf8 ("1\xe2\x80\x93"
                                                                    "7 r\xc3\xb6ster per ton."));
        dials[7] = addKnob (prefix + "det", "DETUNE", colour, {});
        dials[8] = addKnob (prefix + "sprid", "STEREO", colour, {});
    }

    addAndMakeVisible (waveA);
    addAndMakeVisible (waveB);

    hubCard = addCard ("NAV", {});
    hubKnobs[0] = addKnob ("nav_kvot", "KVOT", palette::hot, utf8 ("Navets frekvens i f\xc3\xb6rh\xc3\xa5llande till tonen."));
    hubKnobs[1] = addKnob ("nav_a", utf8 ("NAV \xe2\x86\x92 A"), palette::hot, {});
    hubKnobs[2] = addKnob ("nav_b", utf8 ("NAV \xe2\x86\x92 B"), palette::hot, {});
    hubKnobs[3] = addKnob ("b_till_a", utf8 ("B \xe2\x86\x92 A"), palette::hot, "Kammare B fasmodulerar kammare A.");

    noiseCard = addCard ("BRUS", {});
    noiseKnobs[0] = addKnob ("brus", utf8 ("NIV\xc3\x85"), palette::steel, {});
    noiseKnobs[1] = addKnob ("brusfarg", utf8 ("F\xc3\x84RG"), palette::steel, {});

    driveCard = addCard ("DRIV", {});
    driveTypeBox = addCombo ("driv_typ", {});
    KrevLnF::setComboBoxTextHeight (*driveTypeBox, 11.0f); // "RECTIFIED" beside the knob
    driveKnob = addKnob ("driv", "DRIV", palette::hot, {});

    voiceCard = addCard (utf8 ("R\xc3\x96STER"), {});
    voiceModeBox = addCombo ("rostlage", "POLY, MONO eller LEGATO (glider utan att starta om envelopen).");
    voiceKnobs[0] = addKnob ("glid", "GLID", palette::accent, {});
    voiceKnobs[1] = addKnob ("bojning", utf8 ("B\xc3\x96JNING"), palette::accent, {});
    voiceKnobs[2] = addKnob ("poly", "POLY", palette::accent, {});
    voiceKnobs[3] = addKnob ("niva", utf8 ("NIV\xc3\x85"), palette::accent, {});
    voiceKnobs[4] = addKnob ("anslag", "ANSLAG", palette::accent, {});

    // Index 0 builds FILTER 1 on "f1_" and index 1 builds FILTER 2 on "f2_". The four knobs follow
    // the order noted on filterKnobs.
    for (int f = 0; f < 2; ++f)
    {
        const juce::String prefix = f == 0 ? "f1_" : "f2_";

        filterCards[f] = addCard (f == 0 ? "FILTER 1" : "FILTER 2", {});
        filterTypeBoxes[f] = addCombo (prefix + "typ", utf8 ("LP 12/24, BP, HP, NOTCH, STEGE (fyrpolig), KAM (st\xc3\xa4md) eller FORMANT (vokaler)."));
        filterKnobs[f][0] = addKnob (prefix + "frek", "FREKVENS", palette::teal, {});
        filterKnobs[f][1] = addKnob (prefix + "res", "RESONANS", palette::teal, {});
        filterKnobs[f][2] = addKnob (prefix + "env", "ENV 2", palette::teal, {});
        filterKnobs[f][3] = addKnob (prefix + "key", "TANGENT", palette::teal, {});
    }

    routeBox = addCombo ("rutt", utf8 ("SERIE: filter 1 sen 2. PARALLELL: b\xc3\xa5"
                                       "da p\xc3\xa5 samma signal."));
    ampCard = addCard ("AMP", {});

    // The dice are added before the amp knobs, which come later in child order. placeDice brings
    // each die to the front, so those knobs cannot cover it.
    addDice (chamberCards[0], "a", palette::accent);
    addDice (chamberCards[1], "b", palette::teal);
    addDice (hubCard, "nav", palette::hot);
    addDice (noiseCard, "brus", palette::steel);
    addDice (driveCard, "driv", palette::hot);
    addDice (filterCards[0], "f1", palette::teal);
    addDice (filterCards[1], "f2", palette::teal);
    addDice (ampCard, "amp", palette::accent);

    ampKnobs[0] = addKnob ("amp_a", "ATTACK", palette::accent, {});
    ampKnobs[1] = addKnob ("amp_d", "DECAY", palette::accent, {});
    ampKnobs[2] = addKnob ("amp_s", "SUSTAIN", palette::accent, {});
    ampKnobs[3] = addKnob ("amp_r", "RELEASE", palette::accent, {});
}

MotorPage::~MotorPage() = default;

void MotorPage::resized()
{
    for (int c = 0; c < 2; ++c)
    {
        const int y0 = kChamberTop[c];
        auto* const* dials = chamberKnobs[c];

        // A chamber card spans x 0 to 430. Its wave view fills the top left, while the table box,
        // warp box and first two dials fill the top right.
        chamberCards[c]->setBounds (0, y0, 430, 250);
        (c == 0 ? waveA : waveB).setBounds (10, y0 + 30, 190, 88);
        tableBoxes[c]->setBounds (208, y0 + 30, 212, 24);
        warpBoxes[c]->setBounds (208, y0 + 60, 88, 24);
        dials[0]->setBounds (298, y0 + 58, kKnobWidth, kKnobHeight);
        dials[1]->setBounds (360, y0 + 58, kKnobWidth, kKnobHeight);

        // Dials 2 to 8 sit edge to edge, one kKnobWidth apart from x 10, in a row 125 pixels below
        // the chamber top.
        for (int column = 0; column < 7; ++column)
            dials[2 + column]->setBounds (10 + kKnobWidth * column, y0 + 125, kKnobWidth, kKnobHeight);
    }

    // The middle column runs from x 440 to 760. The hub comes first, then noise and drive side by
    // side at y 118 (110 + 8), then voices from y 236 down to 516.
    hubCard->setBounds (440, 0, 320, 110);
    layOutKnobRow ({ hubKnobs[0], hubKnobs[1], hubKnobs[2], hubKnobs[3] }, hubCard->getX() + 12, hubCard->getY() + 34, hubCard->getWidth() - 24, 74);

    noiseCard->setBounds (440, 118, 150, 110);
    layOutKnobRow ({ noiseKnobs[0], noiseKnobs[1] }, noiseCard->getX() + 10, noiseCard->getY() + 34, noiseCard->getWidth() - 20, 64);

    driveCard->setBounds (598, 118, 162, 110);
    driveTypeBox->setBounds (610, 154, 92, 24);
    driveKnob->setBounds (702, 152, kKnobWidth, kKnobHeight);

    voiceCard->setBounds (440, 236, 320, 280);
    voiceModeBox->setBounds (452, 272, 110, 24);
    // Voice dials take two rows, three then two, 78 pixels apart, so the second row starts at y
    // 388.
    layOutKnobRow ({ voiceKnobs[0], voiceKnobs[1], voiceKnobs[2] }, 452, 310, 296, 74);
    layOutKnobRow ({ voiceKnobs[3], voiceKnobs[4] }, 452, 388, 296, 74);

    // Two 150-pixel filter cards stack with 8-pixel gaps, and the amp card takes the rest: 516 -
    // 150 - 8 - 150 - 8 = 200 pixels, from y 316.
    auto rightColumn = juce::Rectangle<int> (770, 0, 320, 516);
    filterCards[0]->setBounds (rightColumn.removeFromTop (150));
    rightColumn.removeFromTop (8);
    filterCards[1]->setBounds (rightColumn.removeFromTop (150));
    rightColumn.removeFromTop (8);
    ampCard->setBounds (rightColumn);

    for (int f = 0; f < 2; ++f)
    {
        const auto card = filterCards[f]->getBounds();
        auto* const* dials = filterKnobs[f];
        // x 782 is the column's x 770 plus a 12-pixel inset. The width 296 leaves 12 pixels on the
        // right of the 320-pixel card.
        layOutKnobRow ({ dials[0], dials[1], dials[2], dials[3] }, 782, card.getY() + 42, 296, 74);
    }
    layOutKnobRow ({ ampKnobs[0], ampKnobs[1], ampKnobs[2], ampKnobs[3] }, 782, ampCard->getY() + 42, 296, 74);

    const auto filter2 = filterCards[1]->getBounds();
    // The route box sits in filter 2's bottom-left corner, 30 pixels up from its bottom edge.
    routeBox->setBounds (filter2.getX() + 12, filter2.getBottom() - 30, 110, 22);

    for (int f = 0; f < 2; ++f)
    {
        const auto card = filterCards[f]->getBounds();
        // Each type box ends 40 pixels from its card's right edge. That leaves the corner where
        // placeDice puts the 22-pixel die, 32 to 10 pixels in.
        filterTypeBoxes[f]->setBounds (card.getRight() - 146, card.getY() + 6, 106, 22);
    }

    placeDice();
}
