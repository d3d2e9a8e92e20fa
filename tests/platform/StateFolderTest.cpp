/*
 * Checks how the program's state folder is chosen, how missing folders are made and how a dated
 * copy is named. The choice is tested by passing both environment values as arguments, so the
 * process environment stays untouched. Folder making runs on a real temporary folder that the
 * fixture removes, and naming gets a fixed time so that its result is exact.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/StateFolder.h"

namespace {

namespace fs = std::filesystem;

struct StateRow {
    const char* name;
    const char* xdgStateHome;  // nullptr: unset
    const char* home;
    const char* folder;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in StateRow's namespace;
// without it a row would print as raw bytes.
void PrintTo(const StateRow& row, std::ostream* os) {
    *os << row.name;
}

class ProgramStateFolderTest : public testing::TestWithParam<StateRow> {};

TEST_P(ProgramStateFolderTest, FollowsTheDesktopsStateFolder) {
    const StateRow& row = GetParam();
    EXPECT_EQ(platform::ProgramStateFolder(row.xdgStateHome, row.home), row.folder);
}

// Home counts only where the first path is unset, empty or relative; an absolute one wins.
const StateRow kStateRows[] = {
    {"SetIsUsed", "/var/lib/nutzer/state", "/home/nutzer", "/var/lib/nutzer/state/kolvaro"},
    {"TrailingSlashIsDropped", "/var/lib/nutzer/state/", "/home/nutzer", "/var/lib/nutzer/state/kolvaro"},
    {"UnsetMeansLocalStateInHome", nullptr, "/home/nutzer", "/home/nutzer/.local/state/kolvaro"},
    {"EmptyMeansUnset", "", "/home/nutzer", "/home/nutzer/.local/state/kolvaro"},
    {"RelativeIsIgnored", "state", "/home/nutzer", "/home/nutzer/.local/state/kolvaro"},
};

INSTANTIATE_TEST_SUITE_P(StateFolder, ProgramStateFolderTest, testing::ValuesIn(kStateRows),
                         [](const testing::TestParamInfo<StateRow>& info) { return std::string(info.param.name); });

TEST(StateFolderTest, WithoutHomeTheUserDatabaseNamesTheHomeFolder) {
    // The result depends on the account that runs the test, so only its start and end are checked.
    const std::string folder = platform::ProgramStateFolder(nullptr, nullptr);
    EXPECT_TRUE(folder.starts_with("/")) << folder;
    EXPECT_TRUE(folder.ends_with("/.local/state/kolvaro")) << folder;
}

class MakeFoldersTest : public testing::Test {
protected:
    MakeFoldersTest() {
        std::string pattern = (fs::temp_directory_path() / "kolvaro-state-XXXXXX").string();
        // ASSERT_NE returns from its function and cannot be used in a constructor, hence
        // EXPECT_NE.
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    ~MakeFoldersTest() override { fs::remove_all(FFolder); }

    std::string FFolder;
};

TEST_F(MakeFoldersTest, MakesEveryMissingFolderForTheUserAloneAndKeepsExistingOnes) {
    // 0750 differs from the 0700 of new folders, so a changed mode on the existing folder would
    // show.
    fs::permissions(FFolder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const std::string folder = FFolder + "/a/b/c";
    platform::MakeFolders(folder);
    // The second call finds the whole path present and must not throw.
    platform::MakeFolders(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    for (const char* made : {"/a", "/a/b", "/a/b/c"}) {
        EXPECT_EQ(fs::status(FFolder + made).permissions(), fs::perms::owner_all) << made;
    }
    EXPECT_EQ(fs::status(FFolder).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec)
        << "an existing folder keeps its mode";
}

TEST_F(MakeFoldersTest, FileInTheWayFails) {
    std::ofstream(FFolder + "/a") << "x";
    EXPECT_THROW(platform::MakeFolders(FFolder + "/a"), std::system_error);
    EXPECT_THROW(platform::MakeFolders(FFolder + "/a/b"), std::system_error);
}

// A copy of a file whose name is as long as a name may be still gets a valid name, cut at a
// character and never through one.
TEST(StampedCopyNameTest, NameTooLongForTheStampIsShortenedAtACharacter) {
    std::tm time{};
    // tm counts years from 1900 and months from 0, so 126 and 2 mean March 2026.
    time.tm_year = 126;
    time.tm_mon = 2;
    time.tm_mday = 1;
    // 251 bytes; the 22 of "-20260301-000000-2.xml" leave room for 233, which would cut the "ä".
    const std::string stem = std::string(232, 'x') + "\xc3\xa4" + std::string(17, 'y');
    // Byte 233 would be the first half of "ä", so the cut falls back to 232, and the name has 254
    // bytes. Number 2 appears as "-2", while number 1 adds nothing.
    EXPECT_EQ(platform::StampedCopyName(stem, time, 2, ".xml"), std::string(232, 'x') + "-20260301-000000-2.xml");
    EXPECT_EQ(platform::StampedCopyName("kurz", time, 1, ".xml"), "kurz-20260301-000000.xml");
}

}  // namespace
