/*
 * Draws the about overlay: a dimmed backdrop, a centred fixed-size card with a striped top edge, a
 * title block, the wrapped story and a footer. The story is built as an attributed string of
 * translated fragments, laid out at kStoryWidth and recoloured from its fonts before drawing;
 * paint rebuilds both on every call. Apart from title and subtitle the overlay keeps no state, and
 * any click hides it.
 */
#include "editor/AboutOverlay.h"

#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "editor/Translation.h"

#include <algorithm>

namespace
{
// Card size in pixels; the card is centred in the component, so a component smaller than this
// shows it cut off at the edges.
constexpr int kCardWidth = 680;
constexpr int kCardHeight = 520;
// Left inset of every text row inside the card; with kStoryWidth 592 it leaves 680 - 44 - 592 = 44
// px on the right as well.
constexpr int kTextLeft = 44;

// Bundles the target string and its two fonts so each append takes one argument; it holds
// references, so it must not outlive the locals of makeStory.
struct StoryContext
{
    juce::AttributedString& text;
    const juce::Font& bold;
    const juce::Font& regular;
};

// Appends one translated fragment; accent fragments get the bold font and the accent colour, all
// others the regular font and text colour, and layoutStory relies on this pairing to restore the
// colours.
void appendStyledText (const StoryContext& context, const char* utf8, bool accent)
{
    if (accent)
        context.text.append (tr (utf8), context.bold, palette::accent);
    else
        context.text.append (tr (utf8), context.regular, palette::text);
}
} // namespace

AboutOverlay::~AboutOverlay() = default;

void AboutOverlay::mouseDown (const juce::MouseEvent&)
{
    setVisible (false);
}

juce::AttributedString AboutOverlay::makeStory()
{
    juce::AttributedString story;
    story.setLineSpacing (5.0f);
    story.setJustification (juce::Justification::left);
    story.setWordWrap (juce::AttributedString::byWord);

    const auto regular = editorFont (14.5f);
    const auto bold = editorFont (14.5f, true);
    const StoryContext context { story, bold, regular };

    // Each fragment is translated on its own, so the translation table must hold it exactly as
    // written here, newlines included; tr also tries it without leading and trailing whitespace.
    appendStyledText (context, "P\xc3\xa5 nittiotalet l\xc3\xa5g stadens fetaste technoklubb i ett skramlande b\xc3\xa5tvarv nere vid kajen. Den hette ", false);
    appendStyledText (context, "Grandoverket", true);
    appendStyledText (context, ".\n\nD\xc3\xa4r l\xc3\xa4rde jag mig hur techno ska k\xc3\xa4nnas: basen som f\xc3\xa5r pl\xc3\xa5ten att skramla, golvet som svettas, och rytmen som h\xc3\xa4nger efter, snubblar och \xc3\xa4nd\xc3\xa5 alltid landar p\xc3\xa5 ettan.\n\nN\xc3\xa5gon sa att min musik l\xc3\xa5ter som ett fuktigt betonggolv. Det tog jag som ett ber\xc3\xb6m.\n\n", false);
    appendStyledText (context, "VELKOR", true);
    appendStyledText (context, " \xc3\xa4r kraftverket i Grandoverket: tv\xc3\xa5 v\xc3\xa5gtabellskamrar, ett nav som fasmodulerar, filter som t\xc3\xa5l att skrika och sladdar \xc3\xb6verallt. Byggd f\xc3\xb6r fet techno, med hundratals ljud att starta fr\xc3\xa5n.", false);
    return story;
}

juce::TextLayout AboutOverlay::layoutStory()
{
    juce::TextLayout layout;
    // The wrapping width matches the row width paint draws into, so the laid-out lines fit the
    // card.
    layout.createLayout (makeStory(), (float) kStoryWidth);

    // JUCE 8.0.6 applies colour attributes by glyph index instead of character index, so every
    // ligature ("fl" in "floor") shifts the colours that follow it. The fonts come out right and
    // the accent runs are exactly the bold ones, so the colours are taken from the fonts.
    for (int i = 0; i < layout.getNumLines(); ++i)
        for (auto* run : layout.getLine (i).runs)
            run->colour = run->font.isBold() ? palette::accent : palette::text;

    return layout;
}

