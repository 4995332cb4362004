/*
 * Builds the editor surface and keeps it in step with the processor by polling rather than by
 * reacting to its own actions. The constructor wires each control to a processor call. The 33 ms
 * timer then compares the processor's names and sound versions with the last ones seen, refreshing
 * the preset boxes and parameter views when they move, and repaints only the meter or the name
 * line when their state changes. Preset box items carry an id one above the list index they stand
 * for, so id 0 means no choice. The save prompt and failure notices run asynchronously, through a
 * safe pointer and a millisecond deadline.
 */
#include "editor/VelkorContent.h"

#include "core/presets/FactoryPresetList.h"
#include "core/processor/SoundNames.h"
#include "core/processor/VelkorProcessor.h"
#include "editor/Palette.h"
#include "editor/Translation.h"
#include "editor/widgets/Drawing.h"
#include "editor/widgets/ParameterView.h"

#include <cmath>
#include <utility>

namespace
{
// Shared by the three page tabs, so turning one on turns the other two off.
constexpr int kPageTabRadioGroup = 77;
constexpr int kMacroKnobWidth = 70;
// Eight 122-unit columns fit in the 978-unit row (976 units), so each column is full width and its
// 70-unit knob sits (122 - 70) / 2 = 26 units in, the first at x 122.
constexpr int kMacroColumnWidth = 122;
constexpr int kMacroRowX = 96;
constexpr int kMacroRowWidth = 978;
// The name line above the preset box; the sound name and failure notices share it, and timer
// repaints for either are limited to it.
const juce::Rectangle<int> kSoundNameBounds { 360, 4, 400, 12 };
constexpr double kFailureShownMs = 5000.0;

} // namespace

