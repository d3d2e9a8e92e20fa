/*
 * Exercises WriteFileAtomically, and at the end WriteFileInPlace, on real files in a throwaway
 * folder. A typical test prepares files with Put, writes, then compares bytes, mode bits or the
 * folder's list of names, where a leftover temporary file would show. Failures come from real
 * conditions, such as a link loop or a read-only folder, from a throwing producer, or from a fault
 * set for one AtomicFileStep. That fault lives outside the fixture, so it must be set before the
 * write and cleared afterwards. Two parameterised suites derive from the fixture and run one body
 * over a table of paths or steps.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/InPlaceWrite.h"

namespace {

namespace fs = std::filesystem;
using platform::AtomicFileStep;
using platform::AtomicWriteOptions;
using platform::WriteFileAtomically;

// A fresh folder per test; no fault survives a test.
class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kolvaro-atomic-XXXXXX").string();
        // mkdtemp writes the folder's real name over the six X, so it needs a writable buffer, and
        // FFolder is set only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    void TearDown() override {
        platform::testing::ClearAtomicFileFault();
        // ReadOnlyFolderRefusesTheWrite leaves the folder at 0555, where an ordinary user cannot
        // delete entries, so the owner's rights come back before remove_all.
        fs::permissions(FFolder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(FFolder);
    }

    std::string File(const std::string& name) const { return FFolder + "/" + name; }

    // Replaces what the file held. The temporary stream closes at the end of the statement, so the
    // bytes are in the file when Put returns.
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100640 gives 0640. stat follows links, so a link reports its target's mode.
    static unsigned Mode(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(stat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    }
    // Every name in the folder, temporary files included.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(FFolder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    std::string FFolder;
};

// Sets keepBackup alone and leaves sync at its default; the SyncIoError row below relies on that
// default reaching the Sync step.
const AtomicWriteOptions kWithBackup{.keepBackup = true};

TEST_F(AtomicFileTest, CreatesANewFileUnderTheUmask) {
    // A new file asks for 0666, and 0666 without the bits of 027 is 0640. The umask belongs to the
    // whole process, so it is put back before the checks.
    const mode_t previous = umask(027);
    const std::string big(3 * 1024 * 1024 + 7, 'x');
    WriteFileAtomically(File("neu.xml"), big);
    umask(previous);
    EXPECT_EQ(Get(File("neu.xml")), big);
    EXPECT_EQ(Mode(File("neu.xml")), 0640u);
    EXPECT_EQ(Names(), (std::set<std::string>{"neu.xml"}));
}

TEST_F(AtomicFileTest, ReplacingKeepsThePermissions) {
    Put(File("r.xml"), "alt");
    // 0604 is not what a common umask such as 022 would leave (0644), so finding it again shows
    // that the mode came from the old file.
    chmod(File("r.xml").c_str(), 0604);
    WriteFileAtomically(File("r.xml"), "neu", {.sync = false});
    EXPECT_EQ(Get(File("r.xml")), "neu");
    EXPECT_EQ(Mode(File("r.xml")), 0604u);
}

TEST_F(AtomicFileTest, WritesAnEmptyFile) {
    Put(File("r.xml"), "alt");
    WriteFileAtomically(File("r.xml"), "");
    EXPECT_EQ(Get(File("r.xml")), "");
}

TEST_F(AtomicFileTest, BackupKeepsOneGeneration) {
    Put(File("r.xml"), "eins");
    chmod(File("r.xml").c_str(), 0600);
    WriteFileAtomically(File("r.xml"), "zwei", kWithBackup);
    EXPECT_EQ(Get(File("r.xml~")), "eins");
    EXPECT_EQ(Mode(File("r.xml~")), 0600u);
    // The second write moves "zwei" into the backup and drops "eins"; the list of names shows that
    // no further generation is kept.
    WriteFileAtomically(File("r.xml"), "drei", kWithBackup);
    EXPECT_EQ(Get(File("r.xml")), "drei");
    EXPECT_EQ(Get(File("r.xml~")), "zwei");
    EXPECT_EQ(Names(), (std::set<std::string>{"r.xml", "r.xml~"}));
}

// Where the file system has no hard links, the backup is a copy with the old permissions.
TEST_F(AtomicFileTest, BackupIsACopyWhereLinksAreRefused) {
    Put(File("r.xml"), "eins");
    chmod(File("r.xml").c_str(), 0640);
    // EPERM is what link() reports where hard links are not supported, and the write must then go
    // on with a copy. EACCES at the same step is a failed write, as the BackupLinkDenied row
    // shows.
    platform::testing::SetAtomicFileFault(AtomicFileStep::Link, EPERM);
    WriteFileAtomically(File("r.xml"), "zwei", kWithBackup);
    EXPECT_EQ(Get(File("r.xml")), "zwei");
    EXPECT_EQ(Get(File("r.xml~")), "eins");
    EXPECT_EQ(Mode(File("r.xml~")), 0640u);
    EXPECT_EQ(Names(), (std::set<std::string>{"r.xml", "r.xml~"}));
}

TEST_F(AtomicFileTest, ReplacingKeepsTheOwner) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file that belongs to someone else";
    }
    // chown takes plain numbers, so no account with this ID has to exist. A new file made by root
    // would belong to root, so the ID is found again only if the owner was carried over.
    constexpr uid_t kNobody = 65534;
    Put(File("r.xml"), "alt");
    ASSERT_EQ(chown(File("r.xml").c_str(), kNobody, kNobody), 0);
    WriteFileAtomically(File("r.xml"), "neu");
    struct stat info {};
    ASSERT_EQ(stat(File("r.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
}

TEST_F(AtomicFileTest, NoBackupWithoutAnOldFileOrWhenNotAsked) {
    WriteFileAtomically(File("a.xml"), "eins", kWithBackup);
    WriteFileAtomically(File("b.xml"), "eins");
    WriteFileAtomically(File("b.xml"), "zwei");
    EXPECT_EQ(Names(), (std::set<std::string>{"a.xml", "b.xml"}));
}

// A chain of relative links: the link stays a link and the file at its end is replaced.
TEST_F(AtomicFileTest, FollowsSymbolicLinks) {
    fs::create_directory(File("daten"));
    Put(File("daten/echt.xml"), "alt");
    fs::create_symlink("daten/echt.xml", File("zwischen.xml"));
    fs::create_symlink("zwischen.xml", File("link.xml"));
    WriteFileAtomically(File("link.xml"), "neu", kWithBackup);
    EXPECT_TRUE(fs::is_symlink(File("link.xml")));
    EXPECT_TRUE(fs::is_symlink(File("zwischen.xml")));
    EXPECT_EQ(Get(File("daten/echt.xml")), "neu");
    // The backup lies beside the file at the end of the chain, in daten, and not beside the link
    // that was named.
    EXPECT_EQ(Get(File("daten/echt.xml~")), "alt");
}

TEST_F(AtomicFileTest, DanglingLinkCreatesItsTarget) {
    fs::create_symlink("fehlt.xml", File("link.xml"));
    WriteFileAtomically(File("link.xml"), "neu");
    EXPECT_TRUE(fs::is_symlink(File("link.xml")));
    EXPECT_EQ(Get(File("fehlt.xml")), "neu");
}

TEST_F(AtomicFileTest, LinkLoopIsRefused) {
    fs::create_symlink("b", File("a"));
    fs::create_symlink("a", File("b"));
    try {
        WriteFileAtomically(File("a"), "neu");
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ELOOP);
    }
}

// One refused path. The name becomes the end of the test's name, so it must be unique in the table
// and made of letters and digits.
struct PathErrorCase {
    const char* name;
    const char* path;  // below the test's folder
    int error;
};

class AtomicFilePathTest : public AtomicFileTest, public testing::WithParamInterface<PathErrorCase> {};

TEST_P(AtomicFilePathTest, RefusesWithTheErrnoAndLeavesNothing) {
    fs::create_directory(File("ordner"));
    Put(File("ordner/drin"), "x");
    try {
        WriteFileAtomically(File(GetParam().path), "neu", kWithBackup);
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), GetParam().error) << error.what();
    }
    // The list covers the upper folder, where a backup such as "ordner~" or a temporary file would
    // appear.
    EXPECT_EQ(Names(), (std::set<std::string>{"ordner"}));
    EXPECT_EQ(fs::directory_iterator(File("ordner"))->path().filename(), "drin");
}

INSTANTIATE_TEST_SUITE_P(Paths, AtomicFilePathTest,
                         testing::Values(PathErrorCase{"PathIsAFolder", "ordner", EISDIR},
                                         PathErrorCase{"FolderDoesNotExist", "fehlt/r.xml", ENOENT},
                                         PathErrorCase{"FolderIsAFile", "ordner/drin/r.xml", ENOTDIR}),
                         [](const testing::TestParamInfo<PathErrorCase>& info) { return info.param.name; });

TEST_F(AtomicFileTest, ReadOnlyFolderRefusesTheWrite) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders; the injected faults cover this";
    }
    Put(File("r.xml"), "alt");
    // Without the write bit no name can be added to the folder, although r.xml itself stays
    // writable, so the refusal comes from the folder and not from the file.
    chmod(FFolder.c_str(), 0555);
    try {
        WriteFileAtomically(File("r.xml"), "neu");
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EACCES);
    }
    EXPECT_EQ(Get(File("r.xml")), "alt");
    EXPECT_EQ(Names(), (std::set<std::string>{"r.xml"}));
}

// The error is both injected at the step and expected back in the exception, so a step that swaps
// it for another errno fails its row.
struct FaultCase {
    const char* name;
    AtomicFileStep step;
    int error;
};

class AtomicFileFaultTest : public AtomicFileTest, public testing::WithParamInterface<FaultCase> {};

// An existing file with an older backup: a failing step must leave both exactly as they were.
TEST_P(AtomicFileFaultTest, FailingStepLeavesEverythingAsItWas) {
    Put(File("r.xml"), "alt");
    Put(File("r.xml~"), "älter");
    platform::testing::SetAtomicFileFault(GetParam().step, GetParam().error);
    try {
        // The backup is asked for in each row because the Backup and Link steps belong to it.
        WriteFileAtomically(File("r.xml"), std::string(100000, 'n'), kWithBackup);
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), GetParam().error) << error.what();
    }
    EXPECT_EQ(Get(File("r.xml")), "alt");
    EXPECT_EQ(Get(File("r.xml~")), "älter");
    EXPECT_EQ(Names(), (std::set<std::string>{"r.xml", "r.xml~"}));

    // With the fault gone, the same write must succeed. This shows that the failed attempt left
    // nothing in the way, and the backup now moves on from "älter" to "alt".
    platform::testing::ClearAtomicFileFault();
    WriteFileAtomically(File("r.xml"), "neu", kWithBackup);
    EXPECT_EQ(Get(File("r.xml")), "neu");
    EXPECT_EQ(Get(File("r.xml~")), "alt");
}

INSTANTIATE_TEST_SUITE_P(Steps, AtomicFileFaultTest,
                         testing::Values(FaultCase{"CreateInReadOnlyFolder", AtomicFileStep::Create, EACCES},
                                         FaultCase{"WriteOnFullDisk", AtomicFileStep::Write, ENOSPC},
                                         FaultCase{"SyncIoError", AtomicFileStep::Sync, EIO},
                                         FaultCase{"CloseQuotaExceeded", AtomicFileStep::Close, EDQUOT},
                                         FaultCase{"BackupFails", AtomicFileStep::Backup, EMLINK},
                                         FaultCase{"BackupLinkDenied", AtomicFileStep::Link, EACCES},
                                         FaultCase{"RenameFails", AtomicFileStep::Rename, EXDEV}),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(AtomicFileTest, WritesWhatIsProducedPieceByPiece) {
    Put(File("r.xml"), "alt");
    WriteFileAtomically(
        File("r.xml"),
        [](const platform::ByteSink& sink) {
            for (int i = 0; i < 1000; ++i) {
                sink("ab");
                // An empty piece must add nothing and must not end the content; the expected 1000
                // times 1002 bytes leave it out.
                sink("");
                sink(std::string(1000, 'c'));
            }
        },
        kWithBackup);
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        expected += "ab" + std::string(1000, 'c');
    }
    EXPECT_EQ(Get(File("r.xml")), expected);
    EXPECT_EQ(Get(File("r.xml~")), "alt");
    EXPECT_EQ(Names(), (std::set<std::string>{"r.xml", "r.xml~"}));
}

// A synced write asks the disk to start on what it holds every few megabytes, while it goes on.
TEST_F(AtomicFileTest, WritesAContentOfManyMegabytesWhole) {
    Put(File("r.xml"), "alt");
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        // Each run has its own letter and is i bytes longer than 1 MiB, so the runs drift against
        // the 1 MiB pieces handed to the sink, and a lost or swapped piece shows. The total is 20
        // MiB + 190 bytes, which makes 21 pieces, the last of 190 bytes.
        expected += std::string((1 << 20) + i, static_cast<char>('a' + i));
    }
    WriteFileAtomically(File("r.xml"),
                        [&expected](const platform::ByteSink& sink) {
                            for (std::size_t at = 0; at < expected.size(); at += 1 << 20) {
                                sink(std::string_view(expected).substr(at, 1 << 20));
                            }
                        },
                        {.sync = true});
    EXPECT_EQ(Get(File("r.xml")), expected);
    EXPECT_EQ(Names(), (std::set<std::string>{"r.xml"}));
}

// A producer that fails halfway is a failed write: its error goes on, and nothing changes.
TEST_F(AtomicFileTest, FailingProducerLeavesEverythingAsItWas) {
    Put(File("r.xml"), "alt");
    Put(File("r.xml~"), "älter");
    const auto produce = [](const platform::ByteSink& sink) {
        sink(std::string(100000, 'n'));
        throw std::runtime_error("kein Speicher mehr");
    };
    try {
        WriteFileAtomically(File("r.xml"), produce, kWithBackup);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // std::system_error is a std::runtime_error too and would land in the same handler; the
        // text proves that the producer's own exception came through.
        EXPECT_STREQ(error.what(), "kein Speicher mehr");
    }
    EXPECT_EQ(Get(File("r.xml")), "alt");
    EXPECT_EQ(Get(File("r.xml~")), "älter");
    EXPECT_EQ(Names(), (std::set<std::string>{"r.xml", "r.xml~"}));
}

// Empty content must still reach the Write step; if it were skipped for zero bytes, the fault
// would never fire and the write would succeed.
TEST_F(AtomicFileTest, AnEmptyFilePassesTheWriteStepToo) {
    Put(File("r.xml"), "alt");
    platform::testing::SetAtomicFileFault(AtomicFileStep::Write, ENOSPC);
    try {
        WriteFileAtomically(File("r.xml"), "");
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOSPC);
    }
    EXPECT_EQ(Get(File("r.xml")), "alt");
    EXPECT_EQ(Names(), (std::set<std::string>{"r.xml"}));
}

}  // namespace

// A rewrite in place that fails half-way puts the old content back; the copy made first, beside
// the file where its folder takes one, stays.
TEST_F(AtomicFileTest, FailedRewriteInPlacePutsTheOldContentBack) {
    const std::string old(200000, 'a');
    Put(File("r.xml"), old);
    const auto produce = [](const platform::ByteSink& sink) {
        // The new content is longer than the old, so putting the old back also means cutting the
        // file from up to 300000 bytes to 200000; otherwise a tail of 'n' would remain.
        sink(std::string(300000, 'n'));
        throw std::runtime_error("out of ideas");
    };
    EXPECT_THROW(platform::WriteFileInPlace(File("r.xml"), produce, false), std::runtime_error);

    EXPECT_EQ(Get(File("r.xml")), old);
    EXPECT_EQ(Get(File("r.xml~")), old);
    EXPECT_EQ(Names(), (std::set<std::string>{"r.xml", "r.xml~"}));
}
