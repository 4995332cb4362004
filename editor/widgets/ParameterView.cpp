/*
 * Walks a component tree depth-first, refreshing the root and every descendant ParameterView.
 */
#include "editor/widgets/ParameterView.h"

void ParameterView::showAllWithin (juce::Component& root)
{
    if (auto* view = dynamic_cast<ParameterView*> (&root))
        view->showParameterValue();
    for (auto* child : root.getChildren())
        showAllWithin (*child);
}
