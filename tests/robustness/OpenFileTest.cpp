// Opening what is no register file of any kind (a FIFO, a device, a socket, a file larger than
// the memory, a file that is none by its first bytes): the load fails at once with its error,
// never waits and never fills the memory; the register is closed as after any failed load and the
// next load works.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/LocaleServices.h"
#include "register/DataPacket.h"
#include "register/Register.h"
#include "tests/robustness/Child.h"
#include "tests/robustness/FailingAllocation.h"
#include "tests/robustness/Samples.h"
#include "tests/robustness/ScratchFolder.h"

// Out of memory, the sanitizers' allocator returns null, as the system's does, instead of ending
// the program.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

struct NodeCase {
    std::string name;
    // Makes the node in `folder` and returns its path.
    std::function<std::string(const std::string& folder)> make;
};

void PrintTo(const NodeCase& row, std::ostream* os) {
    *os << row.name;
}

class OpenFileTest : public testing::Test {
protected:
    OpenFileTest() { robustness::WriteFile(FGoodFile, reg::WriteDataPacket(robustness::SampleImage(30, "gut"))); }

    // Loads `path` and returns the error text ("" for none); afterwards the register must be
    // closed after an error, and a good file must load.
    std::string LoadThenRecover(const std::string& path) {
        std::string error;
        try {
            FCds1.LoadFromFile(path);
        } catch (const reg::RegisterError& e) {
            error = e.what();
        } catch (const std::exception& e) {
            error = std::string("not the load's error: ") + e.what();
        }
        if (!error.empty() && FCds1.Active()) {
            error += " (the register is still open)";
        }
        FCds1.LoadFromFile(FGoodFile);
        if (FCds1.RecordCount() != 30) {
            error += " (the good file loads " + std::to_string(FCds1.RecordCount()) + " records)";
        }
        return error;
    }

    robustness::ScratchFolder FFolder;
    std::string FGoodFile = FFolder.File("gut.xml");
    platform::LocaleServices FLocale{"de_DE"};
    reg::Register FCds1{FLocale};
};

class OpenNodeTest : public OpenFileTest, public testing::WithParamInterface<NodeCase> {};

TEST_P(OpenNodeTest, RefusesAtOnceAndStaysUsable) {
    const std::string path = GetParam().make(FFolder.Path());
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(robustness::InChild([&] { return LoadThenRecover(path); }, std::chrono::seconds(5)),
              "Cannot open file " + path);
}

std::string MakeFifo(const std::string& folder) {
    const std::string path = folder + "/fifo.xml";
    return mkfifo(path.c_str(), 0600) == 0 ? path : "";
}

std::string MakeSocket(const std::string& folder) {
    const std::string path = folder + "/socket.xml";
    return robustness::MakeSocketNode(path) ? path : "";
}

INSTANTIATE_TEST_SUITE_P(Nodes, OpenNodeTest,
                         testing::Values(NodeCase{"FifoWithoutWriter", MakeFifo}, NodeCase{"Socket", MakeSocket},
                                         NodeCase{"DeviceWithoutEnd", [](const std::string&) { return "/dev/zero"; }},
                                         NodeCase{"RandomDevice", [](const std::string&) { return "/dev/urandom"; }}),
                         [](const testing::TestParamInfo<NodeCase>& info) { return info.param.name; });

// A sparse file of 8 TiB (within ext4's and tmpfs's limits) that begins with `head`: larger than
// any memory, yet it takes no room on the disk. Empty where the file system holds no such file.
std::string SparseFile(const std::string& path, const std::string& head) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return "";
    }
    const bool made =
        write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) && ftruncate(fd, off_t{8} << 40) == 0;
    close(fd);
    return made ? path : "";
}

// A register's beginning: the buffer for the rest cannot be had.
TEST_F(OpenFileTest, FileLargerThanTheMemoryFailsWithTheMemoryError) {
    const std::string path = SparseFile(FFolder.File("riesig.xml"), R"(<?xml version="1.0"?>)"
                                                                    "\n<DATAPACKET Version=\"2.0\">");
    if (path.empty()) {
        GTEST_SKIP() << "the file system here holds no file of 8 TiB";
    }
    EXPECT_EQ(LoadThenRecover(path), "File '" + path + "' is too large to read: not enough memory");
}

struct HeadCase {
    std::string name;
    std::string head;
};

void PrintTo(const HeadCase& row, std::ostream* os) {
    *os << row.name;
}

class OpenHeadTest : public OpenFileTest, public testing::WithParamInterface<HeadCase> {};

// What cannot be a register by its first bytes is refused before it is read, however large.
TEST_P(OpenHeadTest, RefusesAtOnceWhatCannotBeARegister) {
    const std::string path = SparseFile(FFolder.File("fremd.xml"), GetParam().head);
    if (path.empty()) {
        GTEST_SKIP() << "the file system here holds no file of 8 TiB";
    }
    EXPECT_EQ(robustness::InChild([&] { return LoadThenRecover(path); }, std::chrono::seconds(5)),
              "File '" + path + "' is not a register file: it is not XML");
}

INSTANTIATE_TEST_SUITE_P(Heads, OpenHeadTest,
                         testing::Values(HeadCase{"NulBytes", ""}, HeadCase{"ZipArchive", std::string("PK\x03\x04", 4)},
                                         HeadCase{"BlanksThenText", " \r\n\tBeschl\xFCsse"},
                                         HeadCase{"Utf16TextAfterAByteOrderMark", std::string("\xFF\xFE \0H\0", 6)},
                                         HeadCase{"ByteOrderMarkThenNulBytes", "\xEF\xBB\xBF"}),
                         [](const testing::TestParamInfo<HeadCase>& info) { return info.param.name; });

// Every allocation of a load in turn runs out of memory: each gives the load's memory error,
// closes the register and lets the next load work.
TEST_F(OpenFileTest, RunningOutOfMemoryAtAnyStepFailsWithTheMemoryError) {
    const std::string expected = "File '" + FGoodFile + "' is too large to read: not enough memory";
    long step = 0;
    for (;; ++step) {
        std::string error;
        robustness::FailAllocationAfter(step);
        try {
            FCds1.LoadFromFile(FGoodFile);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!robustness::AllocationFailed()) {
            ASSERT_EQ(error, "");
            break;
        }
        ASSERT_EQ(error, expected) << "allocation " << step;
        ASSERT_FALSE(FCds1.Active()) << "allocation " << step;
        FCds1.LoadFromFile(FGoodFile);
        ASSERT_EQ(FCds1.RecordCount(), 30) << "allocation " << step;
    }
    RecordProperty("allocations", static_cast<int>(step));
    EXPECT_GT(step, 10);
}

}  // namespace