VelkorContent::VelkorContent (VelkorProcessor& processorToUse)
    : processor (processorToUse),
      categories (factoryCategories())
{
    setOpaque (true);

    // The overlay stays a hidden child until the logo is clicked; it is raised without taking
    // focus so that it covers the pages.
    logo.onClick = [this] {
        aboutOverlay.setVisible (true);
        aboutOverlay.toFront (false);
    };
    addAndMakeVisible (logo);

    // Category i gets item id i + 1, which fillPresetBox and syncPresetBox convert back and forth.
    for (int i = 0; i < categories.size(); ++i)
        categoryBox.addItem (categories[i], i + 1);
    categoryBox.onChange = [this] { fillPresetBox(); };
    categoryBox.setTooltip (tr ("Kategori"));
    addAndMakeVisible (categoryBox);

    // The id is one above the index into the whole factory list, not the index within the
    // category; the boxes are not updated here, because the next timer tick sees the new program.
    presetBox.onChange = [this] {
        const auto id = presetBox.getSelectedId();
        if (id > 0)
            processor.loadFactoryPreset (id - 1);
    };
    addAndMakeVisible (presetBox);

    prevButton.setButtonText ("<");
    nextButton.setButtonText (">");
    prevButton.onClick = [this] { loadNextPreset (-1); };
    nextButton.onClick = [this] { loadNextPreset (1); };
    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);

    spinButton.setButtonText ("SNURRA");
    spinButton.setColour (juce::TextButton::buttonColourId, palette::accent);
    spinButton.setColour (juce::TextButton::textColourOffId, palette::background);
    spinButton.setTooltip (tr (utf8 ("SNURRA: ett nytt ljud ur ett slumpat fabriksljud. Alltid inom gr\xc3\xa4nser som l\xc3\xa5ter bra.")));
    spinButton.onClick = [this] { processor.spin(); };
    addAndMakeVisible (spinButton);

    randomizeAllButton.setButtonText ("SLUMPA ALLT");
    randomizeAllButton.setColour (juce::TextButton::buttonColourId, palette::accent.withAlpha (0.3f));
    randomizeAllButton.setTooltip (tr (utf8 ("Slumpa allt, inom gr\xc3\xa4nser som l\xc3\xa5ter bra. Makrona beh\xc3\xa5lls. \xc3\x85NGRA tar tillbaka.")));
    randomizeAllButton.onClick = [this] { processor.randomizeSection ("allt"); };

    undoButton.setButtonText (utf8 ("\xc3\x85NGRA"));
    undoButton.setTooltip (tr (utf8 ("Tillbaka till hur det var f\xc3\xb6re senaste slumpen, SNURRA eller presetet.")));
    undoButton.onClick = [this] { processor.undo(); };
    // Only the initial state; from then on the timer keeps it matching the processor's undo depth.
    undoButton.setEnabled (processor.getUndoDepth() > 0);
    addAndMakeVisible (randomizeAllButton);
    addAndMakeVisible (undoButton);

    saveButton.setButtonText ("SPARA");
    saveButton.setTooltip (tr ("Spara ljudet i Musik/Zentrobalk/VELKOR Presets."));
    saveButton.onClick = [this] { showSaveDialog(); };
    addAndMakeVisible (saveButton);

    userPresetBox.setTextWhenNothingSelected ("EGNA");
    userPresetBox.onChange = [this] { chooseUserPreset(); };
    addAndMakeVisible (userPresetBox);
    refreshUserPresets();

    for (int i = 0; i < (int) macroKnobs.size(); ++i)
    {
        macroKnobs[(size_t) i] = std::make_unique<widgets::MacroKnob> (processor, i);
        addAndMakeVisible (*macroKnobs[(size_t) i]);
    }

    const char* tabTexts[] = { "MOTOR", "R\xc3\x96RELSE", "EFFEKTER" };
    for (int k = 0; k < (int) pageTabs.size(); ++k)
    {
        auto& tab = pageTabs[(size_t) k];
        tab.setButtonText (utf8 (tabTexts[k]));
        tab.setRadioGroupId (kPageTabRadioGroup);
        tab.setClickingTogglesState (true);
        // k is captured by value, so each tab shows its own page.
        tab.onClick = [this, k] { showPage (k); };
        addAndMakeVisible (tab);
    }

    // The pages are added hidden, and only the motor page is shown, matching the first tab's
    // toggle state, which is set without notification.
    addChildComponent (motorPage);
    addChildComponent (motionPage);
    addChildComponent (fxPage);
    pageTabs[0].setToggleState (true, juce::dontSendNotification);
    motorPage.setVisible (true);

    aboutOverlay.title = "VELKOR";
    aboutOverlay.subtitle = tr ("kraftverket i Grandoverket") + utf8 (" \xc2\xb7 v1.1");
    addChildComponent (aboutOverlay);

    // Filled before the first tick, so the opening frame already shows the current program.
    syncPresetBox();
    startTimer (kTimerIntervalMs);
}

VelkorContent::~VelkorContent()
{
    // Stopped first so that no tick runs against members that are being destroyed.
    stopTimer();

    // The host may close the editor while the name prompt is open; the prompt must not outlive
    // the surface it was opened from. Deleting it also ends its modal state.
    if (auto* dialog = saveDialog.getComponent())
        delete dialog;
}

void VelkorContent::resized()
{
    // The logo's subtitle runs on below the category box.
    logo.setBounds (12, 8, 256, 54);
    categoryBox.setBounds (256, 18, 110, 28);
    presetBox.setBounds (372, 18, 250, 28);
    prevButton.setBounds (626, 18, 30, 28);
    nextButton.setBounds (660, 18, 30, 28);
    spinButton.setBounds (700, 14, 100, 36);
    saveButton.setBounds (808, 18, 70, 28);
    userPresetBox.setBounds (884, 18, 110, 28);
    meterBounds = { 1004, 18, 84, 28 };
    macroStripBounds = { 12, 70, 1076, 88 };

    auto row = juce::Rectangle<int> (kMacroRowX, 78, kMacroRowWidth, 72);
    for (auto& knob : macroKnobs)
    {
        // The std::min matters only for a row narrower than its columns, which eight columns of
        // 122 never make.
        const auto column = row.removeFromLeft (std::min (kMacroColumnWidth, row.getWidth()));
        knob->setBounds (column.getX() + (column.getWidth() - kMacroKnobWidth) / 2, 78, kMacroKnobWidth, 72);
    }

    for (int k = 0; k < (int) pageTabs.size(); ++k)
        pageTabs[(size_t) k].setBounds (12 + 112 * k, 166, 106, 26);
    randomizeAllButton.setBounds (886, 166, 126, 26);
    undoButton.setBounds (1016, 166, 72, 26);

    // All three pages share the same 1090 x 516 area; only one of them is visible at a time.
    for (auto* page : { static_cast<juce::Component*> (&motorPage), static_cast<juce::Component*> (&motionPage), static_cast<juce::Component*> (&fxPage) })
        page->setBounds (5, 198, 1090, 516);

    aboutOverlay.setBounds (getLocalBounds());
}

