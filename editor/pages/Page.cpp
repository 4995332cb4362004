/*
 * Builds each page control in one call: create it, bind it to the processor's parameter tree by
 * ID, style it, add a translated tooltip when one is given, then show it and hand it to the
 * matching vector. Each die is stored beside its card so placeDice can position it later.
 */
#include "editor/pages/Page.h"

#include "core/processor/VelkorProcessor.h"
#include "editor/Translation.h"

namespace
{
/** Adds the control above the page's other children and hands it to its owning vector. */
template <typename Control>
Control* showAndKeep (juce::Component& page, std::vector<std::unique_ptr<Control>>& owner, std::unique_ptr<Control> control)
{
    // The returned pointer stays valid after later push_backs, because reallocation moves only the
    // unique_ptr and not the control it owns.
    page.addAndMakeVisible (*control);
    owner.push_back (std::move (control));
    return owner.back().get();
}

void setTooltipIfGiven (juce::SettableTooltipClient& client, const juce::String& tooltip)
{
    // Controls made with an empty tooltip get no tooltip set at all.
    if (tooltip.isNotEmpty())
        client.setTooltip (tr (tooltip));
}
} // namespace

Page::Page (VelkorProcessor& processorToUse)
    : processor (&processorToUse)
{
}

Page::~Page() = default;

Knob* Page::addKnob (const juce::String& parameterId, const juce::String& label, juce::Colour colour, const juce::String& tooltip)
{
    auto knob = std::make_unique<Knob>();
    knob->attach (processor->apvts, parameterId, label);
    knob->slider.setColour (juce::Slider::rotarySliderFillColourId, colour);
    setTooltipIfGiven (knob->slider, tooltip);
    return showAndKeep (*this, knobs, std::move (knob));
}

ParamCombo* Page::addCombo (const juce::String& parameterId, const juce::String& tooltip)
{
    auto combo = std::make_unique<ParamCombo>();
    combo->attach (processor->apvts, parameterId);
    setTooltipIfGiven (*combo, tooltip);
    return showAndKeep (*this, combos, std::move (combo));
}

ParamToggle* Page::addToggle (const juce::String& parameterId, const juce::String& text, const juce::String& tooltip)
{
    auto toggle = std::make_unique<ParamToggle> (text);
    toggle->attach (processor->apvts, parameterId);
    setTooltipIfGiven (*toggle, tooltip);
    return showAndKeep (*this, toggles, std::move (toggle));
}

widgets::Card* Page::addCard (const juce::String& title, const juce::String& subtitle)
{
    auto card = std::make_unique<widgets::Card> (title, subtitle);
    // Index 0 puts the card behind every child already on the page. A card added after its
    // controls therefore still sits beneath them.
    addAndMakeVisible (*card, 0);
    cards.push_back (std::move (card));
    return cards.back().get();
}

void Page::addDice (widgets::Card* card, const char* section, juce::Colour colour)
{
    // A null card asserts in debug builds and is skipped with no die in release builds.
    jassert (card != nullptr);
    if (card == nullptr)
        return;

    auto die = std::make_unique<DiceButton>();
    die->colour = colour;
    die->setTooltip (tr ("Slumpa ") + tr (card->title) + tr (" inom gr\xc3\xa4nser som l\xc3\xa5ter bra. \xc3\x85NGRA tar tillbaka."));
    die->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Each click converts the stored section pointer to a String and passes it to the processor's
    // randomizeSection.
    die->onClick = [this, section] { processor->randomizeSection (juce::String::fromUTF8 (section)); };

    // Clearing the subtitle frees the right end of the header, where placeDice puts the die.
    card->subtitle = {};
    addAndMakeVisible (*die);
    dice.emplace_back (card, std::move (die));
}

void Page::placeDice()
{
    for (auto& [card, die] : dice)
    {
        const auto cardBounds = card->getBounds();
        die->setBounds (cardBounds.getRight() - 32, cardBounds.getY() + 6, 22, 22);
        // false leaves keyboard focus where it is. Raising each die keeps it above controls added
        // after it.
        die->toFront (false);
    }
}
