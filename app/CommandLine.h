#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// What the command line asks for: a register file to open, or help or version text to print.
struct CommandLine {
    enum class Action { Start, PrintHelp, PrintVersion, Fail } action = Action::Start;
    std::optional<std::string> fileName;  // absolute path
    std::string message;                  // for PrintHelp, PrintVersion and Fail
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace app