void VelkorContent::paint (juce::Graphics& g)
{
    g.fillAll (palette::background);

    // The rotor and the meter repaint many times a second; skip what their clip does not touch.
    if (g.clipRegionIntersects (macroStripBounds))
    {
        drawCard (g, macroStripBounds, {}, {});
        drawLabel (g, { macroStripBounds.getX() + 14, macroStripBounds.getY(), 70, macroStripBounds.getHeight() }, "MAKRON", palette::accent, 12.0f, juce::Justification::centredLeft);
    }

    if (g.clipRegionIntersects (meterBounds))
    {
        // The meter is read afresh rather than taken from shownMeter, so the drawn state may be
        // newer than the one the timer compared.
        const auto meter = readMeter();
        g.setColour (palette::fill);
        g.fillRoundedRectangle (meterBounds.toFloat(), 4.0f);

        juce::Path bar;
        // The bar grows from the meter's 3-unit inset; its height is clamped so that a meter lower
        // than 6 units gives an empty bar, not a negative one.
        bar.addRoundedRectangle (juce::Rectangle<int> (meterBounds.getX() + 3, meterBounds.getY() + 3, meter.barWidth, std::max (0, meterBounds.getHeight() - 6)).toFloat(), 3.0f);
        g.setColour ((meter.hot ? palette::hot : palette::teal).withAlpha (0.85f));
        g.fillPath (bar);

        // Light text on the empty meter, dark text on the bright bar: readable at every level.
        // Both clips follow the bar's own outline, so they split the text exactly where it is drawn.
        juce::Path emptyMeter (bar);
        emptyMeter.addRectangle (meterBounds);
        // Even-odd filling turns the bar into a hole in the rectangle, so this path covers exactly
        // the unlit part of the meter.
        emptyMeter.setUsingNonZeroWinding (false);

        const auto voices = juce::String (meter.voices) + tr (utf8 (" r\xc3\xb6ster"));
        for (const auto& [area, colour] : { std::pair { &emptyMeter, palette::text }, std::pair { &bar, palette::background } })
        {
            // Restores the clip after each pass, so the second clip is not cut out of the first.
            const juce::Graphics::ScopedSaveState saved (g);
            if (g.reduceClipRegion (*area))
                drawLabel (g, meterBounds, voices, colour, 9.5f, juce::Justification::centred);
        }
    }

    if (g.clipRegionIntersects (kSoundNameBounds))
        drawLabel (g, kSoundNameBounds, nameLine(), failureShown ? palette::hot : palette::dimText, 9.0f, juce::Justification::centredLeft);
}

VelkorContent::MeterState VelkorContent::readMeter() const noexcept
{
    // The peak comes from the audio thread: a NaN reads as silence, anything else is clamped.
    const auto peak = processor.engine.outputPeak.load (std::memory_order_relaxed);
    // A peak of 1.3, for example, counts as 1, which fills the bar and makes it hot.
    const auto level = std::isnan (peak) ? 0.0f : juce::jlimit (0.0f, 1.0f, peak);

    MeterState state;
    // A width of 84 minus the 6-unit inset leaves 78: a level of 0.5 gives a 39-unit bar.
    state.barWidth = std::max (0, (int) ((float) (meterBounds.getWidth() - 6) * level));
    state.hot = level > 0.95f;
    // A negative count from the audio side reads as zero voices.
    state.voices = std::max (0, processor.engine.activeVoiceCount.load (std::memory_order_relaxed));
    return state;
}

