#include "editor/widgets/ParamToggle.h"

ParamToggle::ParamToggle (const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
}

ParamToggle::~ParamToggle() = default;

void ParamToggle::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    setClickingTogglesState (true);

    // The old binding goes first: it would otherwise write the new parameter's state, set on the
    // button by the new attachment, into its own parameter.
    attachment.reset();

    if (auto* parameter = tree.getParameter (parameterId))
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *this, tree.undoManager);
}

void ParamToggle::showParameterValue()
{
    if (attachment != nullptr)
        attachment->sendInitialUpdate();
}
