#include "VelkorProcessor.h"

#include "BlockRenderer.h"
#include "core/params/ParameterLayout.h"

VelkorProcessor::VelkorProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "VELKOR", createParameterLayout())
{
    bindParameters (parameterBinding, apvts);
    loadFactoryPreset (0);
    undoSnapshots.clear();
}

void VelkorProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    maxSubBlockSize = juce::jmax (64, samplesPerBlock);
    engine.prepare (sampleRate, maxSubBlockSize);
    setLatencySamples (64);
    ownPpq = 0.0;
}

void VelkorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    buffer.clear();

    readParameters (parameterBinding, parameterBlock);
    const auto transport = Transport::read (getPlayHead(), ownPpq, getSampleRate());
    renderBlock (engine, parameterBlock, transport, midi, buffer, numSamples, maxSubBlockSize);
    ownPpq = transport.ppq + numSamples * transport.ppqPerSample;

    // The engine writes the right channel only where there is one: a mono host gets the left.
    if (buffer.getNumChannels() == 1)
        buffer.applyGain (0.7f);
}

bool VelkorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

int VelkorProcessor::getNumPrograms() { return 1; }

int VelkorProcessor::getCurrentProgram() { return juce::jmax (0, currentProgram.load()); }

void VelkorProcessor::setCurrentProgram (int index) { loadFactoryPreset (index); }

const juce::String VelkorProcessor::getProgramName (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return {};
    const juce::ScopedLock lock (namesLock);
    return presetName;
}

void VelkorProcessor::loadFactoryPreset (int index)
{
    if (index != 0)
        return;
    pushUndoSnapshot();
    resetAllParametersToDefault();
    currentProgram = index;
    setPresetNames ("Ren Velkor", nullptr);
}

void VelkorProcessor::setParameterValue (const juce::String& paramID, float value)
{
    auto* parameter = apvts.getParameter (paramID);
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    parameter->endChangeGesture();
}

void VelkorProcessor::resetAllParametersToDefault()
{
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            ranged->beginChangeGesture();
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
            ranged->endChangeGesture();
        }
}

void VelkorProcessor::setPresetNames (const juce::String& name, const juce::String* newMacroNames)
{
    {
        const juce::ScopedLock lock (namesLock);
        presetName = name;
        for (int k = 0; k < 8; ++k)
        {
            const bool given = newMacroNames != nullptr && newMacroNames[k].isNotEmpty();
            macroNames[k] = given ? newMacroNames[k] : "MAKRO " + juce::String (k + 1);
        }
    }
    ++namesVersion;
}

void VelkorProcessor::pushUndoSnapshot()
{
    undoSnapshots.push_back (apvts.copyState());
    if ((int) undoSnapshots.size() > kMaxUndoSnapshots)
        undoSnapshots.erase (undoSnapshots.begin());
}

void VelkorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("preset", currentProgram.load(), nullptr);
    {
        const juce::ScopedLock lock (namesLock);
        state.setProperty ("namn", presetName, nullptr);
        for (int k = 0; k < 8; ++k)
            state.setProperty ("makronamn" + juce::String (k + 1), macroNames[k], nullptr);
    }
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelkorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;
    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelkorProcessor();
}
