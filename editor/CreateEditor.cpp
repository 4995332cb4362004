/*
 * Creates the processor's editor; the caller takes ownership of it.
 */
#include "core/processor/VelkorProcessor.h"
#include "editor/VelkorEditor.h"

juce::AudioProcessorEditor* VelkorProcessor::createEditor()
{
    return new VelkorEditor (*this);
}
