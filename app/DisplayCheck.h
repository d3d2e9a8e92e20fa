#pragma once

#include <optional>
#include <string>

#include "app/CommandLine.h"

namespace app {

// The variables by which Qt finds a display; an unset one is empty.
struct DisplayEnvironment {
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string qpaPlatform;     // QT_QPA_PLATFORM
    static DisplayEnvironment FromProcess();
};

// The line to print when every platform Qt would try needs a display and none is named, so
// that the user reads why instead of Qt's abort; nullopt when Qt may start.
std::optional<std::string> MissingDisplayMessage(const CommandLine& commandLine, const DisplayEnvironment& environment);

}  // namespace app
