#pragma once

#include "core/engine/SynthEngine.h"
#include "core/params/ParameterBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

/** The object a host (or the standalone shell) talks to. On the audio thread it turns each block
    and its MIDI into engine calls; on the message thread it answers the host and owns the sound's
    names, programs and undo snapshots. */
class VelkorProcessor : public juce::AudioProcessor
{
public:
    VelkorProcessor();
    ~VelkorProcessor() override = default;

    const juce::String getName() const override { return "VELKOR DEMO"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Message thread.
    void loadFactoryPreset (int index);
    void setParameterValue (const juce::String& paramID, float value);
    void resetAllParametersToDefault();
    void setPresetNames (const juce::String& name, const juce::String* newMacroNames);
    void pushUndoSnapshot();

    juce::AudioProcessorValueTreeState apvts;
    SynthEngine engine;
    std::atomic<int> currentProgram { 0 };
    std::atomic<int> namesVersion { 0 };
    std::vector<juce::ValueTree> undoSnapshots;

    static constexpr int kMaxUndoSnapshots = 24;

private:
    ParameterBinding parameterBinding;
    ParameterBlock parameterBlock; // audio thread once processing runs
    int maxSubBlockSize = 512;

public:
    juce::CriticalSection namesLock;
    juce::String macroNames[8]; // guarded by namesLock
    juce::String presetName;    // guarded by namesLock

private:
    double ownPpq = 0.0; // audio thread: where the song position runs on when the host gives none

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorProcessor)
};
