/*
 * Tests of Page's building blocks against a real VelkorProcessor: cards' z-order, die placement
 * after placeDice, tooltip handling and the undo step a die click makes. The fixture owns one
 * processor and a page built on it. lastDie reads the frontmost child, which the tests expect to
 * be the die once dice are placed.
 */
#include "editor/pages/Page.h"
#include "core/processor/VelkorProcessor.h"
#include "editor/Palette.h"
#include "tests/unit/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct PageTest : testing::Test
{
    // Returns null when the frontmost child is not a die, and the ASSERT_NE checks turn that into
    // a plain failure.
    DiceButton* lastDie()
    {
        return dynamic_cast<DiceButton*> (page.getChildren().getLast());
    }

    VelkorProcessor processor;
    // Declared after processor, so the processor is constructed before the page that takes it.
    Page page { processor };
};
} // namespace

TEST_F (PageTest, CardsLieBehindControlsAndDiceSitInTheirCardsCorner)
{
    auto* knob = page.addKnob ("a_niva", utf8 ("NIV\xc3\x85"), palette::teal, {});
    auto* chamber = page.addCard ("KAMMARE A", "vrid");
    auto* noise = page.addCard ("BRUS", "filter / sladdar");
    page.addDice (chamber, "a", palette::teal);

    // The card added last sits at index 0, behind the earlier one, so each new card goes to the
    // back.
    EXPECT_EQ (page.getIndexOfChildComponent (noise), 0);
    EXPECT_EQ (page.getIndexOfChildComponent (chamber), 1);
    EXPECT_GT (page.getIndexOfChildComponent (knob), 1);
    EXPECT_EQ (knob->slider.findColour (juce::Slider::rotarySliderFillColourId), palette::teal);
    EXPECT_TRUE (chamber->subtitle.isEmpty());
    EXPECT_EQ (noise->subtitle, "filter / sladdar");

    for (const auto& cardBounds : { juce::Rectangle<int> (10, 20, 300, 200), juce::Rectangle<int> (400, 5, 120, 60) })
    {
        chamber->setBounds (cardBounds);
        // The knob added after the dice lands in front; placeDice must bring the die back to the
        // front and move it to the card's new corner, e.g. (278, 26, 22, 22) for the first bounds.
        page.addKnob ("a_okt", "OKTAV", palette::accent, {}); // on top until placeDice
        page.placeDice();

        auto* die = lastDie();
        ASSERT_NE (die, nullptr);
        EXPECT_EQ (die->getBounds(), juce::Rectangle<int> (cardBounds.getRight() - 32, cardBounds.getY() + 6, 22, 22));
        EXPECT_EQ (die->colour, palette::teal);
        // A die that has not been clicked is expected to show face 5.
        EXPECT_EQ (die->face, 5);
    }
}

TEST_F (PageTest, TooltipsAreSetOnlyWhenGivenAndDiceTooltipsAreTranslatedWhole)
{
    // Switches to English for this scope; given tooltips are expected in translation, while
    // controls given none keep an empty tooltip.
    const ScopedLanguage english (true);
    auto* knob = page.addKnob ("a_niva", "VRID", palette::accent, {});
    auto* combo = page.addCombo ("a_tab", {});
    auto* toggle = page.addToggle ("lfo1_om", "OMSTART", "Kategori");
    page.addDice (page.addCard ("KAMMARE A", {}), "a", palette::accent);

    EXPECT_TRUE (knob->slider.getTooltip().isEmpty());
    EXPECT_TRUE (combo->getTooltip().isEmpty());
    EXPECT_EQ (toggle->getTooltip(), "Category");
    ASSERT_NE (lastDie(), nullptr);
    EXPECT_EQ (lastDie()->getTooltip(), "Randomize CHAMBER A within limits that sound good. UNDO takes it back.");
}

TEST_F (PageTest, DieRandomizesItsSectionAsOneUndoStep)
{
    page.addDice (page.addCard ("KAMMARE A", {}), "a", palette::accent);
    const auto stepsBefore = processor.getUndoDepth();

    lastDie()->triggerClick();
    // The message loop runs for up to 30 ms before the undo depth is read, so the click's effects
    // arrive even if they go through the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

    // The whole section's randomisation must count as a single undo step.
    EXPECT_EQ (processor.getUndoDepth(), stepsBefore + 1);
}
