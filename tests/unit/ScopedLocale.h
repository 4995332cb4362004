#pragma once

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

/** How a host may set its locale: the C library's numeric locale alone, or the C++ global locale
    (which sets the C library's too). */
enum class LocaleWay
{
    cLibrary,
    cppGlobal
};

/** A locale set for the scope; the previous settings come back after. */
class ScopedLocale
{
public:
    ScopedLocale (LocaleWay way, const char* name)
        : previousC (std::setlocale (LC_ALL, nullptr)), previousCpp (std::locale())
    {
        if (way == LocaleWay::cLibrary)
        {
            set = std::setlocale (LC_NUMERIC, name) != nullptr;
            return;
        }
        try
        {
            std::locale::global (std::locale (name));
            set = true;
        }
        catch (const std::runtime_error&)
        {
        }
    }
    ~ScopedLocale()
    {
        std::locale::global (previousCpp);
        std::setlocale (LC_ALL, previousC.c_str());
    }
    bool isSet() const { return set; }

private:
    std::string previousC;
    std::locale previousCpp;
    bool set = false;
};
