#pragma once

#include <juce_core/juce_core.h>

/** Sound and macro names come from outside: a host's state, a preset file and its file name, a
    name typed into the save prompt. What is shown or offered again holds nothing that hides text
    or makes it read otherwise than it is. Any thread. */
namespace soundnames
{

/** The name without controls (C0, DEL, C1) and the bidirectional embeddings, overrides and
    isolates (with U+202E, "abc" U+202E "exe.txt" shows as "abctxt.exe"), cut to maxLength
    characters; empty when the name is not well-formed UTF-8 (as a file name on disk may be) or
    nothing visible is left. */
juce::String clean (const juce::String& name, int maxLength);

/** True when no character of the name shows: it is empty or only blanks (no-break, ideographic and
    other spaces) and characters that draw nothing (zero-width spaces and joiners, direction marks,
    variation selectors, fillers). */
bool isBlank (const juce::String& name) noexcept;

} // namespace soundnames
