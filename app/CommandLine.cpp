#include "app/CommandLine.h"

#include <filesystem>

namespace app {

namespace {

constexpr const char* kUsage =
    "Aufruf: kolvaro [DATEI]\n"
    "Kolvaro - das Verzeichnis der Beschlüsse.\n"
    "\n"
    "  DATEI          eine Registerdatei (.xml), die beim Start geöffnet wird\n"
    "  -h, --help     diese Hilfe zeigen und beenden\n"
    "  -v, --version  die Version zeigen und beenden\n";

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && (argument == "-h" || argument == "--help")) {
            return {CommandLine::Action::PrintHelp, std::nullopt, kUsage};
        }
        if (!optionsEnded && (argument == "-v" || argument == "--version")) {
            return {CommandLine::Action::PrintVersion, std::nullopt, "Kolvaro " KOLVARO_VERSION "\n"};
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            return {CommandLine::Action::Fail, std::nullopt, "kolvaro: unbekannte Option " + argument + "\n" + kUsage};
        }
        if (result.fileName) {
            return {CommandLine::Action::Fail, std::nullopt, std::string("kolvaro: nur eine Datei\n") + kUsage};
        }
        // The register remembers the full path, as a file dialog would return it.
        std::error_code error;
        std::filesystem::path path = std::filesystem::absolute(argument, error);
        result.fileName = error ? argument : path.lexically_normal().string();
    }
    return result;
}

}  // namespace app
