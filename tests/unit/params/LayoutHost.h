#pragma once

#include "core/params/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A bare processor that owns a parameter tree built from the real layout, so the parameters can
    be examined as a host sees them without the engine or the factory presets. */
class LayoutHost : public juce::AudioProcessor
{
public:
    LayoutHost() : apvts (*this, nullptr, "VELKOR", createParameterLayout()) {}

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = apvts.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    /** Sets a parameter from a value in its own range, as a host would. */
    void set (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float value (const juce::String& id) { return apvts.getRawParameterValue (id)->load(); }

    /** The parameter's value in its own range at a normalised position. */
    float valueAt (const juce::String& id, float normalised) { return parameter (id).convertFrom0to1 (normalised); }

    float defaultValue (const juce::String& id) { return valueAt (id, parameter (id).getDefaultValue()); }

    /** The text a host shows for a value in the parameter's own range. */
    juce::String textFor (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        return p.getText (p.convertTo0to1 (value), 1024);
    }

    const juce::String getName() const override { return "LayoutHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;
};

