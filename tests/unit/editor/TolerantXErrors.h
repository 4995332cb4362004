#pragma once

#if defined(__linux__)
 #include <dlfcn.h>
#endif

/** Lets the process open windows on a bare X server (Xvfb without a window manager). There some
    window-manager atoms do not exist yet and JUCE's window set-up sends a request that the server
    refuses; JUCE ignores such errors in its own applications but leaves Xlib's default handler,
    which exits, in any other program. This installs the ignoring handler too. Xlib is the library
    JUCE has loaded, so the handler applies to JUCE's connection. */
inline void tolerateXErrors()
{
#if defined(__linux__)
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    static const bool installed = [] {
        void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
        if (xlib == nullptr)
            return false;
        auto setHandler = reinterpret_cast<SetHandler> (dlsym (xlib, "XSetErrorHandler"));
        if (setHandler == nullptr)
            return false;
        setHandler ([] (void*, void*) { return 0; });
        return true;
    }();
    (void) installed;
#endif
}
