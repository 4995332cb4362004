/*
 * Keeps the generated factory presets in a function-local static, built once by
 * initFactoryPresetList, which runs the recipes and then numbers repeated names. Categories are
 * read off that finished list. pushPreset is the step through which each recipe result is labelled
 * and copied in.
 */
#include "core/presets/FactoryPresetList.h"

#include "core/presets/FactoryPresetRecipes.h"
#include "core/presets/PresetBuilder.h"

#include <map>

const std::vector<FactoryPreset>& factoryPresets()
{
    static const std::vector<FactoryPreset> list = [] {
        std::vector<FactoryPreset> presets;
        initFactoryPresetList (presets);
        return presets;
    }();

    return list;
}

juce::StringArray factoryCategories()
{
    juce::StringArray categories;

    for (const auto& preset : factoryPresets())
        categories.addIfNotAlreadyThere (preset.category);

    return categories;
}

void initFactoryPresetList (std::vector<FactoryPreset>& list)
{
    buildFactoryPresets (list);
    makePresetNamesUnique (list);
}

void makePresetNamesUnique (std::vector<FactoryPreset>& list)
{
    // Keyed by the generated name, so the first occurrence in list order keeps it plain.
    std::map<juce::String, int> counts;

    for (auto& preset : list)
    {
        // Three presets generated as "X" become "X", "X 2" and "X 3".
        const auto count = ++counts[preset.name];

        if (count > 1)
            preset.name << " " << count;
    }
}

void pushPreset (std::vector<FactoryPreset>& list, PresetBuilder& builder, const char* category, const juce::String& name)
{
    builder.category = juce::String::fromUTF8 (category);
    builder.name = name;
    // push_back stores a copy, so later changes to the builder, or its destruction, leave the
    // stored preset as it was.
    list.push_back (static_cast<const FactoryPreset&> (builder));
}
