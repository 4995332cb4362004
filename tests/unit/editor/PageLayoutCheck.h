/*
 * Test helpers that check a built page against tables of expected rows. expectLayout walks the
 * page's children once and matches each one to a ControlRow or CardRow by exact bounds. It hands
 * each control to expectControlMatches, which compares the control's texts and colour by kind and
 * then calls expectBoundTo to prove the binding by driving the parameter. Hit counts per row catch
 * missing or doubled children. The final checks pin the dice count, the dice's place at the front
 * of the z-order and the total child count.
 */
#pragma once

#include "core/processor/VelkorProcessor.h"
#include "editor/pages/Page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

/** One row of a page's layout table: a control, its parameter and where it stands. Texts are
    UTF-8 Swedish; an empty tooltip means the control has none. */
struct ControlRow
{
    // The kind decides which widget type expectControlMatches demands and which fields it
    // compares; combo rows ignore text and colour.
    enum class Kind
    {
        knob,
        combo,
        toggle
    };

    Kind kind;
    juce::String parameterId;
    juce::Rectangle<int> bounds;
    // Decoded from UTF-8 before comparing, so an empty string expects an empty label or button
    // text.
    const char* text = ""; // knob label or toggle text
    // Only knob rows compare this, against the slider's rotary fill colour.
    juce::Colour colour {}; // knob arc colour
    const char* tooltip = "";
};

// One expected card: its exact bounds find it among the page's children, and hasDie says whether a
// die of dieColour must sit in its top-right corner.
struct CardRow
{
    const char* title;
    juce::Rectangle<int> bounds;
    bool hasDie = true;
    juce::Colour dieColour {};
    const char* subtitle = "";
};

/** Moves the parameter to both ends of its range and checks that the control follows each time,
    which only a control bound to that parameter does. */
inline void expectBoundTo (juce::Component& control, VelkorProcessor& processor, const juce::String& parameterId)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    // An unknown id ends this function here, before any control is checked.
    ASSERT_NE (parameter, nullptr) << parameterId;

    // Both ends are used so that a control that happens to show one of the values by chance cannot
    // pass; the check follows each write at once, so the control must update synchronously.
    for (const float normalised : { 0.0f, 1.0f })
    {
        parameter->setValueNotifyingHost (normalised);
        // The value in the parameter's own range, which sliders and combo indices show; a choice
        // parameter with five choices maps 1.0 to 4.
        const auto value = parameter->convertFrom0to1 (normalised);

        // A Knob wraps a slider, so its inner slider is checked; a bare Slider is checked
        // directly.
        auto* slider = dynamic_cast<juce::Slider*> (&control);
        if (auto* knob = dynamic_cast<Knob*> (&control))
            slider = &knob->slider;

        if (slider != nullptr)
            EXPECT_NEAR (slider->getValue(), value, 1.0e-4 * juce::jmax (1.0f, std::abs (value))) << parameterId;
        else if (auto* combo = dynamic_cast<ParamCombo*> (&control))
            EXPECT_EQ (combo->getSelectedItemIndex(), juce::roundToInt (value)) << parameterId;
        else if (auto* toggle = dynamic_cast<ParamToggle*> (&control))
            EXPECT_EQ (toggle->getToggleState(), normalised >= 0.5f) << parameterId;
        else
            ADD_FAILURE() << parameterId << " is not a parameter control";
    }
}

// Checks one child against its row: it must be the widget type the kind names, with matching text,
// knob colour and tooltip, and it must then follow the row's parameter. A failed ASSERT returns
// from this function only, so expectLayout goes on with the next child.
inline void expectControlMatches (juce::Component& child, const ControlRow& row, VelkorProcessor& processor)
{
    const auto text = juce::String::fromUTF8 (row.text);
    const auto tooltip = juce::String::fromUTF8 (row.tooltip);

    if (row.kind == ControlRow::Kind::knob)
    {
        auto* knob = dynamic_cast<Knob*> (&child);
        ASSERT_NE (knob, nullptr) << row.parameterId;
        EXPECT_EQ (knob->label, text) << row.parameterId;
        EXPECT_EQ (knob->slider.findColour (juce::Slider::rotarySliderFillColourId), row.colour) << row.parameterId;
        EXPECT_EQ (knob->slider.getTooltip(), tooltip) << row.parameterId;
    }
    else if (row.kind == ControlRow::Kind::combo)
    {
        auto* combo = dynamic_cast<ParamCombo*> (&child);
        ASSERT_NE (combo, nullptr) << row.parameterId;
        EXPECT_EQ (combo->getTooltip(), tooltip) << row.parameterId;
    }
    else
    {
        auto* toggle = dynamic_cast<ParamToggle*> (&child);
        ASSERT_NE (toggle, nullptr) << row.parameterId;
        EXPECT_EQ (toggle->getButtonText(), text) << row.parameterId;
        EXPECT_EQ (toggle->getTooltip(), tooltip) << row.parameterId;
    }

    expectBoundTo (child, processor, row.parameterId);
}

