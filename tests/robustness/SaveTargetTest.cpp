// What a save or an export finds where it writes: a file the user may not write, a FIFO, a
// device or a socket is refused and left as it was; a file that is replaced keeps its group,
// mode and extended attributes (ACLs among them); a writable file in a folder that takes no new
// file is rewritten in place after a copy of it is kept; and a system without /proc still saves.
// Permissions are tried as an unprivileged user.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "export/ExportRows.h"
#include "export/HtmlDocument.h"
#include "platform/AtomicFile.h"
#include "platform/LocaleServices.h"
#include "register/DataPacket.h"
#include "register/Register.h"
#include "tests/robustness/Child.h"
#include "tests/robustness/Samples.h"
#include "tests/robustness/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using robustness::AsUnprivilegedUser;
using robustness::kNobody;
using robustness::ReadFile;
using robustness::Snapshot;
using robustness::WriteFile;

using robustness::Entry;

std::string OldVersion() {
    return reg::WriteDataPacket(robustness::SampleImage(3, "alt"));
}

bool IsRoot() {
    return geteuid() == 0;
}

// Root hands what it set up to nobody, who then works in it; another user already owns it.
void GiveToNobody(const std::string& path) {
    if (IsRoot()) {
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0) << path;
    }
}

class SaveTargetTest : public testing::Test {
protected:
    SaveTargetTest() { FCds1.Open(robustness::SampleImage(300, "neu", 200)); }

