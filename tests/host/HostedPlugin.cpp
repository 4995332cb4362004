/*
 * Loads the plug-in bundle through JUCE's VST3 hosting and gives tests a host's view of one
 * instance: preparing it, finding parameters by the plug-in's own IDs, asking its audio processor
 * for latency directly, reading and writing only the component's part of the state, and rendering
 * in blocks. description() scans the bundle once and caches the first type it finds. Every
 * constructor goes through the Inactive one, which throws when no instance can be made. render()
 * splits its work by the block size last passed to prepare().
 */
#include "tests/host/HostedPlugin.h"

#include <gtest/gtest.h>

// The framework's hosting compiles the SDK and defines its interface IDs: the declaration is all
// that is needed to ask the plug-in as a host would.
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cmath>

juce::File HostedPlugin::bundle()
{
    return juce::File (VELKOR_VST3_BUNDLE);
}

const juce::PluginDescription& HostedPlugin::description()
{
    // A function-local static, so the bundle is scanned on the first call only and later calls
    // reuse the result. If the scan finds no type, an empty description is cached, instance
    // creation then fails and the constructor throws.
    static const juce::PluginDescription found = [] {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle().getFullPathName());
        return types.isEmpty() ? juce::PluginDescription() : *types.getFirst();
    }();
    return found;
}

HostedPlugin::HostedPlugin (Inactive)
{
    juce::VST3PluginFormat format;
    juce::String error;
    // A VST3 instance learns its rate and block size only when prepared: these are not passed on.
    instance = format.createInstanceFromDescription (description(), 48000.0, 512, error);
    // Throwing with the bundle path and the format's error makes a test fail at construction
    // instead of dereferencing a null instance later.
    if (instance == nullptr)
        throw std::runtime_error (("cannot load " + bundle().getFullPathName() + ": " + error).toStdString());
}

HostedPlugin::HostedPlugin (double sampleRate, int blockSize)
    : HostedPlugin (Inactive {})
{
    // The delegating constructor has already loaded the instance; this activates it at the given
    // rate and block size.
    prepare (sampleRate, blockSize);
}

juce::String HostedPlugin::hostParameterId (const juce::String& paramID)
{
    return juce::String (juce::VST3ClientExtensions::convertJuceParameterId (paramID, true));
}

juce::AudioProcessorParameter* HostedPlugin::parameter (const juce::String& paramID) const
{
    const auto wanted = hostParameterId (paramID);
    // Linear scan that skips any parameter that is not a HostedAudioProcessorParameter. It returns
    // the first parameter whose host-side ID matches, or nullptr.
    for (auto* p : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p); hosted != nullptr && hosted->getParameterID() == wanted)
            return p;
    return nullptr;
}

void HostedPlugin::prepare (double sampleRate, int blockSize)
{
    // Releases first so that a second prepare deactivates the instance before reconfiguring it, as
    // a host does. Setting the rate and size details before prepareToPlay means the instance
    // already reports the new values while it prepares.
    instance->releaseResources();
    currentSampleRate = sampleRate;
    currentBlockSize = blockSize;
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
}

int HostedPlugin::processorLatency() const
{
    // getExtensions calls visitVST3Client only for a VST3 instance. latency stays -1 when the
    // visitor is not called or when the component offers no IAudioProcessor.
    struct Asker : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            // FUnknownPtr queries the interface and is null when the component does not support
            // it, so the branch is skipped.
            if (Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processor { client.getIComponentPtr() })
                latency = (int) processor->getLatencySamples();
        }

        int latency = -1;
    } asker;
    instance->getExtensions (asker);
    return asker.latency;
}

// JUCE's VST3 host wraps the component's and the controller's states as base64 children of one
// XML element; only the component's part belongs to the plug-in.
juce::MemoryBlock HostedPlugin::pluginState() const
{
    juce::MemoryBlock hostState, data;
    instance->getStateInformation (hostState);
    // An empty block is returned when the host state does not parse as XML or has no IComponent
    // child.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            data.fromBase64Encoding (component->getAllSubText());
    return data;
}

void HostedPlugin::setPluginState (const juce::MemoryBlock& data)
{
    // Builds the same wrapper shape that pluginState() unpacks, carrying only the component's part
    // and no controller state.
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (data.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
}

juce::AudioBuffer<float> HostedPlugin::render (int numSamples, const juce::MidiBuffer& midi, int numChannels)
{
    juce::AudioBuffer<float> out (numChannels, numSamples);
    out.clear();
    juce::AudioBuffer<float> block (numChannels, currentBlockSize);
    juce::MidiBuffer blockMidi;

    for (int start = 0; start < numSamples; start += currentBlockSize)
    {
        const int n = std::min (currentBlockSize, numSamples - start);
        // Shrinks the reused buffer for a short last block without reallocating. For example, 1000
        // samples in blocks of 512 give blocks of 512 and 488.
        block.setSize (numChannels, n, false, false, true);
        block.clear();
        blockMidi.clear();
        // Takes the events in [start, start + n) and shifts them to block-relative positions, so
        // an event at 700 with 512-sample blocks lands at 188 in the second block.
        blockMidi.addEvents (midi, start, n, -start);
        instance->processBlock (block, blockMidi);
        for (int ch = 0; ch < numChannels; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    // Returns at the first NaN or infinity; a buffer with no channels or samples counts as finite.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
