/*
 * Hosts one content surface at a fixed design size, scales it to the window and decides the
 * interface language. The constructor sets the language flag before building the surface, so the
 * texts are translated from the first build. A language toggle stores the new choice and later
 * replaces the whole surface on the message thread.
 */
#include "editor/VelkorEditor.h"

#include "core/processor/VelkorProcessor.h"
#include "editor/EditorSettings.h"
#include "editor/Palette.h"
#include "editor/Translation.h"

namespace
{
constexpr int kTooltipDelayMs = 600;
const juce::Rectangle<int> kLanguageButtonBounds { 200, 18, 38, 14 };
} // namespace

VelkorEditor::VelkorEditor (VelkorProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (processorToUse),
      tooltipWindow (this, kTooltipDelayMs)
{
    setLookAndFeel (&lookAndFeel);

    // Set before rebuildContent, because until languageInitialised is true every text stays
    // Swedish.
    englishFlag() = chooseEnglish (readStoredLanguage(), juce::SystemStats::getUserLanguage(), juce::SystemStats::getDisplayLanguage());
    languageInitialised = true;

    rebuildContent();

    languageButton.accentColour = palette::accent;
    languageButton.onClick = [this] { toggleLanguage(); };
    addAndMakeVisible (languageButton);

    setResizable (true, true);
    setResizeLimits (825, 540, 1650, 1080);
    getConstrainer()->setFixedAspectRatio ((double) kDesignWidth / (double) kDesignHeight);
    setSize (kDesignWidth, kDesignHeight);
}

VelkorEditor::~VelkorEditor()
{
    setLookAndFeel (nullptr);
}

void VelkorEditor::resized()
{
    // The aspect ratio is fixed, so the width alone gives the scale: at the 825 minimum it is
    // 0.75.
    const auto scale = (float) getWidth() / (float) kDesignWidth;
    if (scale <= 0.0f)
        return; // a zero scale has no inverse, and JUCE lays out before the first real size

    const auto transform = juce::AffineTransform::scale (scale);
    if (content != nullptr)
        content->setTransform (transform);

    languageButton.setTransform (transform);
    languageButton.setBounds (kLanguageButtonBounds);
}

void VelkorEditor::rebuildContent()
{
    // The old surface, with its timer and any open name prompt, is destroyed before the new one is
    // made.
    content.reset();
    content = std::make_unique<VelkorContent> (processor);
    translateTree (content.get());

    // Behind everything else, so that the resize corner stays reachable after a rebuild.
    addAndMakeVisible (*content, 0);
    content->setBounds (0, 0, kDesignWidth, kDesignHeight);

    languageButton.toFront (false);
    languageButton.repaint();

    // In the constructor the size is still zero; setSize then calls resized itself.
    if (getWidth() > 0)
        resized();
}

void VelkorEditor::toggleLanguage()
{
    englishFlag() = ! isEnglishActive();
    languageInitialised = true;
    storeLanguage (englishFlag());

    // The safe pointer skips the rebuild if the editor closes before the call runs.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<VelkorEditor> (this)] {
        if (safeThis != nullptr)
            safeThis->rebuildContent();
    });
}
