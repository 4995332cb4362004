/*
 * Binds a combo box to one parameter of the tree. A choice parameter also refills its items, and
 * the attachment then keeps the selection and the parameter in step.
 */
#include "editor/widgets/ParamCombo.h"

ParamCombo::ParamCombo()
    : juce::ComboBox (juce::String())
{
}

ParamCombo::~ParamCombo() = default;

void ParamCombo::attach (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId)
{
    attachment.reset();
    clear (juce::dontSendNotification);

    auto* parameter = tree.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        addItemList (choice->choices, 1);

    attachment = std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, *this, tree.undoManager);
}

void ParamCombo::showParameterValue()
{
    if (attachment != nullptr)
        attachment->sendInitialUpdate();
}
