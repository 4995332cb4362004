#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The built VELKOR-DEMO.vst3 loaded through JUCE's VST3 hosting, as a DAW would load it.
    Message thread only, like a host's own plug-in management. */
class HostedPlugin
{
public:
    static juce::File bundle();
    static const juce::PluginDescription& description();

    explicit HostedPlugin (double sampleRate = 48000.0, int blockSize = 512);

    /** Asks for an instance that is loaded but never prepared, as a host holds one before its
        first activation. */
    struct Inactive
    {
    };
    explicit HostedPlugin (Inactive);

    juce::AudioPluginInstance& operator*() const { return *instance; }
    juce::AudioPluginInstance* operator->() const { return instance.get(); }

    /** The parameter a host sees for one of the plug-in's own IDs, or nullptr. */
    juce::AudioProcessorParameter* parameter (const juce::String& paramID) const;

    /** The host-side parameter ID of one of the plug-in's own parameter IDs. */
    static juce::String hostParameterId (const juce::String& paramID);

    void prepare (double sampleRate, int blockSize);

    /** The latency the plug-in's audio processor gives when a host asks it, which a host may do
        at any time; the framework's hosting asks only while preparing and keeps that answer. */
    int processorLatency() const;

    /** Renders numSamples in blocks of blockSize (the last block may be shorter); events are
        placed by their absolute sample position. */
    juce::AudioBuffer<float> render (int numSamples, const juce::MidiBuffer& midi = {}, int numChannels = 2);

    /** The plug-in's own state as its component writes it into the host's state (the JUCE VST3
        wrapper appends private data after it, which readers of the plug-in's format skip). */
    juce::MemoryBlock pluginState() const;

    /** Hands data to the plug-in's component as a host restoring a project would. */
    void setPluginState (const juce::MemoryBlock& data);

    double sampleRate() const { return currentSampleRate; }
    int blockSize() const { return currentBlockSize; }

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    double currentSampleRate = 0.0;
    int currentBlockSize = 0;
};

/** True when every sample of every channel is finite. */
bool allFinite (const juce::AudioBuffer<float>& buffer);
