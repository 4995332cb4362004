#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A control bound to a parameter. A host's restore reaches the parameters without a word to
    their listeners, the controls' bindings among them (the host would take it as edits), so the
    editor asks its controls to show their parameters anew after any sound change. Message thread. */
class ParameterView
{
public:
    virtual ~ParameterView() = default;

    /** Shows the value the parameter holds now. */
    virtual void showParameterValue() = 0;

    /** Asks every view within the component, itself included. */
    static void showAllWithin (juce::Component& root);
};
