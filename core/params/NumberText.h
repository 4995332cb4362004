#pragma once

#include <juce_core/juce_core.h>

/** Numbers as text that reads the same in every locale. The framework writes a double through a
    stream that takes the C++ global locale, so once any library in the host's process sets a
    decimal-comma locale it writes "0,5", which reads back as 0. These look at no locale. Any
    thread. */
namespace numbertext
{

/** The value with exactly places digits after a '.', rounded as printf's "%.*f" rounds. */
juce::String fixed (double value, int places);

/** A finite value as the framework writes a double into a tree or an XML attribute under the
    classic locale, so that saved states keep their bytes: sixteen significant digits (scientific
    from 1e6 up and from 1e-5 down), trailing zeros dropped but one digit after the point kept, and
    the exponent without '+', leading zeros or a zero exponent. */
juce::String serialised (double value);

} // namespace numbertext
