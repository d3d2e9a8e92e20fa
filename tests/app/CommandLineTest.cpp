#include <gtest/gtest.h>

#include <filesystem>

#include "app/CommandLine.h"

namespace {

using app::CommandLine;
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

}  // namespace
