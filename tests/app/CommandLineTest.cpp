#include <gtest/gtest.h>

#include <filesystem>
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

TEST(CommandLineTest, FileIsMadeAbsoluteAsADialogWouldReturnIt) {
    const CommandLine line = ParseCommandLine({"kolvaro", "ablage/../verzeichnis.xml"});
    ASSERT_EQ(line.action, CommandLine::Action::Start);
    EXPECT_EQ(*line.fileName, (std::filesystem::current_path() / "verzeichnis.xml").string());
}

TEST(CommandLineTest, HelpAndVersionWinOverAFile) {
    EXPECT_EQ(ParseCommandLine({"kolvaro", "a.xml", "--help"}).action, CommandLine::Action::PrintHelp);
    EXPECT_EQ(ParseCommandLine({"kolvaro", "-h"}).action, CommandLine::Action::PrintHelp);
    const CommandLine version = ParseCommandLine({"kolvaro", "--version"});
    EXPECT_EQ(version.action, CommandLine::Action::PrintVersion);
    EXPECT_EQ(version.message.rfind("Kolvaro ", 0), 0u);
}

TEST(CommandLineTest, UnknownOptionsAndASecondFileAreRefused) {
    EXPECT_EQ(ParseCommandLine({"kolvaro", "--fast"}).action, CommandLine::Action::Fail);
    EXPECT_EQ(ParseCommandLine({"kolvaro", "a.xml", "b.xml"}).action, CommandLine::Action::Fail);
}

TEST(CommandLineTest, DoubleDashLetsAFileBeginWithADash) {
    const CommandLine line = ParseCommandLine({"kolvaro", "--", "-seltsam.xml"});
    ASSERT_EQ(line.action, CommandLine::Action::Start);
    EXPECT_EQ(std::filesystem::path(*line.fileName).filename(), "-seltsam.xml");
}

// --- Qt's own options, which are let through ---

struct QtOptionCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> platform;
    std::optional<std::string> display;
    friend void PrintTo(const QtOptionCase& c, std::ostream* os) { *os << c.name; }
};

class QtOptionTest : public testing::TestWithParam<QtOptionCase> {};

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

TEST(CommandLineTest, QtOptionWithoutItsValueOrWithAJoinedOneItDoesNotTakeIsRefused) {
    EXPECT_EQ(ParseCommandLine({"kolvaro", "-platform"}).action, CommandLine::Action::Fail);
    EXPECT_EQ(ParseCommandLine({"kolvaro", "-platform=offscreen"}).action, CommandLine::Action::Fail);
    EXPECT_EQ(ParseCommandLine({"kolvaro", "-reverse=1"}).action, CommandLine::Action::Fail);
}

// --- the display ---

struct DisplayCase {
    const char* name;
    DisplayEnvironment environment;
    std::vector<std::string> arguments;
    bool missing;
    friend void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }
};

class DisplayCheckTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCheckTest, SaysSoOnlyWhenNoPlatformQtWouldTryCanStart) {
    std::vector<std::string> arguments{"kolvaro"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const std::optional<std::string> message =
        MissingDisplayMessage(ParseCommandLine(arguments), GetParam().environment);
    if (GetParam().missing) {
        EXPECT_EQ(message,
                  "kolvaro: keine grafische Anzeige gefunden (DISPLAY oder WAYLAND_DISPLAY ist nicht gesetzt)\n");
    } else {
        EXPECT_EQ(message, std::nullopt);
    }
}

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
