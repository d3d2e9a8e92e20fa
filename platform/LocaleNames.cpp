#include "platform/LocaleNames.h"

#include <cstdlib>

namespace platform {

namespace {

constexpr std::string_view kFallbackLocale = "de_DE";

}  // namespace

// POSIX names carry a code set and a modifier ("de_DE.UTF-8@euro") that ICU does not want.
std::string IcuLocaleName(std::string_view posixName) {
    const std::size_t end = posixName.find_first_of(".@");
    std::string_view name = posixName.substr(0, end);
    if (name.empty() || name == "C" || name == "POSIX") {
        return std::string(kFallbackLocale);
    }
    return std::string(name);
}

std::string LocaleFromEnvironment(const char* category) {
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return std::string(kFallbackLocale);
}

}  // namespace platform
