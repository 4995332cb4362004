#pragma once

#include "editor/Translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <optional>
#include <string>

/** Sets the process-wide interface language for one test and puts the previous state back. */
class ScopedLanguage
{
public:
    ScopedLanguage (bool english, bool initialised = true)
        : savedFlag (englishFlag()),
          savedInitialised (languageInitialised)
    {
        englishFlag() = english;
        languageInitialised = initialised;
    }

    ~ScopedLanguage()
    {
        englishFlag() = savedFlag;
        languageInitialised = savedInitialised;
    }

private:
    bool savedFlag;
    bool savedInitialised;
};

/** Sets or (with nullptr) clears HOME, under which JUCE keeps per-user files on Linux. */
inline void setHomeVariable (const char* value)
{
#if JUCE_WINDOWS
    _putenv_s ("HOME", value == nullptr ? "" : value);
#else
    if (value != nullptr)
        setenv ("HOME", value, 1);
    else
        unsetenv ("HOME");
#endif
}

/** Points HOME at a fresh folder, so the editor's settings file lands there and not in the
    user's home, whoever runs the tests. */
class ScopedHome
{
public:
    ScopedHome()
    {
        if (const char* old = std::getenv ("HOME"))
            savedHome = old;

        folder = juce::File::createTempFile ("velkor-editor-home");
        folder.createDirectory();
        setHomeVariable (folder.getFullPathName().toRawUTF8());
    }

    ~ScopedHome()
    {
        setHomeVariable (savedHome ? savedHome->c_str() : nullptr);

        folder.deleteRecursively();
    }

    juce::File folder;

private:
    std::optional<std::string> savedHome;
};

/** A mouse event at a point of the component, for calling its mouse handlers directly. */
inline juce::MouseEvent mouseAt (juce::Component& component,
                                 juce::Point<float> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             mods,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &component,
                             &component,
                             now,
                             position,
                             now,
                             numberOfClicks,
                             false);
}

/** A mouse event on the component at its centre, with no buttons held. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, int numberOfClicks = 1)
{
    return mouseAt (component, component.getLocalBounds().getCentre().toFloat(), juce::ModifierKeys(), numberOfClicks);
}

/** The first direct child of the given type, or null. */
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
    return nullptr;
}
