#pragma once

// How the locale services find a locale's name; for LocaleServices only.

#include <string>
#include <string_view>

namespace platform {

// The ICU name of a POSIX locale name; unset, "C" and "POSIX" mean German.
std::string IcuLocaleName(std::string_view posixName);

// The locale name the environment gives a category: LC_ALL, then the category's variable, then
// LANG; German when none is set.
std::string LocaleFromEnvironment(const char* category);

}  // namespace platform
