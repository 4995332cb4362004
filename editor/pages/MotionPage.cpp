/*
 * Builds the motion page's controls in the constructor, each bound by parameter ID through Page's
 * add calls, and sets them at fixed pixel positions in resized. Dice go on only after every card
 * exists, and resized ends with placeDice because each die reads the card bounds set before it.
 * The sixteen slot rows are built and owned here, not by Page.
 */
#include "editor/pages/MotionPage.h"

#include "editor/Palette.h"
#include "editor/Translation.h"
#include "editor/pages/KnobRow.h"

namespace
{
constexpr const char* kEnvelopeLabels[4] = { "ATTACK", "DECAY", "SUSTAIN", "RELEASE" };
constexpr char kEnvelopeStages[4] = { 'a', 'd', 's', 'r' };
constexpr int kStepKnobHeight = 66;
} // namespace

MotionPage::MotionPage (VelkorProcessor& processorToUse)
    : Page (processorToUse),
      stepEditor (processorToUse)
{
    env2Card = addCard ("ENV 2", {});
    // Parameter IDs join the prefix and the stage letter, so stage 0 of ENV 2 binds "e2_a" and
    // stage 3 binds "e2_r".
    for (int i = 0; i < 4; ++i)
        env2Knobs[i] = addKnob (juce::String ("e2_") + kEnvelopeStages[i], kEnvelopeLabels[i], palette::teal, {});

    env3Card = addCard ("ENV 3", {});
    for (int i = 0; i < 4; ++i)
        env3Knobs[i] = addKnob (juce::String ("e3_") + kEnvelopeStages[i], kEnvelopeLabels[i], palette::hot, {});

    loopToggle = addToggle ("e3_loop", "LOOP", utf8 ("Envelopen b\xc3\xb6rjar om n\xc3\xa4r den \xc3\xa4r klar: en l\xc3\xa5ngsam, formbar LFO."));

    // Index 0 builds LFO 1 on the prefix "lfo1_", and index 1 builds LFO 2 on "lfo2_".
    for (int l = 0; l < 2; ++l)
    {
        const juce::String prefix = l == 0 ? "lfo1_" : "lfo2_";

        lfoCards[l] = addCard (l == 0 ? "LFO 1" : "LFO 2", {});
        lfoShapeBoxes[l] = addCombo (prefix + "form", {});
        lfoSyncBoxes[l] = addCombo (prefix + "synk", utf8 ("FRI = egen fart. Annars i takt med l\xc3\xa5ten."));
        lfoRateKnobs[l] = addKnob (prefix + "hast", "FART", palette::accent, {});
        lfoRestartToggles[l] = addToggle (prefix + "om", "OMSTART", utf8 ("B\xc3\xb6rjar om vid varje ton (per r\xc3\xb6st). Av = f\xc3\xb6ljer l\xc3\xa5ten, samma f\xc3\xb6r alla r\xc3\xb6ster."));
    }

    stepCard = addCard ("STEGVERK", {});
    // The step editor is a member rather than a Page control. Cards sit at the back, so it still
    // draws above its card.
    addAndMakeVisible (stepEditor);
    stepLengthKnob = addKnob ("steg_len", utf8 ("L\xc3\x84NGD"), palette::teal, {});
    stepGlideKnob = addKnob ("steg_glid", "GLID", palette::teal, {});
    stepRateBox = addCombo ("steg_takt", {});

    slotCard = addCard ("SLADDAR", {});

    addDice (env2Card, "e2", palette::teal);
    addDice (env3Card, "e3", palette::hot);
    addDice (lfoCards[0], "lfo1", palette::accent);
    addDice (lfoCards[1], "lfo2", palette::accent);
    addDice (stepCard, "steg", palette::teal);
    addDice (slotCard, "sladdar", palette::accent);

    for (int i = 0; i < kNumSlots; ++i)
    {
        slotRows[i] = std::make_unique<widgets::SlotRow> (processorToUse, i);
        addAndMakeVisible (*slotRows[i]);
    }
}

MotionPage::~MotionPage() = default;

void MotionPage::resized()
{
    env2Card->setBounds (0, 0, 266, 112);
    env3Card->setBounds (274, 0, 266, 112);

    // Each pair copies the card pointer and a pointer into its knob array. The four dials share a
    // row 36 pixels below the card top.
    for (auto [card, dials] : { std::pair (env2Card, env2Knobs), std::pair (env3Card, env3Knobs) })
        layOutKnobRow ({ dials[0], dials[1], dials[2], dials[3] }, card->getX() + 8, card->getY() + 36, card->getWidth() - 16, 64);

    // The toggle ends 40 pixels from the card's right edge. That keeps it clear of the 22-pixel
    // die, which placeDice puts 32 to 10 pixels in from that edge.
    loopToggle->setBounds (env3Card->getRight() - 90, env3Card->getY() + 7, 50, 20);

    // Two 266-pixel cards and an 8-pixel gap fill the strip's 542 pixels exactly, from x 548 to
    // the right edge at 1090.
    auto lfoStrip = juce::Rectangle<int> (548, 0, 542, 112);
    lfoCards[0]->setBounds (lfoStrip.removeFromLeft (266));
    lfoStrip.removeFromLeft (8);
    lfoCards[1]->setBounds (lfoStrip.removeFromLeft (266));

    for (int l = 0; l < 2; ++l)
    {
        const auto card = lfoCards[l]->getBounds();
        lfoShapeBoxes[l]->setBounds (card.getX() + 10, card.getY() + 34, 156, 22);
        lfoSyncBoxes[l]->setBounds (card.getX() + 10, card.getY() + 62, 156, 22);
        lfoRateKnobs[l]->setBounds (card.getX() + 172, card.getY() + 32, kKnobWidth, kKnobHeight);
        lfoRestartToggles[l]->setBounds (card.getRight() - 110, card.getY() + 7, 70, 20);
    }

    // This sits under the 112-pixel top row with an 8-pixel gap: 112 + 8 = 120. The slot card
    // starts at 120 + 140 + 8 = 268 and ends at 516.
    stepCard->setBounds (0, 120, 1090, 140);
    stepEditor.setBounds (12, 150, 860, 100);
    stepRateBox->setBounds (884, 154, 80, 22);
    stepLengthKnob->setBounds (884, 182, kKnobWidth, kStepKnobHeight);
    stepGlideKnob->setBounds (948, 182, kKnobWidth, kStepKnobHeight);

    slotCard->setBounds (0, 268, 1090, 248);

    // Slots 1 to 8 down the left column, 9 to 16 down the right.
    juce::Rectangle<int> columns[2] = { { 10, 300, 529, 208 }, { 551, 300, 529, 208 } };
    // i / 8 picks the column. Eight 26-pixel rows fill the 208-pixel height exactly, so slot index
    // 8 starts the right column at y 300.
    for (int i = 0; i < kNumSlots; ++i)
        slotRows[i]->setBounds (columns[i / 8].removeFromTop (26));

    placeDice();
}
