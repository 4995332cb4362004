#include "tests/host/HostedPlugin.h"
#include "tests/unit/editor/TolerantXErrors.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace
{

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** The X server's own pointer, moved and clicked through the XTest extension as a user's mouse
    would be: the plug-in's editor runs its own copy of JUCE, which the host cannot reach into. */
class ScreenPointer
{
public:
    ScreenPointer()
    {
#if JUCE_LINUX
        xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        xtest = dlopen ("libXtst.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (xlib == nullptr || xtest == nullptr)
            return;
        openDisplay = reinterpret_cast<OpenDisplay> (dlsym (xlib, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (xlib, "XCloseDisplay"));
        flush = reinterpret_cast<Flush> (dlsym (xlib, "XFlush"));
        fakeMotion = reinterpret_cast<FakeMotion> (dlsym (xtest, "XTestFakeMotionEvent"));
        fakeButton = reinterpret_cast<FakeButton> (dlsym (xtest, "XTestFakeButtonEvent"));
        if (openDisplay != nullptr && closeDisplay != nullptr && flush != nullptr && fakeMotion != nullptr && fakeButton != nullptr)
            display = openDisplay (nullptr);
#endif
    }

    ~ScreenPointer()
    {
#if JUCE_LINUX
        if (display != nullptr)
            closeDisplay (display);
        for (auto* library : { xtest, xlib })
            if (library != nullptr)
                dlclose (library);
#endif
    }

    bool works() const { return display != nullptr; }

    /** Moves to a point on the screen and clicks the left button there, letting both windows'
        event loops run between the steps as a hand would. */
    bool click (juce::Point<int> where)
    {
#if JUCE_LINUX
        if (display == nullptr || fakeMotion (display, -1, where.x, where.y, 0) == 0)
            return false;
        flush (display);
        pump (150);
        if (fakeButton (display, 1, 1, 0) == 0)
            return false;
        flush (display);
        pump (100);
        if (fakeButton (display, 1, 0, 0) == 0)
            return false;
        flush (display);
        pump (400);
        return true;
#else
        juce::ignoreUnused (where);
        return false;
#endif
    }

private:
    void* display = nullptr;
#if JUCE_LINUX
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    using Flush = int (*) (void*);
    using FakeMotion = int (*) (void*, int, int, int, unsigned long);
    using FakeButton = int (*) (void*, unsigned int, int, unsigned long);

    void* xlib = nullptr;
    void* xtest = nullptr;
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Flush flush = nullptr;
    FakeMotion fakeMotion = nullptr;
    FakeButton fakeButton = nullptr;
#endif
};

int savedProgram (const HostedPlugin& plugin)
{
    const auto data = plugin.pluginState();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    return xml != nullptr ? xml->getIntAttribute ("preset", -1) : -1;
}

} // namespace

TEST (EditorHostTest, APresetPickedInTheEditorBecomesTheHostsProgram)
{
#if ! JUCE_LINUX
    GTEST_SKIP() << "clicks go through the X server";
#endif
    tolerateXErrors();
    ScreenPointer pointer;
    ASSERT_TRUE (pointer.works()) << "no X display with the XTest extension";

    HostedPlugin plugin;
    plugin->setCurrentProgram (41); // the first of the twelve SUB presets
    ASSERT_EQ (plugin->getCurrentProgram(), 41);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (600);
    ASSERT_GE (editor->getWidth(), 1100);

    // The preset box spans x 372..622 and y 18..46 of the editor, unscaled at its first size; its
    // list of the category's presets opens just below it in rows of about the box's height. The
    // fourth row is the category's fourth preset; x 460 is between two macro knobs, so a click
    // there before the list is open changes nothing. A loaded machine may need a second try.
    for (int attempt = 0; attempt < 3 && savedProgram (plugin) != 44; ++attempt)
    {
        ASSERT_TRUE (pointer.click ({ 497, 32 }));
        pump (attempt * 500);
        ASSERT_TRUE (pointer.click ({ 460, 48 + 3 * 27 + 13 }));
        for (int wait = 0; wait < 20 && savedProgram (plugin) != 44; ++wait)
            pump (100);
    }

    ASSERT_EQ (savedProgram (plugin), 44) << "the clicks did not pick the fourth preset";
    EXPECT_EQ (plugin->getCurrentProgram(), 44);

    editor.reset();
    pump (50);
}
