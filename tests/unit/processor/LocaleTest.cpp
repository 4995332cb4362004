#include "tests/unit/ScopedLocale.h"
#include "tests/unit/processor/SoundSnapshot.h"

#include <gtest/gtest.h>

namespace
{

/** Every way a number crosses the plug-in's edge, read and written under the current locale. */
struct Readings
{
    std::vector<float> restored, fromPresetFile, afterUndo, typedBack;
    juce::MemoryBlock savedAgain, userPreset;
    juce::StringArray texts;

    static Readings of (const juce::MemoryBlock& state, const juce::File& presetFile)
    {
        Readings r;
        VelkorProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        r.restored = SoundSnapshot::of (restored).values;
        restored.getStateInformation (r.savedAgain);

        VelkorProcessor fromFile;
        EXPECT_TRUE (fromFile.loadUserPreset (presetFile));
        r.fromPresetFile = SoundSnapshot::of (fromFile).values;
        const auto saved = fromFile.saveUserPreset ("Komma sparad");
        EXPECT_TRUE (saved.loadFileAsData (r.userPreset));
        saved.deleteFile();
        fromFile.spin();
        fromFile.undo();
        r.afterUndo = SoundSnapshot::of (fromFile).values;

        for (auto* parameter : restored.getParameters())
        {
            r.texts.add (parameter->getCurrentValueAsText());
            r.typedBack.push_back (parameter->getValueForText (r.texts[r.texts.size() - 1]));
        }
        return r;
    }
};

} // namespace

// A host that sets a decimal-comma locale (as Swedish systems do), for the C library or as the C++
// global locale, gets the same sound from a saved project, a user preset and undo, the same value
// texts, the same values for typed text and the same saved bytes as any other host.
TEST (LocaleTest, NumbersReadAndWriteTheSameUnderADecimalCommaLocale)
{
    VelkorProcessor source;
    loadAndEdit (source, 150);
    hostSets (source, "lfo1_hast", 2.37f);
    hostSets (source, "master", -7.5f);
    hostSets (source, "amp_a", 1.25f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velkor-locale", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto presetFile = folder.getChildFile ("Komma.velkor");
    ASSERT_TRUE (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->writeTo (presetFile));

    Readings classic;
    {
        const ScopedLocale c (LocaleWay::cLibrary, "C");
        classic = Readings::of (state, presetFile);
    }
    EXPECT_EQ (classic.restored, SoundSnapshot::of (source).values);
    EXPECT_EQ (classic.savedAgain, state);

    for (auto way : { LocaleWay::cLibrary, LocaleWay::cppGlobal })
    {
        SCOPED_TRACE (way == LocaleWay::cLibrary ? "the C library's numeric locale" : "the C++ global locale");
        const ScopedLocale swedish (way, "sv_SE.UTF-8");
        ASSERT_TRUE (swedish.isSet()) << "the sv_SE.UTF-8 locale is missing: scripts/setup.sh generates it";
        ASSERT_STREQ (std::localeconv()->decimal_point, ",");
        if (way == LocaleWay::cppGlobal)
        {
            ASSERT_EQ (std::use_facet<std::numpunct<char>> (std::locale()).decimal_point(), ',');
        }

        const auto comma = Readings::of (state, presetFile);
        EXPECT_EQ (comma.restored, classic.restored);
        EXPECT_EQ (comma.fromPresetFile, classic.fromPresetFile);
        EXPECT_EQ (comma.savedAgain, state);
        EXPECT_EQ (comma.userPreset, classic.userPreset);
        EXPECT_EQ (comma.afterUndo, classic.afterUndo);
        EXPECT_EQ (comma.texts, classic.texts);
        EXPECT_EQ (comma.typedBack, classic.typedBack);
    }
    folder.deleteRecursively();
}