void AboutOverlay::paint (juce::Graphics& g)
{
    // Top-left corner of the centred card; negative when the component is smaller than the card.
    const auto cx = (getWidth() - kCardWidth) / 2;
    const auto cy = (getHeight() - kCardHeight) / 2;

    g.fillAll (palette::background.withAlpha (0.9f));

    g.setColour (palette::card);
    g.fillRoundedRectangle ((float) cx, (float) cy, (float) kCardWidth, (float) kCardHeight, 8.0f);
    g.setColour (palette::accent);
    g.drawRoundedRectangle ((float) cx + 0.5f, (float) cy + 0.5f, (float) kCardWidth - 1.0f, (float) kCardHeight - 1.0f, 8.0f, 1.2f);

    {
        // The saved state scopes the clip to the stripe band, so the text drawn afterwards is not
        // clipped.
        const juce::Graphics::ScopedSaveState saved (g);
        // The band is the card's top 10 px, one pixel in from each side so the stripes stay off
        // the outline.
        g.reduceClipRegion (cx + 1, cy, kCardWidth - 2, 10);
        g.setColour (palette::accent);
        const auto top = (float) cy;
        const auto bottom = (float) cy + 10.0f;
        // Each stripe is a parallelogram 10 px wide slanting to the right, repeated every 20 px,
        // so stripe and gap alternate equally; starting one period left of the band fills its left
        // corner with the slanted end of a stripe.
        for (auto c = (float) (cx + 1 - 20); c < (float) (cx + 1 + kCardWidth - 2); c += 20.0f)
        {
            juce::Path stripe;
            stripe.startNewSubPath (c, bottom);
            stripe.lineTo (c + 10.0f, top);
            stripe.lineTo (c + 20.0f, top);
            stripe.lineTo (c + 10.0f, bottom);
            stripe.closeSubPath();
            g.fillPath (stripe);
        }
    }

    // Text rows share the card's left inset and the story width; y is measured from the card's
    // top.
    const auto row = [cx, cy] (int y, int height) { return juce::Rectangle<int> (cx + kTextLeft, cy + y, kStoryWidth, height); };

    g.setColour (palette::accent);
    g.setFont (editorFont (46.0f, true).withHorizontalScale (0.8f));
    g.drawText (tr ("GRANDOVERKET"), row (38, 48), juce::Justification::centredLeft, true);

    g.setColour (palette::dimText);
    g.setFont (editorFont (10.5f));
    g.drawText (tr ("ZENTROBALK AUDIO"), row (86, 16), juce::Justification::centredLeft, true);

    g.setColour (palette::text);
    g.setFont (editorFont (24.0f, true));
    g.drawText (tr ("Byggt i ett b\xc3\xa5tvarv."), row (128, 30), juce::Justification::centredLeft, true);

    const auto layout = layoutStory();
    // The story gets its laid-out height plus 4 px, but never more than 322 px.
    const auto storyHeight = std::min ((int) layout.getHeight() + 4, 322);
    layout.draw (g, row (kStoryTop, storyHeight).toFloat());

    g.setColour (palette::dimText);
    g.setFont (editorFont (10.5f));
    const auto footer = row (kFooterTop, 18);
    // The footer row holds the title and subtitle on the left and the close hint right-aligned in
    // the same rectangle.
    g.drawText (title + tr ("  \xc2\xb7  ") + subtitle, footer, juce::Justification::centredLeft, true);
    g.drawText (tr ("Klicka f\xc3\xb6r att st\xc3\xa4nga"), footer, juce::Justification::centredRight, true);
}
