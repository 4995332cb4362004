/*
 * Builds the effects page from parameter knobs, a combo box, a toggle and dice placed on four
 * cards, and lays them out at fixed coordinates. The cards stand left to right with 8-unit gaps,
 * and each card's knobs go through layOutCardKnobs. The delay card's row is lowered to leave room
 * for its time box and ping-pong toggle above it. The information text is painted below the cards
 * in the current language.
 */
#include "editor/pages/FxPage.h"

#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "editor/Translation.h"
#include "editor/pages/KnobRow.h"

namespace
{
/** Knobs of a card stand in one row inside a 12-unit margin, each filling its 80-unit column so
    that a long label ("ÅTERKOPPLING") has the column's width; the dial keeps its size. */
void layOutCardKnobs (std::initializer_list<Knob*> knobs, juce::Rectangle<int> card, int rowOffset)
{
    // A 266-unit card leaves a 242-unit strip: three 80-unit columns take 240 of it, with knobs
    // 12, 92 and 172 units from the card's edge.
    layOutKnobRow (knobs, card.getX() + 12, card.getY() + rowOffset, card.getWidth() - 24, 80, 80);
}
} // namespace

// One entry of the translation table, line feeds included, so English swaps it whole.
const char* const FxPage::infoText = "Effekterna g\xc3\xa5r ocks\xc3\xa5 att styra med sladdar: v\xc3\xa4lj CHORUS, DELAY eller REVERB som m\xc3\xa5l, med en makro, STEGVERKET, modhjulet eller en LFO som inte startar om som k\xc3\xa4lla.\n\n"
                                  "Allt under \xe2\x80\x93"
                                  "0,3 dBFS sl\xc3\xa4pps igenom or\xc3\xb6rt. Toppar \xc3\xb6ver det tas av limitern, s\xc3\xa5 VELKOR klipper aldrig i Bitwig.";

FxPage::FxPage (VelkorProcessor& processorToUse)
    : Page (processorToUse)
{
    chorusCard = addCard ("CHORUS", {});
    chorusKnobs[0] = addKnob ("ch_hast", "FART", palette::teal, {});
    chorusKnobs[1] = addKnob ("ch_djup", "DJUP", palette::teal, {});
    chorusKnobs[2] = addKnob ("ch_mix", "MIX", palette::teal, {});

    delayCard = addCard ("DELAY", {});
    delayTimeBox = addCombo ("dl_tid", {});
    delayKnobs[0] = addKnob ("dl_aterk", utf8 ("\xc3\x85TERKOPPLING"), palette::accent, {});
    delayKnobs[1] = addKnob ("dl_ton", "TON", palette::accent, {});
    delayKnobs[2] = addKnob ("dl_mix", "MIX", palette::accent, {});
    pingPongToggle = addToggle ("dl_pingpong", "PING-PONG", {});

    reverbCard = addCard ("REVERB", {});
    reverbKnobs[0] = addKnob ("rv_storlek", "STORLEK", palette::hot, {});
    reverbKnobs[1] = addKnob ("rv_damp", utf8 ("D\xc3\x84MPNING"), palette::hot, {});
    reverbKnobs[2] = addKnob ("rv_mix", "MIX", palette::hot, {});

    // The literal is split after the escape because the 0 that follows is a hex digit and would
    // otherwise be read into the \x escape; the info text is split the same way.
    masterCard = addCard ("MASTER", utf8 ("golvgaranti: limiter vid \xe2\x88\x92"
                                          "0,3 dBFS"));

    addDice (chorusCard, "chorus", palette::teal);
    addDice (delayCard, "delay", palette::accent);
    addDice (reverbCard, "reverb", palette::hot);

    masterKnobs[0] = addKnob ("bredd", "BREDD", palette::steel, {});
    masterKnobs[1] = addKnob ("master", "MASTER", palette::steel, {});
}

FxPage::~FxPage() = default;

void FxPage::paint (juce::Graphics& g)
{
    g.setColour (palette::dimText);
    g.setFont (editorFont (12.5f));
    // infoArea is empty before the first resized, so the text then gets a zero-size box; it is
    // fitted into at most six lines.
    g.drawFittedText (tr (infoText),
                      infoArea.getX() + 12,
                      infoArea.getY(),
                      juce::jmax (0, infoArea.getWidth() - 24),
                      juce::jmax (0, infoArea.getHeight()),
                      juce::Justification::topLeft,
                      6,
                      0.0f);
}

void FxPage::resized()
{
    chorusCard->setBounds (0, 0, 266, 160);
    delayCard->setBounds (274, 0, 266, 160);
    reverbCard->setBounds (548, 0, 266, 160);
    // 822 + 268 = 1090, so the four cards fill the page width exactly.
    masterCard->setBounds (822, 0, 268, 160);

    layOutCardKnobs ({ chorusKnobs[0], chorusKnobs[1], chorusKnobs[2] }, chorusCard->getBounds(), 52);
    // Lowered by 20 units because the time box and the toggle take up 34 to 56 units below the
    // card's top.
    layOutCardKnobs ({ delayKnobs[0], delayKnobs[1], delayKnobs[2] }, delayCard->getBounds(), 72);
    layOutCardKnobs ({ reverbKnobs[0], reverbKnobs[1], reverbKnobs[2] }, reverbCard->getBounds(), 52);
    layOutCardKnobs ({ masterKnobs[0], masterKnobs[1] }, masterCard->getBounds(), 52);

    const auto delay = delayCard->getBounds();
    delayTimeBox->setBounds (delay.getX() + 12, delay.getY() + 34, 80, 22);
    pingPongToggle->setBounds (delay.getX() + 98, delay.getY() + 34, 90, 22);

    infoArea = { 0, 176, 1090, 300 };

    placeDice();
}
