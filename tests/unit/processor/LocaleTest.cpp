#include "tests/unit/processor/SoundSnapshot.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace
{

/** How a host may set its locale: the C library's numeric locale alone, or the C++ global locale
    (which sets the C library's too). */
enum class LocaleWay
{
    cLibrary,
    cppGlobal
};

/** A locale set for the scope; the previous settings come back after. */
class ScopedLocale
{
public:
    ScopedLocale (LocaleWay way, const char* name)
        : previousC (std::setlocale (LC_ALL, nullptr)), previousCpp (std::locale())
    {
        if (way == LocaleWay::cLibrary)
        {
            set = std::setlocale (LC_NUMERIC, name) != nullptr;
            return;
        }
        try
        {
            std::locale::global (std::locale (name));
            set = true;
        }
        catch (const std::runtime_error&)
        {
        }
    }
    ~ScopedLocale()
    {
        std::locale::global (previousCpp);
        std::setlocale (LC_ALL, previousC.c_str());
    }
    bool isSet() const { return set; }

private:
    std::string previousC;
    std::locale previousCpp;
    bool set = false;
};

/** Every way a number crosses the plug-in's edge, read and written under the current locale. */
struct Readings
{
    std::vector<float> restored, fromPresetFile, typedBack;
    juce::MemoryBlock savedAgain;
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

        for (auto* parameter : restored.getParameters())
        {
            r.texts.add (parameter->getCurrentValueAsText());
            r.typedBack.push_back (parameter->getValueForText (r.texts[r.texts.size() - 1]));
        }
        return r;
    }
};

} // namespace

// A host that sets a decimal-comma locale (as Swedish systems do) for the C library gets the same
// sound from a saved project and a user preset, the same value texts, the same values for typed
// text and the same saved bytes as any other host; one that sets it as the C++ global locale
// still gets the same sound from both.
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
        // The framework writes numbers through a stream that takes the C++ global locale (it sets
        // the classic one on the buffer only), so under it only reading is the plug-in's own.
        if (way == LocaleWay::cppGlobal)
            continue;
        EXPECT_EQ (comma.savedAgain, state);
        EXPECT_EQ (comma.texts, classic.texts);
        EXPECT_EQ (comma.typedBack, classic.typedBack);
    }
    folder.deleteRecursively();
}
