#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// An export without the window: --export REGISTER OUT [--filter EXPRESSION].
struct ExportRequest {
    std::string registerFile;
    std::string target;
    std::optional<std::string> filter;  // in the register's filter language
    bool operator==(const ExportRequest&) const = default;
};

// What the command line asks for: a register file to open, an export to write, or help or
// version text to print. Qt's own options are let through to Qt; the two that decide where the
// window appears are kept.
struct CommandLine {
    enum class Action { Start, Export, PrintHelp, PrintVersion, Fail } action = Action::Start;
    std::optional<std::string> fileName;         // absolute path
    std::optional<ExportRequest> exportRequest;  // for Export
    std::string message;                         // for PrintHelp, PrintVersion and Fail
    std::optional<std::string> platform;         // -platform NAME
    std::optional<std::string> display;          // -display NAME (X11)
};

// Read before Qt starts, so that a wrong option is answered even where no window could open.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace app
