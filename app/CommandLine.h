#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// What the command line asks for: a register file to open, or help or version text to print.
// Qt's own options are let through to Qt; the two that decide where the window appears are kept.
struct CommandLine {
    enum class Action { Start, PrintHelp, PrintVersion, Fail } action = Action::Start;
    std::optional<std::string> fileName;  // absolute path
    std::string message;                  // for PrintHelp, PrintVersion and Fail
    std::optional<std::string> platform;  // -platform NAME
    std::optional<std::string> display;   // -display NAME (X11)
};

// Read before Qt starts, so that a wrong option is answered even where no window could open.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace app
