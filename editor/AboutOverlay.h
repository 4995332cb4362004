#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The about page: darkens the whole surface and shows a card with the maker, a headline and the
    story. Any click on it hides it. Its owner sets the two texts, sizes it and shows it. */
class AboutOverlay : public juce::Component
{
public:
    ~AboutOverlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    /** The story in the active language: regular text with the names in bold accent. */
    static juce::AttributedString makeStory();

    /** The story laid out at the card's text width, coloured as it is drawn. */
    static juce::TextLayout layoutStory();

    juce::String title; // the product name
    juce::String subtitle; // the tagline, already translated

    static constexpr int kStoryWidth = 592;
    static constexpr int kStoryTop = 170; // from the card's top
    static constexpr int kFooterTop = 480; // from the card's top
};
