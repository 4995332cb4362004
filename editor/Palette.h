/*
 * Shared colour constants for the editor; as inline const variables they have a single definition
 * across every file that includes them, and the look-and-feel and the custom painting read them
 * directly.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's colours: one dark look with amber accents. */
namespace palette
{
inline const juce::Colour text { 0xffdfe2e6 };
inline const juce::Colour background { 0xff0e1014 };
inline const juce::Colour accent { 0xffffb03a };
inline const juce::Colour hot { 0xffff6a3d };
inline const juce::Colour teal { 0xff47d6c4 };
inline const juce::Colour fill { 0xff1e232b };
inline const juce::Colour outline { 0xff323a46 };
inline const juce::Colour card { 0xff161a20 };
inline const juce::Colour cardOutline { 0xff272d37 };
inline const juce::Colour dimText { 0xff8a92a0 };
inline const juce::Colour steel { 0xff9aa4b4 };
inline const juce::Colour blade { 0xffc7811f };
} // namespace palette
