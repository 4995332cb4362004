#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace widgets
{
/** The titled panel behind a section. Clicks on its empty area fall through to what lies below. */
class Card : public juce::Component
{
public:
    Card (const juce::String& titleText, const juce::String& subtitleText);
    ~Card() override = default;

    void paint (juce::Graphics& g) override;

    juce::String title; // Swedish; translated when painted
    juce::String subtitle; // Swedish; translated when painted

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Card)
};
} // namespace widgets
