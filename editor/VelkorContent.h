#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VelkorProcessor;

/** The editor surface, laid out in 1100 x 720 design units. Built with the processor and rebuilt
    from scratch on every language switch, so it keeps no state of its own. For now it shows only
    the background and the title. */
class VelkorContent : public juce::Component
{
public:
    explicit VelkorContent (VelkorProcessor& processor);
    ~VelkorContent() override;

    void paint (juce::Graphics& g) override;

private:
    VelkorProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelkorContent)
};
