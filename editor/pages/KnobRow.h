#pragma once

#include "editor/widgets/Knob.h"

#include <initializer_list>

/** Every knob on the pages is this size unless a page says otherwise. */
constexpr int kKnobWidth = 58;
constexpr int kKnobHeight = 62;

/** Lays knobs out left to right in a strip split into columns of the given width (the last may
    be narrower when the strip runs out), each knob centred in its column at the strip's top. */
void layOutKnobRow (std::initializer_list<Knob*> knobs, int left, int top, int width, int columnWidth, int knobWidth = kKnobWidth);
