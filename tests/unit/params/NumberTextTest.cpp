#include "core/params/NumberText.h"
#include "tests/unit/ScopedLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/** Doubles a state or a value text may carry: every magnitude band and its edges, whole numbers,
    signs, zeros, and floats widened to doubles as parameter values are. */
std::vector<double> sampleValues()
{
    std::vector<double> values { 0.0, -0.0, 1.0, -1.0, 0.5, 3.0, -2.0, 124.0, 0.1, 0.01, 0.001, 1.0e-4, 1.0e-5, 1.1e-5, 9.99e-6,
                                 10.0, 100.0, 1000.0, 1.0e4, 1.0e5, 999999.5, 1.0e6, -1.0e6, 1.5e7, 1.0e-6, 2.5e-12, 3.0e30,
                                 0.3402495384216309, 0.2500002980232239, -0.5765429735183716, 20000.0, 0.005, 0.95, 0.25 };
    juce::Random r (17);
    for (int i = 0; i < 4000; ++i)
    {
        const double magnitude = std::pow (10.0, r.nextDouble() * 16.0 - 8.0);
        const double v = (r.nextBool() ? -1.0 : 1.0) * magnitude;
        values.push_back (v);
        values.push_back ((double) (float) v);
        values.push_back (std::round (v * 100.0) / 100.0);
    }
    return values;
}

} // namespace

// Under the classic locale the framework's own writing is the reference: saved states and value
// texts keep their bytes.
TEST (NumberTextTest, WritesAsTheFrameworkDoesUnderTheClassicLocale)
{
    const ScopedLocale classic (LocaleWay::cppGlobal, "C");
    for (const double v : sampleValues())
    {
        EXPECT_EQ (numbertext::serialised (v), juce::var (v).toString()) << std::to_string (v);
        for (int places : { 1, 2 })
            EXPECT_EQ (numbertext::fixed (v, places), juce::String (v, places)) << std::to_string (v) << " to " << places;
    }
}

// A library in the host's process that sets a decimal-comma locale changes nothing: the framework's
// own writing turns to commas there, these do not.
TEST (NumberTextTest, WritesTheSameUnderADecimalCommaGlobalLocale)
{
    std::vector<juce::String> classicTexts;
    for (const double v : sampleValues())
        classicTexts.push_back (numbertext::serialised (v) + " " + numbertext::fixed (v, 2));

    const ScopedLocale swedish (LocaleWay::cppGlobal, "sv_SE.UTF-8");
    ASSERT_TRUE (swedish.isSet()) << "the sv_SE.UTF-8 locale is missing: scripts/setup.sh generates it";
    ASSERT_EQ (juce::String (0.5, 1), "0,5"); // the framework's own writing follows the locale
    size_t i = 0;
    for (const double v : sampleValues())
        EXPECT_EQ (numbertext::serialised (v) + " " + numbertext::fixed (v, 2), classicTexts[i++]) << std::to_string (v);
}
