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

TEST_F(ReadFileTest, ReadsEveryByte) {
    std::string bytes;
    for (int i = 0; i < 300000; ++i) {
        bytes += static_cast<char>(i * 7);
    }
    Put(File("b.bin"), bytes);
    EXPECT_EQ(ReadFileBytes(File("b.bin")).View(), bytes);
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
