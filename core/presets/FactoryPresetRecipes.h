#pragma once

#include "core/presets/FactoryPreset.h"

#include <vector>

constexpr int kNumFactoryPresets = 297;

/** Appends the INIT preset and the generated presets of every category, in list order. Names are
    not yet unique (see makePresetNamesUnique). */
void buildFactoryPresets (std::vector<FactoryPreset>& list);
