#pragma once

#include "core/presets/FactoryPreset.h"

#include <vector>

struct PresetBuilder;

/** The factory presets, generated on the first call (from any thread; concurrent first callers
    wait) and immutable for the rest of the process. Indices are program numbers. */
const std::vector<FactoryPreset>& factoryPresets();

/** The distinct categories of the list in order of first appearance. Allocates: message thread. */
juce::StringArray factoryCategories();

/** Appends the whole generated list to list and makes the names unique. */
void initFactoryPresetList (std::vector<FactoryPreset>& list);

/** Appends "Name 2", "Name 3", ... to the second and later entries sharing a generated name. */
void makePresetNamesUnique (std::vector<FactoryPreset>& list);

/** Labels the builder's preset and appends a copy of it; category is UTF-8 (null gives empty). */
void pushPreset (std::vector<FactoryPreset>& list, PresetBuilder& builder, const char* category, const juce::String& name);