/** Walks the page's children: every knob, combo box, toggle and card stands once at its table
    bounds with its binding, texts and colours, and the dice sit in front, each in the corner of a
    card that has one. Other children (the page's own widgets) are counted, not checked. */
inline void expectLayout (Page& page, VelkorProcessor& processor, const std::vector<ControlRow>& controls, const std::vector<CardRow>& cards, int otherChildren)
{
    // One counter per row, and each must end at exactly 1: a missing child leaves 0 and two
    // children at the same bounds give 2.
    std::vector<int> controlHits (controls.size(), 0);
    std::vector<int> cardHits (cards.size(), 0);
    // Collected in child order, which is the z-order the front check below compares.
    std::vector<juce::Component*> dice;

    for (auto* child : page.getChildren())
    {
        // Dice are matched by the corner they should occupy, not by table bounds: a card at (10,
        // 20, 300, 200) expects its die at (278, 26, 22, 22).
        if (auto* die = dynamic_cast<DiceButton*> (child))
        {
            const auto card = std::find_if (cards.begin(), cards.end(), [die] (const CardRow& c) {
                return c.hasDie && die->getBounds() == juce::Rectangle<int> (c.bounds.getRight() - 32, c.bounds.getY() + 6, 22, 22);
            });
            // An ASSERT inside the loop ends expectLayout at the first unmatched child, and the
            // count checks below are then skipped.
            ASSERT_TRUE (card != cards.end()) << "die at " << die->getBounds().toString();
            EXPECT_EQ (die->colour, card->dieColour) << card->title;
            dice.push_back (die);
        }
        else if (auto* card = dynamic_cast<widgets::Card*> (child))
        {
            // Matching is by exact bounds, so of two rows with equal bounds the first always wins
            // and the second's count stays 0.
            const auto row = std::find_if (cards.begin(), cards.end(), [card] (const CardRow& c) { return c.bounds == card->getBounds(); });
            ASSERT_TRUE (row != cards.end()) << "card at " << card->getBounds().toString();
            ++cardHits[(size_t) std::distance (cards.begin(), row)];
            EXPECT_EQ (card->title, juce::String::fromUTF8 (row->title));
            EXPECT_EQ (card->subtitle, juce::String::fromUTF8 (row->subtitle)) << row->title;
        }
        else if (dynamic_cast<Knob*> (child) != nullptr || dynamic_cast<ParamCombo*> (child) != nullptr
                 || dynamic_cast<ParamToggle*> (child) != nullptr)
        {
            const auto row = std::find_if (controls.begin(), controls.end(), [child] (const ControlRow& r) { return r.bounds == child->getBounds(); });
            ASSERT_TRUE (row != controls.end()) << "control at " << child->getBounds().toString();
            ++controlHits[(size_t) std::distance (controls.begin(), row)];
            expectControlMatches (*child, *row, processor);
        }
    }

    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ (controlHits[i], 1) << controls[i].parameterId;
    for (size_t i = 0; i < cards.size(); ++i)
        EXPECT_EQ (cardHits[i], 1) << cards[i].title;

    // One die per hasDie row, whether or not that card was found.
    const auto expectedDice = (size_t) std::count_if (cards.begin(), cards.end(), [] (const CardRow& c) { return c.hasDie; });
    EXPECT_EQ (dice.size(), expectedDice);

    const int numChildren = page.getNumChildComponents();
    // The dice must fill the last positions in order: with 10 children and 2 dice, they must sit
    // at indices 8 and 9.
    for (size_t i = 0; i < dice.size(); ++i)
        EXPECT_EQ (page.getIndexOfChildComponent (dice[i]), numChildren - (int) dice.size() + (int) i) << "dice stand in front";

    // Children of any type outside the checked branches are not inspected, so otherChildren is the
    // only place they are accounted for.
    EXPECT_EQ (numChildren, (int) (controls.size() + cards.size() + dice.size()) + otherChildren);
}
