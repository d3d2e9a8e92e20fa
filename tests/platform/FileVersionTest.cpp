#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileVersion.h"

namespace {

namespace fs = std::filesystem;

class FileVersionTest : public testing::Test {
protected:
    FileVersionTest() {
        std::string pattern = (fs::temp_directory_path() / "kolvaro-version-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
        FFile = FFolder + "/liste.xml";
    }
    ~FileVersionTest() override { fs::remove_all(FFolder); }

    void Write(const std::string& bytes) { std::ofstream(FFile, std::ios::binary | std::ios::trunc) << bytes; }
    // Puts the modification time back, as a copy that keeps times or a coarse clock would.
    void SetModified(const timespec& time) {
        const timespec times[2] = {time, time};
        ASSERT_EQ(utimensat(AT_FDCWD, FFile.c_str(), times, 0), 0);
    }
    timespec Modified() {
        struct stat status {};
        EXPECT_EQ(stat(FFile.c_str(), &status), 0);
        return status.st_mtim;
    }

    std::string FFolder;
    std::string FFile;
};

TEST_F(FileVersionTest, MissingFileIsAVersionOfItsOwn) {
    EXPECT_EQ(platform::ReadFileVersion(FFile), platform::FileVersion{});
    Write("");
    EXPECT_TRUE(platform::ReadFileVersion(FFile).identity);
    EXPECT_NE(platform::ReadFileVersion(FFile), platform::FileVersion{});
}

// Same size, same inode, same time: only the content tells the versions apart, in the first
// block of a large file and in its last.
TEST_F(FileVersionTest, RewriteOfTheSameSizeAndTimeIsAnotherVersion) {
    for (const std::size_t size : {std::size_t{200}, std::size_t{3} << 20}) {
        std::string bytes(size, 'a');
        Write(bytes);
        const timespec time = Modified();
        const platform::FileVersion before = platform::ReadFileVersion(FFile);
        EXPECT_EQ(platform::ReadFileVersion(FFile), before) << "read twice, one version";
        EXPECT_EQ(before.contentHash, platform::ContentHash(bytes)) << "read block by block, hashed as a whole";
        for (const std::size_t at : {std::size_t{0}, size - 1}) {
            std::string changed = bytes;
            changed[at] = 'b';
            Write(changed);
            SetModified(time);
            const platform::FileVersion after = platform::ReadFileVersion(FFile);
            EXPECT_EQ(after.identity, before.identity);
            EXPECT_NE(after, before) << size << " bytes, byte " << at << " changed";
        }
    }
}

// Journals written by one version of the program are read by the next: a changed hash would
// make every journal left by a crash look as if its file had changed since.
TEST(ContentHash, StaysTheSameFromRunToRun) {
    EXPECT_EQ(platform::ContentHash("Beschlüsse"), 0xdf61073adb81ab06ULL);
    EXPECT_EQ(platform::ContentHash(std::string(std::size_t{3} << 20, 'k')), 0xca34de7eaa3bb942ULL);
}

}  // namespace
