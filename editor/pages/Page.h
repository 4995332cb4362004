#pragma once

#include "editor/widgets/Card.h"
#include "editor/widgets/DiceButton.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/ParamCombo.h"
#include "editor/widgets/ParamToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

class VelkorProcessor;

/** The common base of the editor's pages: owns every control a page makes and builds each one
    (create, bind, style, show) in one call. Derived pages lay themselves out in their own resized,
    which ends with placeDice. */
class Page : public juce::Component
{
public:
    explicit Page (VelkorProcessor& processor);
    ~Page() override;

    Knob* addKnob (const juce::String& parameterId, const juce::String& label, juce::Colour colour, const juce::String& tooltip);
    ParamCombo* addCombo (const juce::String& parameterId, const juce::String& tooltip);
    ParamToggle* addToggle (const juce::String& parameterId, const juce::String& text, const juce::String& tooltip);

    /** Cards go behind every control of the page, whenever they are added. */
    widgets::Card* addCard (const juce::String& title, const juce::String& subtitle);

    /** A die on the card that randomizes the named section; the card's subtitle gives way to it.
        The section name must outlive the page (the pages pass literals). */
    void addDice (widgets::Card* card, const char* section, juce::Colour colour);

    /** Puts each die in its card's top-right corner, in front of everything. */
    void placeDice();

protected:
    std::vector<std::pair<widgets::Card*, std::unique_ptr<DiceButton>>> dice;
    VelkorProcessor* processor;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<ParamCombo>> combos;
    std::vector<std::unique_ptr<ParamToggle>> toggles;
    std::vector<std::unique_ptr<widgets::Card>> cards;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
