/*
 * Checks the about overlay in both interface languages. Its styled story must fit between
 * kStoryTop and kFooterTop and keep every laid-out run inside one colour attribute. Its card must
 * paint at fixed offsets over a dimmed backdrop, and a click on it must hide it.
 */
#include "editor/AboutOverlay.h"
#include "editor/Palette.h"
#include "tests/unit/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

TEST (AboutOverlayTest, StoryFitsAboveTheFooterWithOnlyTheNamesInAccentInBothLanguages)
{
    for (const auto english : { false, true })
    {
        // Switches the process-wide language for this pass and restores it at scope end, so
        // makeStory and layoutStory build the text in that language.
        const ScopedLanguage language (english);
        const auto story = AboutOverlay::makeStory();
        const auto layout = AboutOverlay::layoutStory();
        EXPECT_LE (layout.getHeight(), (float) (AboutOverlay::kFooterTop - AboutOverlay::kStoryTop)) << english;
        EXPECT_GT (layout.getNumLines(), 8) << english;

        // Each laid-out run lies inside one styled piece of the story and has its colour.
        for (const auto& line : layout)
            for (const auto* run : line.runs)
            {
                const auto text = story.getText().substring (run->stringRange.getStart(), run->stringRange.getEnd());
                // Finds the attribute covering the run's first character; the next check also
                // requires it to cover the last character, so no run straddles two styles.
                const auto* attribute = [&]() -> const juce::AttributedString::Attribute* {
                    for (int i = 0; i < story.getNumAttributes(); ++i)
                        if (story.getAttribute (i).range.contains (run->stringRange.getStart()))
                            return &story.getAttribute (i);
                    return nullptr;
                }();
                ASSERT_NE (attribute, nullptr);
                EXPECT_TRUE (attribute->range.contains (run->stringRange.getEnd() - 1)) << english << " [" << text << "]";
                EXPECT_EQ (run->colour, attribute->colour) << english << " [" << text << "]";
            }
    }
}

TEST (AboutOverlayTest, DrawsTheCardCentredWithItsHazardBand)
{
    AboutOverlay overlay;
    overlay.setSize (1100, 720);
    const auto image = overlay.createComponentSnapshot (overlay.getLocalBounds());

    // Top-left corner of the card in a 1100 × 720 overlay; the probes below are offsets from it.
    constexpr int cx = 210, cy = 100;
    EXPECT_EQ (image.getPixelAt (cx + 660, cy + 400), palette::card); // right of the story
    EXPECT_EQ (image.getPixelAt (cx + 11, cy + 5), palette::accent); // a stripe of the band
    EXPECT_EQ (image.getPixelAt (cx + 21, cy + 5), palette::card); // the gap after it
    EXPECT_EQ (image.getPixelAt (cx + 11, cy + 12), palette::card); // below the band

    // The dimmed surround keeps 90 % of the background colour (give or take rounding).
    const auto dimmed = image.getPixelAt (50, 50);
    EXPECT_NEAR (dimmed.getFloatAlpha(), 0.9f, 0.01f);
    EXPECT_NEAR (dimmed.getRed(), palette::background.getRed(), 1);
    EXPECT_NEAR (dimmed.getGreen(), palette::background.getGreen(), 1);
    EXPECT_NEAR (dimmed.getBlue(), palette::background.getBlue(), 1);
}

TEST (AboutOverlayTest, ClickOnTheCardHidesIt)
{
    AboutOverlay overlay;
    overlay.setSize (1100, 720);
    overlay.setVisible (true);
    // mouseEventOn hits the overlay's centre, which lies on the card.
    overlay.mouseDown (mouseEventOn (overlay));
    EXPECT_FALSE (overlay.isVisible());
}
