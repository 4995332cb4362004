#pragma once

#include "tests/unit/editor/EditorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

/** Records a component's repaint requests: a component with a cached image reports every
    repaint to it before anything else happens. The component must be visible. */
class RepaintProbe : public juce::CachedComponentImage
{
public:
    /** Installs a probe on the component, which owns it from then on. */
    static RepaintProbe& attachTo (juce::Component& component)
    {
        auto* probe = new RepaintProbe (component);
        component.setCachedComponentImage (probe);
        probe->clear(); // the installation repaints once
        return *probe;
    }

    int count() const { return (int) areas.size(); }
    void clear() { areas.clear(); }

    std::vector<juce::Rectangle<int>> areas; // one per request; the whole bounds for repaint()

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back (component.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

private:
    explicit RepaintProbe (juce::Component& c) : component (c) {}

    juce::Component& component;
};

/** Every change gesture of a processor's parameters, in order: (parameter ID, began?). */
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLog (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureLog() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    std::vector<std::pair<juce::String, bool>> events;

private:
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override
    {
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        events.emplace_back (parameter != nullptr ? parameter->paramID : juce::String(), starting);
    }

    juce::AudioProcessor& processor;
};

/** Sets a parameter from a value in its own range, as a host would. */
inline void setParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float rawValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getRawParameterValue (id)->load();
}
