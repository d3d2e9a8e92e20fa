/*
 * Checks how the program's arguments are turned into one action with its data, and whether a start
 * would lack a display. Every test passes the argument list with the program name first, as main
 * receives it. ParseCommandLine answers with an action, and the file name, export request,
 * platform, display or message belonging to it. The display tests hand that parsed result on to
 * MissingDisplayMessage together with an environment given as plain values, so they do not depend
 * on the variables of the machine they run on.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DisplayCheck.h"

namespace {

using app::CommandLine;
using app::DisplayEnvironment;
using app::MissingDisplayMessage;
using app::ParseCommandLine;

TEST(CommandLineTest, NoArgumentStartsWithoutAFile) {
    const CommandLine line = ParseCommandLine({"kolvaro"});
    EXPECT_EQ(line.action, CommandLine::Action::Start);
    EXPECT_FALSE(line.fileName);
}

// Only the leading "./" disappears. The ".." must stay, because folding "ablage/.." away as text
// names another folder when ablage is a link.
TEST(CommandLineTest, FileIsMadeAbsoluteAsADialogWouldReturnItKeepingDotDot) {
    const CommandLine line = ParseCommandLine({"kolvaro", "./ablage/../verzeichnis.xml"});
    ASSERT_EQ(line.action, CommandLine::Action::Start);
    EXPECT_EQ(*line.fileName, (std::filesystem::current_path() / "ablage/../verzeichnis.xml").string());
}

// l is a link to the folder a/b: l/.. is a, so l/../verzeichnis.xml is a's register, not the one
// beside l that cleaning the text would name.
TEST(CommandLineTest, FileBehindALinkAndDotDotIsTheOneTheSystemResolves) {
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and the path may be
    // built from the string only after the call.
    std::string folder = (std::filesystem::temp_directory_path() / "kolvaro-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::filesystem::path base = folder;
    std::filesystem::create_directories(base / "a" / "b");
    std::filesystem::create_directory_symlink(base / "a" / "b", base / "l");
    // Each stream is a temporary that closes at the end of its statement, so both files are on
    // disk before the parsing.
    std::ofstream(base / "a" / "verzeichnis.xml") << "a";
    // The file that a purely textual cleaning would name. As it exists too, a wrong answer leads
    // to a real but different file and fails the comparison.
    std::ofstream(base / "verzeichnis.xml") << "daneben";

    const CommandLine line = ParseCommandLine({"kolvaro", (base / "l/../verzeichnis.xml").string()});
    ASSERT_EQ(line.action, CommandLine::Action::Start);
    // Compares the identity of the files and not the path text, as the parsed name may still run
    // through the link.
    EXPECT_TRUE(std::filesystem::equivalent(*line.fileName, base / "a" / "verzeichnis.xml")) << *line.fileName;
    // Removes the link itself without following it.
    std::filesystem::remove_all(base);
}

// The order does not matter: --help is found even after a file name.
TEST(CommandLineTest, HelpAndVersionWinOverAFile) {
    EXPECT_EQ(ParseCommandLine({"kolvaro", "a.xml", "--help"}).action, CommandLine::Action::PrintHelp);
    EXPECT_EQ(ParseCommandLine({"kolvaro", "-h"}).action, CommandLine::Action::PrintHelp);
    const CommandLine version = ParseCommandLine({"kolvaro", "--version"});
    EXPECT_EQ(version.action, CommandLine::Action::PrintVersion);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(version.message.rfind("Kolvaro ", 0), 0u);
}

TEST(CommandLineTest, UnknownOptionsAndASecondFileAreRefused) {
    EXPECT_EQ(ParseCommandLine({"kolvaro", "--fast"}).action, CommandLine::Action::Fail);
    EXPECT_EQ(ParseCommandLine({"kolvaro", "a.xml", "b.xml"}).action, CommandLine::Action::Fail);
}

// After the double dash nothing is read as an option, so even a single dash counts as a file name.
TEST(CommandLineTest, DoubleDashLetsAFileBeginWithADash) {
    const CommandLine line = ParseCommandLine({"kolvaro", "--", "-seltsam.xml"});
    ASSERT_EQ(line.action, CommandLine::Action::Start);
    EXPECT_EQ(std::filesystem::path(*line.fileName).filename(), "-seltsam.xml");
    EXPECT_EQ(ParseCommandLine({"kolvaro", "--", "-"}).action, CommandLine::Action::Start);
}

// The same two operands as above without the double dash. They are refused and not taken for
// files.
TEST(CommandLineTest, OperandBeginningWithADashIsAUsageErrorBeforeDoubleDash) {
    EXPECT_EQ(ParseCommandLine({"kolvaro", "-seltsam.xml"}).action, CommandLine::Action::Fail);
    EXPECT_EQ(ParseCommandLine({"kolvaro", "-"}).action, CommandLine::Action::Fail);
}

// --- Qt's own options, which are let through ---

struct QtOptionCase {
    const char* name;
    std::vector<std::string> arguments;
    // The values expected to be kept. Options other than platform and display are accepted but
    // leave both empty.
    std::optional<std::string> platform;
    std::optional<std::string> display;
    // Found by argument-dependent lookup, so a failure shows the case's name.
    friend void PrintTo(const QtOptionCase& c, std::ostream* os) { *os << c.name; }
};

class QtOptionTest : public testing::TestWithParam<QtOptionCase> {};

// The file is put behind the options, so a wrong count of values shows. If "-qwindowtitle" did not
// take "a.xml", two files would remain and the parse would fail; if "-reverse" took a value, it
// would swallow the file.
TEST_P(QtOptionTest, IsTakenWithItsValueAndTheFileStaysTheFile) {
    std::vector<std::string> arguments{"kolvaro"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    arguments.push_back("verzeichnis.xml");
    const CommandLine line = ParseCommandLine(arguments);
    ASSERT_EQ(line.action, CommandLine::Action::Start) << line.message;
    EXPECT_EQ(std::filesystem::path(*line.fileName).filename(), "verzeichnis.xml");
    EXPECT_EQ(line.platform, GetParam().platform);
    EXPECT_EQ(line.display, GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLineTest, QtOptionTest,
    testing::Values(QtOptionCase{"PlatformIsKept", {"-platform", "offscreen"}, "offscreen", std::nullopt},
                    QtOptionCase{"TwoDashesAsQtAllows", {"--platform", "xcb"}, "xcb", std::nullopt},
                    QtOptionCase{"X11DisplayIsKept", {"-display", ":1"}, std::nullopt, ":1"},
                    QtOptionCase{"StyleWithJoinedValue", {"-style=fusion"}, std::nullopt, std::nullopt},
                    QtOptionCase{"FlagWithoutValue", {"-reverse"}, std::nullopt, std::nullopt},
                    QtOptionCase{"ValueThatLooksLikeAFile", {"-qwindowtitle", "a.xml"}, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<QtOptionCase>& info) { return std::string(info.param.name); });

// "-platform" stands last and finds no value. A value joined by "=" is accepted for "-style"
// above, but not for "-platform", nor for "-reverse", which takes none.
TEST(CommandLineTest, QtOptionWithoutItsValueOrWithAJoinedOneItDoesNotTakeIsRefused) {
    EXPECT_EQ(ParseCommandLine({"kolvaro", "-platform"}).action, CommandLine::Action::Fail);
    EXPECT_EQ(ParseCommandLine({"kolvaro", "-platform=offscreen"}).action, CommandLine::Action::Fail);
    EXPECT_EQ(ParseCommandLine({"kolvaro", "-reverse=1"}).action, CommandLine::Action::Fail);
}

// --- the export without the window ---

struct ExportCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<app::ExportRequest> request;  // nullopt: a usage error
    friend void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }
};

class ExportOptionTest : public testing::TestWithParam<ExportCase> {};

// A case with a request must match it completely, one without must end in a usage error whose
// message begins with the program name. The file names are expected just as written, "r.xml" and
// not an absolute path, unlike the file of a normal start.
TEST_P(ExportOptionTest, IsReadAsItsRequestOrRefusedAsAUsageError) {
    std::vector<std::string> arguments{"kolvaro"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const CommandLine line = ParseCommandLine(arguments);
    if (GetParam().request) {
        ASSERT_EQ(line.action, CommandLine::Action::Export) << line.message;
        EXPECT_EQ(line.exportRequest, GetParam().request);
    } else {
        EXPECT_EQ(line.action, CommandLine::Action::Fail);
        EXPECT_EQ(line.message.rfind("kolvaro: ", 0), 0u);
    }
}

// The filter may stand before or after the export. Both file names must follow "--export"
// directly, and one beginning with a dash has to be written as a path such as "./-r.xml".
INSTANTIATE_TEST_SUITE_P(
    CommandLineTest, ExportOptionTest,
    testing::Values(
        ExportCase{"WholeRegister", {"--export", "r.xml", "out.htm"}, app::ExportRequest{"r.xml", "out.htm", {}}},
        ExportCase{"FilterAfter",
                   {"--export", "r.xml", "out.htm", "--filter", "Speziell = 'Bau'"},
                   app::ExportRequest{"r.xml", "out.htm", "Speziell = 'Bau'"}},
        ExportCase{"FilterBefore",
                   {"--filter", "", "--export", "r.xml", "out.htm"},
                   app::ExportRequest{"r.xml", "out.htm", ""}},
        ExportCase{"NamesBeginningWithADashWrittenAsPaths",
                   {"--export", "./-r.xml", "./-o.htm"},
                   app::ExportRequest{"./-r.xml", "./-o.htm", {}}},
        ExportCase{"QtOptionBeside",
                   {"-platform", "offscreen", "--export", "r.xml", "o.htm"},
                   app::ExportRequest{"r.xml", "o.htm", {}}},
        ExportCase{"TargetMissing", {"--export", "r.xml"}, std::nullopt},
        ExportCase{"FilterWithoutExport", {"--filter", "Titel = 'a'", "r.xml"}, std::nullopt},
        ExportCase{"FilterWithoutValue", {"--export", "r.xml", "o.htm", "--filter"}, std::nullopt},
        // Each option would otherwise be taken for the missing value before it.
        ExportCase{"FilterInPlaceOfTheTarget", {"--export", "r.xml", "--filter"}, std::nullopt},
        ExportCase{"OptionsInPlaceOfBothFiles", {"--export", "--help", "-v"}, std::nullopt},
        ExportCase{"OptionInPlaceOfTheFilter", {"--export", "r.xml", "o.htm", "--filter", "--version"}, std::nullopt},
        ExportCase{"DashInPlaceOfTheTarget", {"--export", "r.xml", "-"}, std::nullopt},
        ExportCase{"ExportTwice", {"--export", "r.xml", "o.htm", "--export", "s.xml", "p.htm"}, std::nullopt},
        ExportCase{"ThirdFile", {"--export", "r.xml", "o.htm", "more.xml"}, std::nullopt}),
    [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// --- the display ---

struct DisplayCase {
    const char* name;
    // Given in the order X11 display, Wayland display, platform setting.
    DisplayEnvironment environment;
    std::vector<std::string> arguments;
    bool missing;
    friend void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayCheckTest : public testing::TestWithParam<DisplayCase> {};

// A platform list counts as startable if one entry needs no display: "wayland;offscreen" passes,
// "wayland;xcb" does not. What follows a colon are options of the platform and does not affect the
// choice.
TEST_P(DisplayCheckTest, SaysSoOnlyWhenNoPlatformQtWouldTryCanStart) {
    std::vector<std::string> arguments{"kolvaro"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const std::optional<std::string> message =
        MissingDisplayMessage(ParseCommandLine(arguments), GetParam().environment);
    if (GetParam().missing) {
        // The whole text is compared, including the line break at its end.
        EXPECT_EQ(message,
                  "kolvaro: keine grafische Anzeige gefunden (DISPLAY oder WAYLAND_DISPLAY ist nicht gesetzt)\n");
    } else {
        EXPECT_EQ(message, std::nullopt);
    }
}

// The command line goes before the environment: "-platform xcb" replaces "offscreen" and so lacks
// a display, while "-display :1" supplies one although no variable is set.
INSTANTIATE_TEST_SUITE_P(
    CommandLineTest, DisplayCheckTest,
    testing::Values(DisplayCase{"NothingSet", {}, {}, true}, DisplayCase{"X11", {":0", "", ""}, {}, false},
                    DisplayCase{"Wayland", {"", "wayland-0", ""}, {}, false},
                    DisplayCase{"OffscreenNeedsNone", {"", "", "offscreen"}, {}, false},
                    DisplayCase{"PlatformWithOptions", {"", "", "vnc:size=800x600"}, {}, false},
                    DisplayCase{"ListOfDisplayPlatforms", {"", "", "wayland;xcb"}, {}, true},
                    DisplayCase{"ListEndingInOffscreen", {"", "", "wayland;offscreen"}, {}, false},
                    DisplayCase{"CommandLineOverridesTheVariable", {"", "", "offscreen"}, {"-platform", "xcb"}, true},
                    DisplayCase{"CommandLinePlatform", {}, {"-platform", "minimal"}, false},
                    DisplayCase{"X11DisplayOption", {}, {"-display", ":1"}, false}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
