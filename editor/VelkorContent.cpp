#include "editor/VelkorContent.h"

#include "core/processor/VelkorProcessor.h"
#include "editor/Palette.h"
#include "editor/Translation.h"
#include "editor/widgets/Drawing.h"

VelkorContent::VelkorContent (VelkorProcessor& processorToUse)
    : processor (processorToUse)
{
    setOpaque (true);
}

VelkorContent::~VelkorContent() = default;

void VelkorContent::paint (juce::Graphics& g)
{
    g.fillAll (palette::background);
    drawLabel (g, { 24, 18, 170, 28 }, "VELKOR", palette::accent, 26.0f, juce::Justification::centredLeft);
    drawLabel (g, { 24, 44, 400, 14 }, tr ("kraftverket i Grandoverket") + juce::String::fromUTF8 (" \xc2\xb7 v1.1"), palette::dimText, 10.5f, juce::Justification::centredLeft);
}
