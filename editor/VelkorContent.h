#pragma once

#include "editor/AboutOverlay.h"
#include "editor/pages/FxPage.h"
#include "editor/pages/MotionPage.h"
#include "editor/pages/MotorPage.h"
#include "editor/widgets/Logo.h"
#include "editor/widgets/MacroKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class VelkorProcessor;

/** The whole editor surface, laid out once in 1100 x 720 design units: the top bar, the macro
    strip, the page tabs, the three pages and the about overlay. It is rebuilt from scratch on
    every language switch, so it keeps no state that must survive one.

    The content changes presets only through the processor and never updates its boxes after its
    own loads: every 33 ms it polls the processor's names version and re-reads the current program
    from there, whoever changed it, and its sound version, to have every control show its parameter
    anew. Message thread only. */
class VelkorContent : public juce::Component,
                      public juce::Timer
{
public:
    explicit VelkorContent (VelkorProcessor& processor);
    ~VelkorContent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** Lists the chosen category's factory presets and selects the current one if it is there. */
    void fillPresetBox();

    /** Shows the processor's current program and category (or the sound name when the program is
        not a factory preset) and relabels the macro knobs. */
    void syncPresetBox();

    /** Lists the "*.velkor" files of the user preset folder, sorted by path ignoring case. */
    void refreshUserPresets();

    /** Asks for a name and saves the sound under it; returns at once (the prompt is asynchronous). */
    void showSaveDialog();

    /** The prompt's completion: result 1 saves under the typed name and lists the new file. */
    void saveDialogFinished (int result, juce::AlertWindow& dialog);

    /** The line above the preset box: the sound name, or for a few seconds after a save that wrote
        nothing or a chosen preset that could not be read, the notice that it failed. */
    juce::String nameLine() const;

    /** The open name prompt, or null. */
    juce::AlertWindow* getSaveDialog() const noexcept { return saveDialog.getComponent(); }

    static constexpr int kTimerIntervalMs = 33;

    VelkorProcessor& processor;
    widgets::Logo logo;
    juce::ComboBox categoryBox;
    juce::ComboBox presetBox;
    juce::ComboBox userPresetBox;
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton spinButton;
    juce::TextButton saveButton;
    juce::TextButton randomizeAllButton;
    juce::TextButton undoButton;
    std::array<std::unique_ptr<widgets::MacroKnob>, 8> macroKnobs;
    std::array<juce::TextButton, 3> pageTabs;
    MotorPage motorPage { processor };
    MotionPage motionPage { processor };
    FxPage fxPage { processor };
    AboutOverlay aboutOverlay;
    juce::Rectangle<int> meterBounds;
    juce::Rectangle<int> macroStripBounds;
    juce::Array<juce::File> userPresetFiles;
    int lastNamesVersion = -1;
    int lastSoundVersion = -1;

private:
    void loadNextPreset (int step);
    void showPage (int index);
    void chooseUserPreset();
    juce::String soundName() const;
    bool showsFailure() const;

    /** Shows a failure notice (Swedish, translated when drawn) on the name line for a few seconds;
        an empty one takes it away. */
    void showFailure (const juce::String& notice);

    /** The bar width in design pixels and whether it is hot, for a peak clamped into 0..1. */
    struct MeterState
    {
        int barWidth = 0;
        bool hot = false;
        int voices = 0;

        bool operator== (const MeterState& other) const noexcept { return barWidth == other.barWidth && hot == other.hot && voices == other.voices; }
        bool operator!= (const MeterState& other) const noexcept { return ! (*this == other); }
    };

    MeterState readMeter() const noexcept;

    juce::StringArray categories; // factoryCategories(), read once: it allocates
    MeterState shownMeter;
    juce::Component::SafePointer<juce::AlertWindow> saveDialog;
    juce::String failureNotice;
    double failureShownUntilMs = 0.0; // millisecond counter
    bool failureShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorContent)
};
