#include "app/DisplayCheck.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace app {

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Only X11 and Wayland look for a display; offscreen, minimal, vnc, eglfs and the like do not.
bool NeedsDisplay(std::string_view platform) {
    const std::string_view name = platform.substr(0, platform.find(':'));  // "xcb:option=..."
    return name.empty() || name == "xcb" || name.starts_with("wayland");
}

}  // namespace

DisplayEnvironment DisplayEnvironment::FromProcess() {
    return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), Variable("QT_QPA_PLATFORM")};
}

std::optional<std::string> MissingDisplayMessage(const CommandLine& commandLine,
                                                 const DisplayEnvironment& environment) {
    if (!environment.display.empty() || !environment.waylandDisplay.empty() ||
        (commandLine.display && !commandLine.display->empty())) {
        return std::nullopt;
    }
    // Qt tries each platform of a list "wayland;xcb" in turn; the command line overrides it.
    const std::string_view platforms = commandLine.platform ? *commandLine.platform : environment.qpaPlatform;
    std::size_t start = 0;
    while (start <= platforms.size()) {
        const std::size_t end = std::min(platforms.find(';', start), platforms.size());
        if (!NeedsDisplay(platforms.substr(start, end - start))) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return "kolvaro: keine grafische Anzeige gefunden (DISPLAY oder WAYLAND_DISPLAY ist nicht gesetzt)\n";
}

}  // namespace app
