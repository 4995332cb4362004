#include "core/processor/VelkorProcessor.h"

juce::AudioProcessorEditor* VelkorProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
