#include "core/params/NumberText.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace numbertext
{
namespace
{
juce::String format (double value, std::ios_base::fmtflags style, int places)
{
    // The stream's own locale, not the global one, decides how it writes.
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out.setf (style, std::ios_base::floatfield);
    out.precision (places);
    out << value;
    return out.str();
}

/** Drops the zeros that carry nothing: at the end of the fraction (one digit stays) and at the
    start of the exponent, whose '+' goes too, as does an exponent of zero. */
juce::String shortened (const juce::String& text)
{
    auto mantissa = text.upToFirstOccurrenceOf ("e", false, false);
    auto exponent = text.fromFirstOccurrenceOf ("e", false, false);

    if (mantissa.containsChar ('.'))
        while (mantissa.endsWithChar ('0') && ! mantissa.dropLastCharacters (1).endsWithChar ('.'))
            mantissa = mantissa.dropLastCharacters (1);

    const bool negative = exponent.startsWithChar ('-');
    exponent = exponent.trimCharactersAtStart ("+-").trimCharactersAtStart ("0");
    if (exponent.isEmpty())
        return mantissa;
    return mantissa + "e" + (negative ? "-" : "") + exponent;
}

/** Places after the point that give sixteen significant digits, from 10 (below 1e6) to 20
    (from 1e-5). */
int placesFor (double magnitude)
{
    const double tensUp[] = { 1.0e1, 1.0e2, 1.0e3, 1.0e4, 1.0e5 };
    const double tensDown[] = { 1.0, 1.0e-1, 1.0e-2, 1.0e-3, 1.0e-4 };
    int places = 15;
    for (auto ten : tensUp)
        places -= magnitude >= ten ? 1 : 0;
    for (auto ten : tensDown)
        places += magnitude < ten ? 1 : 0;
    return places;
}
} // namespace

juce::String fixed (double value, int places)
{
    return format (value, std::ios_base::fixed, places);
}

juce::String serialised (double value)
{
    jassert (std::isfinite (value));
    const double magnitude = std::abs (value);
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return shortened (format (value, std::ios_base::scientific, 15));
    if (juce::exactlyEqual (std::trunc (value), value))
        return fixed (value, 1);
    return shortened (fixed (value, placesFor (magnitude)));
}

} // namespace numbertext
