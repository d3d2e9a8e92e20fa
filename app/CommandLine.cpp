/*
 * Reads the arguments once from left to right and turns them into one CommandLine. Help, version
 * and errors return at once, so whichever comes first decides. Options meant for Qt are looked up
 * in tables and stepped over together with their values, so that a value is not taken for the
 * register file. --export and --filter are gathered in locals and joined after the loop, because
 * they may stand in either order.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

namespace app {

namespace {

constexpr const char* kUsage =
    "Aufruf: kolvaro [DATEI]\n"
    "        kolvaro --export REGISTER.xml ZIEL.htm [--filter \"AUSDRUCK\"]\n"
    "Kolvaro - das Register der Beschlüsse.\n"
    "\n"
    "  DATEI          eine Registerdatei (.xml), die beim Start geöffnet wird;\n"
    "                 gibt es sie noch nicht, legt \"Speichern\" sie an\n"
    "  --export REGISTER.xml ZIEL.htm\n"
    "                 den Daten-Export des Registers nach ZIEL.htm schreiben, wie\n"
    "                 \"Exportieren\" im Fenster, aber ohne Fenster und ohne Anzeige;\n"
    "                 Ende mit 0, mit 1 bei einem Fehler (auf der Fehlerausgabe);\n"
    "                 eine Registerdatei ersetzt der Export nie\n"
    "                 Fehlt einem von mehreren Datensätzen das Datum, nennt die\n"
    "                 zweite Zeile ihn mit ID und Titel; im Fenster findet man\n"
    "                 ihn in der Titelliste oder mit dem Filter \"Suchen\"\n"
    "  --filter \"AUSDRUCK\"\n"
    "                 mit --export: nur die Datensätze, die der Filterausdruck\n"
    "                 durchlässt, z. B. --filter \"Speziell = 'Finanzen'\"\n"
    "  --             danach ist nichts mehr eine Option (für Dateinamen, die\n"
    "                 mit - beginnen; als Wert einer Option: ./-NAME)\n"
    "  -h, --help     diese Hilfe zeigen und beenden\n"
    "  -v, --version  die Version zeigen und beenden\n"
    "\n"
    "Ein falscher Aufruf endet mit 2.\n";

// The options that QGuiApplication, QApplication and the X11 platform take from the command
// line; Qt accepts each with one dash or two.
constexpr std::array<std::string_view, 16> kQtOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "icon",   "name",
    "visual",
};
// These take no value, so the argument after them is read for itself: "-sync a.xml" still opens
// a.xml.
constexpr std::array<std::string_view, 5> kQtFlags = {"reverse", "testability", "widgetcount", "sync", "nograb"};
// Only these are also read in the form -NAME=VALUE.
constexpr std::array<std::string_view, 2> kQtOptionsWithJoinedValue = {"style", "stylesheet"};

// The tables differ in length and therefore in type; the `auto` parameter lets one function search
// them all.
bool Contains(auto const& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

CommandLine Answer(CommandLine::Action action, std::string message) {
    CommandLine result;
    result.action = action;
    result.message = std::move(message);
    return result;
}

// The complaint stands before the usage text, so it is the first line of the message.
CommandLine Failure(const std::string& text) {
    return Answer(CommandLine::Action::Fail, "kolvaro: " + text + "\n" + kUsage);
}

// An option's value is the next argument, unless that is missing or is itself an option: a
// value never begins with "-" (a file of such a name is written "./-name").
bool HasValueAt(const std::vector<std::string>& arguments, std::size_t i) {
    // The bound is tested first, so a missing argument is never read. An empty argument counts as
    // a value, a lone "-" does not.
    return i < arguments.size() && !arguments[i].starts_with('-');
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    bool optionsEnded = false;
    std::optional<ExportRequest> exportRequest;
    std::optional<std::string> filter;
    // Argument 0 is the program's own name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "--help --bogus" prints the help, while "--bogus --help" fails, as the loop never gets
        // to the second argument.
        if (!optionsEnded && (argument == "-h" || argument == "--help")) {
            return Answer(CommandLine::Action::PrintHelp, kUsage);
        }
        if (!optionsEnded && (argument == "-v" || argument == "--version")) {
            return Answer(CommandLine::Action::PrintVersion, "Kolvaro " KOLVARO_VERSION "\n");
        }
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument == "--export") {
            if (exportRequest) {
                return Failure("--export nur einmal");
            }
            if (!HasValueAt(arguments, i + 1) || !HasValueAt(arguments, i + 2)) {
                return Failure("--export braucht eine Registerdatei und eine Zieldatei");
            }
            exportRequest = ExportRequest{arguments[i + 1], arguments[i + 2], std::nullopt};
            // Steps over both values; the loop adds one more. With --export at index 1, reading
            // goes on at index 4.
            i += 2;
            continue;
        }
        if (!optionsEnded && argument == "--filter") {
            if (filter) {
                return Failure("--filter nur einmal");
            }
            if (!HasValueAt(arguments, i + 1)) {
                return Failure("der Option --filter fehlt ihr Wert");
            }
            filter = arguments[++i];
            continue;
        }
        // Stands after the program's own options, which would otherwise be refused as unknown. A
        // lone "-" ends here too, with an empty name that no table holds.
        if (!optionsEnded && argument.starts_with('-')) {
            std::string_view name = std::string_view(argument).substr(argument.starts_with("--") ? 2 : 1);
            std::optional<std::string> value;
            // "-style=fusion" is split into "style" and "fusion". "-platform=xcb" is not split:
            // the whole of "platform=xcb" is looked up as a name and refused as unknown.
            if (const std::size_t equals = name.find('=');
                equals != std::string_view::npos && Contains(kQtOptionsWithJoinedValue, name.substr(0, equals))) {
                value = std::string(name.substr(equals + 1));
                name = name.substr(0, equals);
            }
            if (Contains(kQtFlags, name) && !value) {
                continue;
            }
            if (!Contains(kQtOptionsWithValue, name)) {
                return Failure("unbekannte Option " + argument);
            }
            if (!value) {
                if (!HasValueAt(arguments, i + 1)) {
                    return Failure("der Option " + argument + " fehlt ihr Wert");
                }
                // The value is consumed here, or the next round would take it for the register
                // file.
                value = arguments[++i];
            }
            // When the option is repeated, the last value stays.
            if (name == "platform") {
                result.platform = *value;
            } else if (name == "display") {
                result.display = *value;
            }
            continue;
        }
        // After "--" each argument comes straight here, so "-- -a.xml" names the file "-a.xml" and
        // "-- --help" a file called "--help".
        if (result.fileName) {
            return Failure("nur eine Datei");
        }
        // The register remembers the full path, as a file dialog would return it. Only "." goes:
        // after a symbolic link to a folder, ".." leads where the system resolves it, which
        // taking it away with the name before it would not.
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(argument, error);
        std::filesystem::path kept;
        // For "./x/../a.xml" in the folder /data, the absolute path /data/./x/../a.xml becomes
        // /data/x/../a.xml.
        for (const std::filesystem::path& part : path) {
            if (part != ".") {
                kept /= part;
            }
        }
        // If no absolute path can be formed, the argument is kept as typed and parsing goes on.
        result.fileName = error ? argument : kept.string();
    }
    // Can only be judged after the loop, since --filter may come before --export.
    if (filter && !exportRequest) {
        return Failure("--filter nur mit --export");
    }
    if (exportRequest) {
        if (result.fileName) {
            return Failure("--export schreibt den Export und öffnet keine Datei");
        }
        // Stays nullopt without --filter, which is not the same as an empty expression.
        exportRequest->filter = std::move(filter);
        result.action = CommandLine::Action::Export;
        result.exportRequest = std::move(exportRequest);
    }
    // Without --export the action is still Start, with or without a file name.
    return result;
}

}  // namespace app
