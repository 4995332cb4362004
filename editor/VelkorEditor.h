#pragma once

#include "editor/KrevLnF.h"
#include "editor/SprakKnapp.h"
#include "editor/VelkorContent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class VelkorProcessor;

/** The plug-in's window. The surface is laid out once in 1100 x 720 design units and scaled by a
    transform; the window keeps that aspect ratio between 825 x 540 and 1650 x 1080. It also owns
    the interface language: chosen when it opens, switched by the language button. */
class VelkorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelkorEditor (VelkorProcessor& processor);
    ~VelkorEditor() override;

    void resized() override;

    /** Replaces the surface with one built in the current language. */
    void rebuildContent();

    /** Flips the language, stores it and rebuilds the surface once the click has returned. */
    void toggleLanguage();

    static constexpr int kDesignWidth = 1100;
    static constexpr int kDesignHeight = 720;

private:
    VelkorProcessor& processor;
    KrevLnF lookAndFeel;
    std::unique_ptr<VelkorContent> content;
    sprak::Knapp languageButton;
    juce::TooltipWindow tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorEditor)
};