void VelkorContent::timerCallback()
{
    // Catches program changes from any source, this surface's own preset loads included.
    const auto version = processor.namesVersion.load();
    if (version != lastNamesVersion)
    {
        lastNamesVersion = version;
        syncPresetBox();
        repaint();
    }

    if (const auto sound = processor.soundVersion.load(); sound != lastSoundVersion)
    {
        lastSoundVersion = sound;
        ParameterView::showAllWithin (*this);
    }

    undoButton.setEnabled (processor.getUndoDepth() > 0);

    // The deadline passes without any event, so the timer notices when the notice must go and
    // repaints just the name line.
    if (failureShown != showsFailure())
    {
        failureShown = ! failureShown;
        repaint (kSoundNameBounds);
    }

    // The logo takes care of a non-finite step and keeps its phase small.
    logo.advance (0.02f + 0.25f * processor.engine.outputPeak.load (std::memory_order_relaxed));

    const auto meter = readMeter();
    // Repaints only when the drawn width, colour or voice count would change, not on every change
    // of the peak.
    if (meter != shownMeter)
    {
        shownMeter = meter;
        repaint (meterBounds);
    }
}

void VelkorContent::fillPresetBox()
{
    // Cleared without notification, so emptying the box never triggers a load.
    presetBox.clear (juce::dontSendNotification);

    const auto categoryIndex = categoryBox.getSelectedId() - 1;
    // With no category chosen, the id 0 gives index -1 and the box stays empty.
    if (! juce::isPositiveAndBelow (categoryIndex, categories.size()))
        return;

    const auto& category = categories[categoryIndex];
    const auto& presets = factoryPresets();
    // Items keep the global index plus one as their id, so the box's onChange can load it
    // directly; presets without a name are left out.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].category == category && presets[i].name.isNotEmpty())
            presetBox.addItem (presets[i].name, (int) i + 1);

    const auto current = processor.currentProgram.load();
    // Selected only when the current program belongs to this category; otherwise the box shows
    // nothing chosen.
    if (juce::isPositiveAndBelow (current, (int) presets.size()) && presets[(size_t) current].category == category)
        presetBox.setSelectedId (current + 1, juce::dontSendNotification);
}

void VelkorContent::syncPresetBox()
{
    const auto current = processor.currentProgram.load();
    const auto& presets = factoryPresets();

    if (juce::isPositiveAndBelow (current, (int) presets.size()))
    {
        // indexOf gives -1 for an unlisted category, so the id becomes 0 and the category box is
        // cleared.
        const auto categoryId = categories.indexOf (presets[(size_t) current].category) + 1;
        if (categoryBox.getSelectedId() != categoryId)
        {
            categoryBox.setSelectedId (categoryId, juce::dontSendNotification);
            // Refilled only when the category changes, so an unchanged list is not rebuilt on
            // every names change.
            fillPresetBox();
        }
        presetBox.setSelectedId (current + 1, juce::dontSendNotification);
    }
    else
    {
        // For a program outside the factory list, such as a spun or user sound, the box shows the
        // sound name as free text instead of a selection.
        presetBox.setText (trNameSuffixes (soundName()), juce::dontSendNotification);
    }

    for (auto& knob : macroKnobs)
        knob->refreshLabel();
}

void VelkorContent::loadNextPreset (int step)
{
    const auto count = (int) factoryPresets().size();
    if (count == 0)
        return;

    const auto current = processor.currentProgram.load();
    const auto inList = juce::isPositiveAndBelow (current, count);
    // With 10 presets and no factory program loaded, step 1 starts from -1 and loads (−1 + 1 + 10)
    // % 10 = 0, the first; step -1 starts from 0 and loads 9, the last.
    const auto from = inList ? current : (step > 0 ? -1 : 0);
    processor.loadFactoryPreset ((from + step + count) % count);
}

void VelkorContent::showPage (int index)
{
    motorPage.setVisible (index == 0);
    motionPage.setVisible (index == 1);
    fxPage.setVisible (index == 2);
}

