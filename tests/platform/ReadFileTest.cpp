#include "platform/ReadFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace {

namespace fs = std::filesystem;
using platform::ReadFileBytes;

// A fresh folder per test.
class ReadFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kolvaro-read-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    void TearDown() override { fs::remove_all(FFolder); }

    std::string File(const std::string& name) const { return FFolder + "/" + name; }

    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string FFolder;
};

// A large file is read in pieces on several cores: each byte tells its place, so a piece put
// in the wrong place or read twice shows.
TEST_F(ReadFileTest, ReadsEveryByte) {
    for (const int size : {300000, 21 * 1024 * 1024 + 5}) {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>(i ^ (i >> 8) * 7 ^ (i >> 16) * 13);
        }
        Put(File("b.bin"), bytes);
        EXPECT_EQ(ReadFileBytes(File("b.bin")).View(), bytes) << size;
    }
    Put(File("leer"), "");
    EXPECT_EQ(ReadFileBytes(File("leer")).Size(), 0u);
}

// /proc files say they hold 0 bytes and hand out more: only what the size promised is read, as
// for a file that grows while it is read.
TEST_F(ReadFileTest, ReadsNoMoreThanTheSizeAtOpening) {
    EXPECT_EQ(ReadFileBytes("/proc/self/status").Size(), 0u);
}

TEST_F(ReadFileTest, ReadErrorsCarryTheErrno) {
    fs::create_directory(File("ordner"));
    ASSERT_EQ(mkfifo(File("fifo").c_str(), 0600), 0);
    for (const auto& [path, expected] :
         {std::pair{File("fehlt.xml"), ENOENT}, std::pair{File("ordner"), EISDIR}, std::pair{File("fifo"), EINVAL},
          std::pair{std::string("/dev/zero"), EINVAL}}) {
        try {
            ReadFileBytes(path);
            ADD_FAILURE() << path;
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), expected) << path;
        }
    }
}

}  // namespace
