#pragma once

#include "core/processor/VelkorProcessor.h"

/** Listens to a processor and to each of its parameters as a host does, for as long as it lives:
    the parameters' values and gestures (a VST3 host's begin, perform and end edit) and the
    processor's changes. */
class ListeningHost : public juce::AudioProcessorListener, public juce::AudioProcessorParameter::Listener
{
public:
    explicit ListeningHost (VelkorProcessor& p) : processor (p)
    {
        processor.addListener (this);
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~ListeningHost() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
        processor.removeListener (this);
    }

protected:
    enum class Heard
    {
        edit,
        change
    };

    /** Any thread the plug-in calls from. */
    virtual void heard (Heard) {}

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { heard (Heard::edit); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { heard (Heard::edit); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { heard (Heard::edit); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { heard (Heard::change); }
    void parameterValueChanged (int, float) override { heard (Heard::edit); }
    void parameterGestureChanged (int, bool) override { heard (Heard::edit); }

    VelkorProcessor& processor;
};