void VelkorContent::chooseUserPreset()
{
    const auto id = userPresetBox.getSelectedId();
    // Ids are the file index plus one; files whose cleaned name is empty get no item, so ids can
    // skip numbers. A successful load passes an empty notice, which clears an earlier one.
    if (id >= 1 && id <= userPresetFiles.size())
        showFailure (processor.loadUserPreset (userPresetFiles[id - 1]) ? juce::String() : utf8 ("Kunde inte l\xc3\xa4sa ljudet."));

    // Returns the box to its placeholder text, so picking the same file again still counts as a
    // change.
    userPresetBox.setSelectedId (0, juce::dontSendNotification);
}

void VelkorContent::refreshUserPresets()
{
    userPresetFiles = VelkorProcessor::listUserPresets();

    userPresetBox.clear (juce::dontSendNotification);
    for (int i = 0; i < userPresetFiles.size(); ++i)
        if (const auto shown = soundnames::clean (userPresetFiles[i].getFileNameWithoutExtension(), VelkorProcessor::kMaxNameLength); shown.isNotEmpty())
            userPresetBox.addItem (shown, i + 1);
}

void VelkorContent::showSaveDialog()
{
    // Only one prompt at a time: the safe pointer turns null once the prompt is deleted.
    if (auto* open = saveDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    auto* dialog = new juce::AlertWindow (tr ("Spara ljud"), tr ("Vad ska ljudet heta?"), juce::MessageBoxIconType::NoIcon, this);
    dialog->setLookAndFeel (&getLookAndFeel()); // the editor's, which outlives the prompt (see the destructor)
    // Offers the current sound name as the starting text.
    dialog->addTextEditor ("namn", soundName(), {}, false);
    dialog->addButton (tr ("SPARA"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (tr ("AVBRYT"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    saveDialog = dialog;

    // The name field takes the keyboard, its text selected, so that typing replaces the offered
    // name and Return saves. It is put first in the prompt's order rather than just focused: the
    // prompt also gives the keyboard to its first component when its window first gains focus,
    // which under a window manager comes only after the window appears.
    dialog->getTextEditor ("namn")->setExplicitFocusOrder (1);
    for (int i = 0; i < dialog->getNumButtons(); ++i)
        dialog->getButton (i)->setExplicitFocusOrder (i + 2);

    // Both may be gone when the prompt ends: the host can close the editor while it is open.
    auto finished = [safeThis = juce::Component::SafePointer<VelkorContent> (this), safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog)] (int result) {
        if (safeThis != nullptr && safeDialog != nullptr)
            safeThis->saveDialogFinished (result, *safeDialog);
    };
    // The final true has the modal manager delete the prompt after the callback, which also nulls
    // saveDialog.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create (std::move (finished)), true);
}

void VelkorContent::saveDialogFinished (int result, juce::AlertWindow& dialog)
{
    // Result 0 comes from AVBRYT or Escape and saves nothing.
    if (result != 1)
        return;

    const auto name = dialog.getTextEditorContents ("namn").trim();
    // An empty File from the processor means nothing was written; a success also clears any older
    // notice.
    const bool saved = processor.saveUserPreset (name) != juce::File();
    if (saved)
        refreshUserPresets();
    showFailure (saved ? juce::String() : "Kunde inte spara ljudet.");
}

void VelkorContent::showFailure (const juce::String& notice)
{
    failureNotice = notice;
    // A deadline of zero makes showsFailure false at once; otherwise the notice lasts five seconds
    // from now.
    failureShownUntilMs = notice.isEmpty() ? 0.0 : juce::Time::getMillisecondCounterHiRes() + kFailureShownMs;
    // Updated here as well, so the change shows without waiting for a timer tick.
    failureShown = showsFailure();
    repaint (kSoundNameBounds);
}

bool VelkorContent::showsFailure() const
{
    return juce::Time::getMillisecondCounterHiRes() < failureShownUntilMs;
}

juce::String VelkorContent::nameLine() const
{
    // The notice is stored in Swedish and translated when drawn, so it follows whatever language
    // is active at paint time.
    return failureShown ? tr (failureNotice) : trNameSuffixes (soundName());
}

juce::String VelkorContent::soundName() const
{
    return processor.getSoundName();
}