    // Writes the new version to `path` through the real entry point; returns the error text,
    // or "" when it succeeded.
    std::string Attempt(Entry entry, const std::string& path) {
        try {
            robustness::WriteNewVersion(entry, FCds1, FNewRows.rows, path);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    // The same as nobody, whose state folder is `stateFolder` when given.
    std::string AttemptUnprivileged(Entry entry, const std::string& path, const std::string& stateFolder = "",
                                    const std::vector<gid_t>& groups = {}) {
        return AsUnprivilegedUser(
            [&] {
                if (!stateFolder.empty()) {
                    setenv("XDG_STATE_HOME", stateFolder.c_str(), 1);
                }
                std::string error = Attempt(entry, path);
                if (!stateFolder.empty()) {
                    unsetenv("XDG_STATE_HOME");
                }
                return error;
            },
            groups);
    }

    // A folder in the scratch folder that nobody owns.
    std::string NobodysFolder(const std::string& name) {
        const std::string folder = FFolder.File(name);
        fs::create_directory(folder);
        GiveToNobody(folder);
        return folder;
    }

    platform::LocaleServices FLocale{"de_DE"};
    reg::Register FCds1{FLocale};
    testing_support::RowsWithTexts FNewRows = robustness::SampleRows(300, "neu", 200);
    robustness::ScratchFolder FFolder;
};

// --- targets that are refused ---

struct RefusedCase {
    std::string name;
    // Makes the target in `folder`, which nobody owns; returns its path, or "" where this
    // machine cannot make it.
    std::function<std::string(const std::string& folder)> make;
};

void PrintTo(const RefusedCase& row, std::ostream* os) {
    *os << row.name;
}

std::string MakeReadOnlyFile(const std::string& folder) {
    const std::string path = folder + "/Beschluesse.xml";
    WriteFile(path, OldVersion());
    GiveToNobody(path);
    chmod(path.c_str(), 0444);
    return path;
}

// In a folder that all may write, as /tmp without its sticky bit: the folder lets nobody
// replace the file, the file's permissions do not.
std::string MakeAnotherUsersFile(const std::string& folder) {
    if (!IsRoot()) {
        return "";
    }
    const std::string shared = folder + "/alle";
    fs::create_directory(shared);
    chmod(shared.c_str(), 0777);
    const std::string path = shared + "/Beschluesse.xml";
    WriteFile(path, OldVersion());
    chmod(path.c_str(), 0644);
    return path;
}

std::string MakeFifo(const std::string& folder) {
    const std::string path = folder + "/fifo.xml";
    return mkfifo(path.c_str(), 0666) == 0 && (GiveToNobody(path), true) ? path : "";
}

std::string MakeSocket(const std::string& folder) {
    const std::string path = folder + "/socket.xml";
    return robustness::MakeSocketNode(path) && chmod(path.c_str(), 0666) == 0 ? path : "";
}

// A node of the null device: writing to it would be harmless, replacing it is not.
std::string MakeDevice(const std::string& folder) {
    const std::string path = folder + "/geraet.xml";
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? path : "";
}

class RefusedTargetTest : public SaveTargetTest, public testing::WithParamInterface<std::tuple<RefusedCase, Entry>> {};

TEST_P(RefusedTargetTest, FailsWithTheErrorAndLeavesTheTargetAsItWas) {
    const auto& [row, entry] = GetParam();
    const std::string path = row.make(NobodysFolder("ordner"));
    if (path.empty()) {
        GTEST_SKIP() << "this machine cannot make the target";
    }
    const std::map<std::string, std::string> before = Snapshot(FFolder.Path());

    EXPECT_EQ(AttemptUnprivileged(entry, path),
              entry == Entry::RegisterSave ? "Cannot create file " + path : "File access denied");
    EXPECT_EQ(Snapshot(FFolder.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Targets, RefusedTargetTest,
                         testing::Combine(testing::Values(RefusedCase{"ReadOnlyFile", MakeReadOnlyFile},
                                                          RefusedCase{"AnotherUsersFile", MakeAnotherUsersFile},
                                                          RefusedCase{"Fifo", MakeFifo},
                                                          RefusedCase{"Socket", MakeSocket},
                                                          RefusedCase{"Device", MakeDevice}),
                                          testing::Values(Entry::RegisterSave, Entry::HtmlExport)),
                         [](const testing::TestParamInfo<std::tuple<RefusedCase, Entry>>& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == Entry::RegisterSave ? "Save" : "Export");
                         });

// --- what a replaced file keeps ---

constexpr gid_t kTeam = 4242;

// An access ACL in the kernel's form: a version, then tag, permissions and id per entry.
std::string AccessAcl(std::uint32_t otherUser) {
    std::string acl;
    const auto put = [&acl](auto value) { acl.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(std::uint32_t{2});
    constexpr std::uint32_t kNoId = 0xFFFFFFFF;
    const std::tuple<std::uint16_t, std::uint16_t, std::uint32_t> entries[] = {
        {0x01, 6, kNoId}, {0x02, 4, otherUser}, {0x04, 6, kNoId}, {0x10, 6, kNoId}, {0x20, 4, kNoId}};
    for (const auto& [tag, permissions, id] : entries) {
        put(tag);
        put(permissions);
        put(id);
    }
    return acl;
}

std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

// A file of root's team that nobody, a member, saves: nobody may not give the file to root,
// but keeps the team, the mode, an attribute of the user's and the ACL.
TEST_F(SaveTargetTest, ReplacedFileKeepsGroupModeAttributesAndAcl) {
    if (!IsRoot()) {
        GTEST_SKIP() << "giving a file to another group and user needs root";
    }
    const std::string path = NobodysFolder("ordner") + "/Beschluesse.xml";
    WriteFile(path, OldVersion());
    ASSERT_EQ(chown(path.c_str(), 0, kTeam), 0);
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    const std::string acl = AccessAcl(4343);
    if (setxattr(path.c_str(), "user.kolvaro.herkunft", "Vorstand", 8, 0) != 0 ||
        setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "the file system here keeps no extended attributes or ACLs: " << std::strerror(errno);
    }
    const std::string aclAsStored = Attribute(path, "system.posix_acl_access");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    for (Entry entry : {Entry::RegisterSave, Entry::HtmlExport}) {
        ASSERT_EQ(AttemptUnprivileged(entry, path, "", {kTeam}), "");
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not rewritten";
        EXPECT_EQ(after.st_uid, kNobody);
        EXPECT_EQ(after.st_gid, kTeam);
        EXPECT_EQ(after.st_mode & 07777, 0664u);
        EXPECT_EQ(Attribute(path, "user.kolvaro.herkunft"), "Vorstand");
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), aclAsStored);
        // The next round starts from root's file again.
        ASSERT_EQ(chown(path.c_str(), 0, kTeam), 0);
        ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    }
}

// --- a folder that takes no new file ---

class SharedFolderTest : public SaveTargetTest {
protected:
    // The register file, writable by all, in a folder that nobody may add to; nobody's state
    // folder for the copies.
    SharedFolderTest() {
        fs::create_directory(FShared);
        WriteFile(FTarget, OldVersion());
        chmod(FTarget.c_str(), 0666);
        chmod(FShared.c_str(), 0555);
        NobodysFolder("zustand");
    }

    std::vector<std::string> Copies() const {
        std::vector<std::string> names;
        if (fs::exists(FCopies)) {
            for (const auto& entry : fs::directory_iterator(FCopies)) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string FShared = FFolder.File("geteilt");
    std::string FTarget = FShared + "/Beschluesse.xml";
    std::string FState = FFolder.File("zustand");
    std::string FCopies = FState + "/kolvaro/backups";
};

TEST_F(SharedFolderTest, SaveRewritesInPlaceAfterKeepingACopy) {
    struct stat before {};
    ASSERT_EQ(stat(FTarget.c_str(), &before), 0);

    ASSERT_EQ(AttemptUnprivileged(Entry::RegisterSave, FTarget, FState), "");

    struct stat after {};
    ASSERT_EQ(stat(FTarget.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    const std::string firstSave = ReadFile(FTarget);
    EXPECT_EQ(reg::ReadDataPacket(firstSave, FTarget).records, FCds1.AllRecords());
    std::vector<std::string> copies = Copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(std::regex_match(copies[0], std::regex(R"(Beschluesse-\d{8}-\d{6}\.xml)"))) << copies[0];
    EXPECT_EQ(ReadFile(FCopies + "/" + copies[0]), OldVersion());
    EXPECT_EQ(fs::directory_iterator(FShared)->path(), FTarget) << "nothing else in the shared folder";

    // A second save within the same second keeps its own copy.
    FCds1.Append();
    FCds1.SetFieldValues("Titel", "Nachtrag");
    FCds1.Post();
    ASSERT_EQ(AttemptUnprivileged(Entry::RegisterSave, FTarget, FState), "");
    copies = Copies();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_TRUE(ReadFile(FCopies + "/" + copies[0]) == firstSave || ReadFile(FCopies + "/" + copies[1]) == firstSave);
    EXPECT_EQ(reg::ReadDataPacket(ReadFile(FTarget), FTarget).records, FCds1.AllRecords());
}

// Without a place for the copy the file is not touched.
TEST_F(SharedFolderTest, SaveWithoutRoomForTheCopyChangesNothing) {
    const std::string locked = FFolder.File("gesperrt");
    fs::create_directory(locked);
    GiveToNobody(locked);
    chmod(locked.c_str(), 0555);
    const std::map<std::string, std::string> before = Snapshot(FFolder.Path());

    EXPECT_EQ(AttemptUnprivileged(Entry::RegisterSave, FTarget, locked), "Cannot create file " + FTarget);
    EXPECT_EQ(Snapshot(FFolder.Path()), before);
}

// Saves, as nobody, 25 times in place: the state folder keeps the previous versions of the
// newest 20 saves of this register, and no other file there or among the emergency copies goes.
TEST_F(SharedFolderTest, KeepsTheNewestTwentyCopiesOfARegister) {
    const std::string unsaved = FState + "/kolvaro/unsaved";
    fs::create_directories(FCopies);
    fs::create_directories(unsaved);
    const std::vector<std::string> others = {FCopies + "/Andere-20200101-000000.xml",
                                             FCopies + "/Beschluesse-alt-20200101-000000.xml",
                                             unsaved + "/Beschluesse-20200101-000000.xml"};
    for (const std::string& other : others) {
        WriteFile(other, OldVersion());
    }
    for (const std::string& folder : {FState + "/kolvaro", FCopies, unsaved}) {
        GiveToNobody(folder);
    }

    const std::string error = AsUnprivilegedUser([&] {
        setenv("XDG_STATE_HOME", FState.c_str(), 1);
        for (int save = 0; save < 25; ++save) {
            if (save > 0) {
                FCds1.Append();
                FCds1.SetFieldValues("Titel", "Nachtrag " + std::to_string(save));
                FCds1.Post();
            }
            if (std::string error = Attempt(Entry::RegisterSave, FTarget); !error.empty()) {
                return error;
            }
        }
        return std::string();
    });
    ASSERT_EQ(error, "");

    std::set<std::size_t> kept;
    for (const std::string& name : Copies()) {
        if (name.starts_with("Beschluesse-2")) {
            const std::string copy = FCopies + "/" + name;
            kept.insert(reg::ReadDataPacket(ReadFile(copy), copy).records.size());
        }
    }
    // Before the first save the file held 3 records, before save k the 300 + k - 1 of save k - 1.
    std::set<std::size_t> newest;
    for (std::size_t count = 304; count <= 323; ++count) {
        newest.insert(count);
    }
    EXPECT_EQ(kept, newest);
    EXPECT_EQ(Copies().size(), 22u) << "the twenty and the two of other registers";
    for (const std::string& other : others) {
        EXPECT_TRUE(fs::exists(other)) << other;
    }
}

// --- where the previous version goes ---

struct BackupNameCase {
    std::string name;
    // Makes the register file in `folder`, which nobody owns, with something there that keeps
    // "<file>~" from being had; returns its path, or "" where this machine cannot make it.
    std::function<std::string(const std::string& folder)> make;
};

void PrintTo(const BackupNameCase& row, std::ostream* os) {
    *os << row.name;
}

std::string NobodysRegisterFile(const std::string& path) {
    WriteFile(path, OldVersion());
    GiveToNobody(path);
    return path;
}

// With the "~" the name is one byte longer than a name may be.
std::string MakeLongestName(const std::string& folder) {
    return NobodysRegisterFile(folder + "/" + std::string(251, 'B') + ".xml");
}

std::string MakeFolderNamedLikeTheBackup(const std::string& folder) {
    const std::string path = NobodysRegisterFile(folder + "/Beschluesse.xml");
    fs::create_directory(path + "~");
    return path;
}

// In a folder that all may write, with its sticky bit, as /tmp: another user's "<file>~" may not
// be replaced.
std::string MakeAnotherUsersBackupInAStickyFolder(const std::string& folder) {
    if (!IsRoot()) {
        return "";
    }
    const std::string shared = folder + "/alle";
    fs::create_directory(shared);
    chmod(shared.c_str(), 01777);
    const std::string path = NobodysRegisterFile(shared + "/Beschluesse.xml");
    WriteFile(path + "~", "Die Datei eines anderen");
    return path;
}

class PreviousVersionTest : public SaveTargetTest, public testing::WithParamInterface<BackupNameCase> {
protected:
    void SetUp() override {
        FPath = GetParam().make(NobodysFolder("ordner"));
        if (FPath.empty()) {
            GTEST_SKIP() << "this machine cannot make the scene";
        }
    }

    std::string FPath;
};

TEST_P(PreviousVersionTest, GoesToTheStateFolderWhereItCannotGoBesideTheFile) {
    const std::string state = NobodysFolder("zustand");
    std::map<std::string, std::string> before = Snapshot(FFolder.Path());

    ASSERT_EQ(AttemptUnprivileged(Entry::RegisterSave, FPath, state), "");

    EXPECT_EQ(reg::ReadDataPacket(ReadFile(FPath), FPath).records, FCds1.AllRecords());
    const std::string copies = state + "/kolvaro/backups";
    ASSERT_TRUE(fs::is_directory(copies));
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(copies)) {
        kept.push_back(ReadFile(entry.path().string()));
    }
    EXPECT_EQ(kept, std::vector<std::string>{OldVersion()});
    std::map<std::string, std::string> after = Snapshot(FFolder.Path());
    const std::string name = fs::path(FPath).lexically_relative(FFolder.Path()).string();
    EXPECT_EQ(after[name + "~"], before[name + "~"]) << "what stands under the backup's name stays";
    for (auto* entries : {&before, &after}) {
        entries->erase(name);
        std::erase_if(*entries, [](const auto& entry) { return entry.first.starts_with("zustand"); });
    }
    EXPECT_EQ(after, before) << "nothing else beside the file";
}

TEST_P(PreviousVersionTest, WhereNeitherTakesItTheSaveFailsAndChangesNothing) {
    const std::string locked = NobodysFolder("gesperrt");
    chmod(locked.c_str(), 0555);
    const std::map<std::string, std::string> before = Snapshot(FFolder.Path());

    EXPECT_EQ(AttemptUnprivileged(Entry::RegisterSave, FPath, locked + "/zustand"), "Cannot create file " + FPath);
    EXPECT_EQ(Snapshot(FFolder.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(Places, PreviousVersionTest,
                         testing::Values(BackupNameCase{"LongestName", MakeLongestName},
                                         BackupNameCase{"FolderNamedLikeTheBackup", MakeFolderNamedLikeTheBackup},
                                         BackupNameCase{"AnotherUsersBackupInAStickyFolder",
                                                        MakeAnotherUsersBackupInAStickyFolder}),
                         [](const testing::TestParamInfo<BackupNameCase>& info) { return info.param.name; });

// Every name of a hard-linked register sees the new version; the old one is the backup.
TEST_F(SaveTargetTest, HardLinkedRegisterStaysLinked) {
    const std::string folder = NobodysFolder("ordner");
    const std::string path = NobodysRegisterFile(folder + "/Beschluesse.xml");
    const std::string secondName = FFolder.File("zweiter-name.xml");
    ASSERT_EQ(link(path.c_str(), secondName.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    ASSERT_EQ(AttemptUnprivileged(Entry::RegisterSave, path), "");

    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(reg::ReadDataPacket(ReadFile(secondName), secondName).records, FCds1.AllRecords());
    EXPECT_EQ(ReadFile(path + "~"), OldVersion());
}

// --- no /proc ---

// The unnamed temporary file is named through /proc. Without it (unmounted in a mount namespace
// of a child where this machine allows one, else by a failure of the naming step) the save
// takes a named temporary file and succeeds all the same.
TEST_F(SaveTargetTest, SavesWithoutProc) {
    const std::string path = FFolder.File("Beschluesse.xml");
    WriteFile(path, OldVersion());

    const std::string result = robustness::InChild([&] {
        const bool unmounted = unshare(CLONE_NEWNS) == 0 &&
                               mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                               umount2("/proc", MNT_DETACH) == 0 && access("/proc/self/fd", F_OK) != 0;
        if (!unmounted) {
            platform::testing::SetAtomicFileFault(platform::AtomicFileStep::Name, ENOENT);
        }
        return std::string(unmounted ? "unmounted;" : "injected;") + Attempt(Entry::RegisterSave, path);
    });

    RecordProperty("proc", result.substr(0, result.find(';')));
    EXPECT_TRUE(result == "unmounted;" || result == "injected;") << result;
    EXPECT_EQ(reg::ReadDataPacket(ReadFile(path), path).records, FCds1.AllRecords());
    EXPECT_EQ(Snapshot(FFolder.Path()).size(), 2u) << "only the file and its backup";
}

}  // namespace
