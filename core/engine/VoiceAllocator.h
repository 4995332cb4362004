#pragma once

#include "core/engine/Voice.h"

namespace kx
{

/** The slot among the first `count` that a POLY note-on takes, in this order of preference:
    the slot already sounding this note (held or releasing), a free slot, the oldest slot whose
    key is up (released or only held by the pedal), the oldest slot. Ties go to the lower index. */
inline int choosePolySlot (const Voice* voices, int count, int note) noexcept
{
    for (int i = 0; i < count; ++i)
        if (voices[i].note == note && voices[i].isSounding())
            return i;

    for (int i = 0; i < count; ++i)
        if (! voices[i].isSounding())
            return i;

    const auto oldest = [&] (bool keyUpOnly) {
        int found = -1;
        for (int i = 0; i < count; ++i)
            if ((! keyUpOnly || ! voices[i].keyDown) && (found < 0 || voices[i].startStamp < voices[found].startStamp))
                found = i;
        return found;
    };

    const auto released = oldest (true);
    return released >= 0 ? released : oldest (false);
}

} // namespace kx
