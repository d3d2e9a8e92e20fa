// Saves and exports that the disk refuses: each gives its error text, changes no file that was
// there and leaves nothing behind.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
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

using robustness::AsUnprivilegedUser;
using robustness::ReadFile;
using robustness::Snapshot;
using robustness::WriteFile;

using robustness::Entry;
// The two read-only faults differ in the file's own mode. With ReadOnlyFolderWritableFile the
// existing file could be written in place, but no new name can be made beside it.
enum class Fault { ReadOnlyFolder, ReadOnlyFolderWritableFile, MissingFolder, PathIsFolder, FullDisk };

// One row pairs an entry point with a fault. Rows for RegisterSave leave exportError empty, since
// the test does not read it for them.
struct FaultCase {
    std::string name;
    Entry entry;
    Fault fault;
    // The export's text, %s for the path; a failed save always says "Cannot create file <name>".
    std::string exportError;
};

void PrintTo(const FaultCase& row, std::ostream* os) {
    *os << row.name;
}

// Both versions are big enough that a file system of kSmallFileSystem cannot hold them.
constexpr const char* kSmallFileSystem = "size=64k";

// Holds what the writing tests share: a large new version, as a register for saves and as rows for
// exports, two small earlier versions to lay down as the file and its backup, and a scratch
// folder. Attempt turns the outcome into a plain string, which can also come back from a child
// process.
class WritingTest : public testing::Test {
protected:
    WritingTest() { FCds1.Open(robustness::SampleImage(2500, "neu", 400)); }

    // Writes the new version to `path` through the real entry point; returns the error text,
    // or "" when it succeeded.
    std::string Attempt(Entry entry, const std::string& path) {
        try {
            robustness::WriteNewVersion(entry, FCds1, FNewRows.rows, path);
        } catch (const reg::RegisterError& error) {
            // An error of the type that belongs to the other entry point gets a prefix, so it
            // cannot match the expected text. An ExportError "Disk full" out of a save comes back
            // as "ExportError: Disk full".
            return entry == Entry::RegisterSave ? error.what() : std::string("RegisterError: ") + error.what();
        } catch (const exporter::ExportError& error) {
            return entry == Entry::HtmlExport ? error.what() : std::string("ExportError: ") + error.what();
        }
        return "";
    }

    // Built directly instead of through WriteNewVersion, so that laying down the old file does not
    // depend on the code under test. Its sample differs from those of the older and the new
    // version, which keeps the three apart.
    std::string OldVersion(Entry entry) const {
        return entry == Entry::RegisterSave ? reg::WriteDataPacket(robustness::SampleImage(3, "alt"))
                                            : exporter::BuildHtmlDocument(robustness::SampleRows(3, "alt").rows);
    }
    std::string OlderVersion(Entry entry) const {
        return entry == Entry::RegisterSave ? reg::WriteDataPacket(robustness::SampleImage(2, "uralt"))
                                            : exporter::BuildHtmlDocument(robustness::SampleRows(2, "uralt").rows);
    }

    // Must stay above FCds1, which is constructed from it.
    platform::LocaleServices FLocale{"de_DE"};
    reg::Register FCds1{FLocale};
    testing_support::RowsWithTexts FNewRows = robustness::SampleRows(2500, "neu", 400);
    robustness::ScratchFolder FFolder;
};

// A tmpfs of its own at `folder`, in a mount namespace of this process only, so nothing outside
// sees it and it vanishes with the process. False where this process may not mount.
bool MountSmallFileSystem(const std::string& folder) {
    // A new mount namespace needs privileges that even root may lack in a container, so a failing
    // unshare is an ordinary outcome here and leads to the injected fault instead.
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // A new namespace starts with the old one's propagation settings. Without making the whole
    // tree private first, the mount below could still spread to the outside.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    return mount("kolvaro-full", folder.c_str(), "tmpfs", 0, kSmallFileSystem) == 0;
}

// Adds the full disk to the shared fixture. FFullFolder is just a path until the FullDisk case
// creates the folder, and FMounted tells the destructor whether there is anything to unmount.
class DiskFaultTest : public WritingTest, public testing::WithParamInterface<FaultCase> {
protected:
    // Runs before the base class's members are destroyed, so the small file system is detached by
    // the time FFolder ends. MNT_DETACH detaches it even if something in it is still in use.
    ~DiskFaultTest() override {
        platform::testing::ClearAtomicFileFault();
        if (FMounted) {
            umount2(FFullFolder.c_str(), MNT_DETACH);
        }
    }

    std::string FFullFolder = FFolder.File("voll");
    bool FMounted = false;
};

// Lays down the files, brings about the fault, takes a snapshot, tries the write and compares. The
// snapshot covers the whole scratch folder, so a temporary file left beside the target fails the
// test just as a changed file does.
TEST_P(DiskFaultTest, ReportsAndChangesNothing) {
    const FaultCase& row = GetParam();
    const std::string name = "Beschluesse.xml";
    std::string path;
    switch (row.fault) {
        case Fault::ReadOnlyFolder:
        case Fault::ReadOnlyFolderWritableFile: {
            const std::string folder = FFolder.File("nur-lesen");
            std::filesystem::create_directory(folder);
            path = folder + "/" + name;
            WriteFile(path, OldVersion(row.entry));
            WriteFile(path + "~", OlderVersion(row.entry));
            if (row.fault == Fault::ReadOnlyFolderWritableFile) {
                // Open to all users, so that nobody could write this file although it belongs to
                // someone else.
                chmod(path.c_str(), 0666);
            }
            // Comes after the files are in place, since a test run by an ordinary user could not
            // create them in a folder of mode 0555.
            chmod(folder.c_str(), 0555);
            break;
        }
        case Fault::MissingFolder:
            // The old file lies in the scratch folder itself. The folder "fehlt" in the path is
            // never created, so the write has nowhere to go.
            WriteFile(FFolder.File(name), OldVersion(row.entry));
            path = FFolder.File("fehlt/") + name;
            break;
        case Fault::PathIsFolder:
            path = FFolder.File(name);
            // A folder takes the place of the target file. The file inside it would show whether
            // the attempt replaced or emptied that folder.
            std::filesystem::create_directory(path);
            WriteFile(path + "/inhalt.txt", OldVersion(row.entry));
            break;
        case Fault::FullDisk:
            std::filesystem::create_directory(FFullFolder);
            FMounted = MountSmallFileSystem(FFullFolder);
            if (!FMounted) {
                // Containers often forbid mounting: the write then fails as a full disk's would.
                platform::testing::SetAtomicFileFault(platform::AtomicFileStep::Write, ENOSPC);
                // Notes in the test report that the error was injected and no disk was really
                // full.
                RecordProperty("fullDisk", "injected");
            }
            path = FFullFolder + "/" + name;
            // Written after the mount, which would hide anything already in the folder. The old
            // versions have to fit into the 64k that the new one exceeds.
            WriteFile(path, OldVersion(row.entry));
            WriteFile(path + "~", OlderVersion(row.entry));
            break;
    }
    const std::map<std::string, std::string> before = Snapshot(FFolder.Path());

    // Root ignores the permission bits, so the read-only cases need an unprivileged user. The
    // other faults stop root as well and are tried in this process.
    const std::string error = row.fault == Fault::ReadOnlyFolder || row.fault == Fault::ReadOnlyFolderWritableFile
                                  ? AsUnprivilegedUser([&] { return Attempt(row.entry, path); })
                                  : Attempt(row.entry, path);

    std::string exportError = row.exportError;
    // Puts the path in for the placeholder, as it is known only at run time: "Cannot create file
    // %s" ends with the full path. Texts without a placeholder stay as they are.
    if (const std::size_t at = exportError.find("%s"); at != std::string::npos) {
        exportError.replace(at, 2, path);
    }
    EXPECT_EQ(error, row.entry == Entry::RegisterSave ? "Cannot create file " + path : exportError);
    EXPECT_EQ(Snapshot(FFolder.Path()), before);
}

// A save gives one message for every fault, while an export tells them apart: a missing folder,
// denied access and a full disk each have their own text.
INSTANTIATE_TEST_SUITE_P(
    Faults, DiskFaultTest,
    testing::Values(
        FaultCase{"SaveIntoReadOnlyFolder", Entry::RegisterSave, Fault::ReadOnlyFolder, ""},
        FaultCase{"SaveIntoMissingFolder", Entry::RegisterSave, Fault::MissingFolder, ""},
        FaultCase{"SaveOverFolder", Entry::RegisterSave, Fault::PathIsFolder, ""},
        FaultCase{"SaveOntoFullDisk", Entry::RegisterSave, Fault::FullDisk, ""},
        FaultCase{"ExportIntoReadOnlyFolder", Entry::HtmlExport, Fault::ReadOnlyFolder, "File access denied"},
        // A page that may be written is not rewritten in place, as a register is there.
        FaultCase{"ExportIntoReadOnlyFolderOntoWritablePage", Entry::HtmlExport, Fault::ReadOnlyFolderWritableFile,
                  "File access denied"},
        FaultCase{"ExportIntoMissingFolder", Entry::HtmlExport, Fault::MissingFolder, "Cannot create file %s"},
        FaultCase{"ExportOverFolder", Entry::HtmlExport, Fault::PathIsFolder, "File access denied"},
        FaultCase{"ExportOntoFullDisk", Entry::HtmlExport, Fault::FullDisk, "Disk full"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Like FaultCase, but the error is set off inside the writing code: the given step fails with
// errnoValue although the disk is in order.
struct InjectedCase {
    std::string name;
    Entry entry;
    platform::AtomicFileStep step;
    int errnoValue;
    std::string exportError;
};

void PrintTo(const InjectedCase& row, std::ostream* os) {
    *os << row.name;
}

class InjectedFaultTest : public WritingTest, public testing::WithParamInterface<InjectedCase> {
protected:
    // The fault is set through a free function and would outlive the fixture, so it is cleared
    // here too in case the test is left early.
    ~InjectedFaultTest() override { platform::testing::ClearAtomicFileFault(); }
};

// Every step of writing can fail; the old file and its older backup stay as they were.
TEST_P(InjectedFaultTest, ReportsAndChangesNothing) {
    const InjectedCase& row = GetParam();
    const std::string path = FFolder.File("Beschluesse.xml");
    WriteFile(path, OldVersion(row.entry));
    WriteFile(path + "~", OlderVersion(row.entry));
    const std::map<std::string, std::string> before = Snapshot(FFolder.Path());

    // Armed after the old files and the snapshot are done, so that it is there for the attempt
    // alone, and cleared again before the folder is read for the comparison.
    platform::testing::SetAtomicFileFault(row.step, row.errnoValue);
    const std::string error = Attempt(row.entry, path);
    platform::testing::ClearAtomicFileFault();

    EXPECT_EQ(error, row.entry == Entry::RegisterSave ? "Cannot create file " + path : row.exportError);
    EXPECT_EQ(Snapshot(FFolder.Path()), before);
}

using platform::AtomicFileStep;
// For exports EACCES becomes "File access denied", ENOSPC and EDQUOT both become "Disk full", and
// other errors show their number: 5 is EIO and 16 is EBUSY on Linux. The steps Backup and Link
// have rows for saves alone. A link that fails with EIO ends the save, unlike the EPERM in
// BackupTest, which leads to a copy.
INSTANTIATE_TEST_SUITE_P(
    Steps, InjectedFaultTest,
    testing::Values(
        InjectedCase{"SaveFailingToCreate", Entry::RegisterSave, AtomicFileStep::Create, EACCES, ""},
        InjectedCase{"SaveFailingToWrite", Entry::RegisterSave, AtomicFileStep::Write, EIO, ""},
        InjectedCase{"SaveFailingToSync", Entry::RegisterSave, AtomicFileStep::Sync, EIO, ""},
        InjectedCase{"SaveFailingToClose", Entry::RegisterSave, AtomicFileStep::Close, EDQUOT, ""},
        InjectedCase{"SaveFailingToKeepBackup", Entry::RegisterSave, AtomicFileStep::Backup, EMLINK, ""},
        InjectedCase{"SaveFailingToLinkBackup", Entry::RegisterSave, AtomicFileStep::Link, EIO, ""},
        InjectedCase{"SaveFailingToRename", Entry::RegisterSave, AtomicFileStep::Rename, EXDEV, ""},
        InjectedCase{"ExportDeniedAtCreate", Entry::HtmlExport, AtomicFileStep::Create, EACCES, "File access denied"},
        InjectedCase{"ExportDiskFullAtWrite", Entry::HtmlExport, AtomicFileStep::Write, ENOSPC, "Disk full"},
        InjectedCase{"ExportOverQuotaAtClose", Entry::HtmlExport, AtomicFileStep::Close, EDQUOT, "Disk full"},
        InjectedCase{"ExportFailingToSync", Entry::HtmlExport, AtomicFileStep::Sync, EIO, "I/O error 5"},
        InjectedCase{"ExportFailingToRename", Entry::HtmlExport, AtomicFileStep::Rename, EBUSY, "I/O error 16"}),
    [](const testing::TestParamInfo<InjectedCase>& info) { return info.param.name; });

class SymbolicLinkTest : public WritingTest, public testing::WithParamInterface<Entry> {};

// The link stays a link and its target gets the new version; nothing else appears but, for a
// save, one backup of the old version beside the link or beside its target.
TEST_P(SymbolicLinkTest, ReplacesTheTargetAndKeepsTheLink) {
    const Entry entry = GetParam();
    std::filesystem::create_directory(FFolder.File("daten"));
    std::filesystem::create_directory(FFolder.File("verweise"));
    const std::string target = FFolder.File("daten/echt.xml");
    const std::string link = FFolder.File("verweise/Beschluesse.xml");
    WriteFile(target, OldVersion(entry));
    // A relative target is resolved from the folder that holds the link, here "verweise", and not
    // from the working directory.
    std::filesystem::create_symlink("../daten/echt.xml", link);

    ASSERT_EQ(Attempt(entry, link), "");

    // A copy that can be changed: names that are accounted for are erased from it, and what
    // remains at the end was not expected.
    std::map<std::string, std::string> after = Snapshot(FFolder.Path());
    // If the link were gone, the lookup would give an empty string; if a plain file had replaced
    // it, the "link" text would be missing. Either fails here.
    EXPECT_EQ(after["verweise/Beschluesse.xml"], "link ../daten/echt.xml");
    const std::string written = ReadFile(target);
    if (entry == Entry::RegisterSave) {
        // A save is compared by its records after reading it back, an export further down by its
        // exact text.
        EXPECT_EQ(reg::ReadDataPacket(written, target).records, FCds1.AllRecords());
        // The backup may lie in either place, but where there is one it must hold the old version.
        for (const char* backup : {"daten/echt.xml~", "verweise/Beschluesse.xml~"}) {
            if (after.contains(backup)) {
                EXPECT_EQ(ReadFile(FFolder.File(backup)), OldVersion(entry)) << backup;
                after.erase(backup);
            }
        }
    } else {
        EXPECT_EQ(written, exporter::BuildHtmlDocument(FNewRows.rows));
    }
    after.erase("daten/echt.xml");
    after.erase("verweise/Beschluesse.xml");
    std::vector<std::string> leftOver;
    for (const auto& [name, kind] : after) {
        // The two folders made above have entries of their own in the snapshot and are not
        // left-overs.
        if (name != "daten" && name != "verweise") {
            leftOver.push_back(name);
        }
    }
    EXPECT_TRUE(leftOver.empty()) << testing::PrintToString(leftOver);
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, SymbolicLinkTest, testing::Values(Entry::RegisterSave, Entry::HtmlExport),
                         [](const testing::TestParamInfo<Entry>& info) { return testing::PrintToString(info.param); });

// The parameter says whether hard links are refused.
class BackupTest : public WritingTest, public testing::WithParamInterface<bool> {
protected:
    // The test arms the fault for all its saves and does not clear it itself, so this is where it
    // ends.
    ~BackupTest() override { platform::testing::ClearAtomicFileFault(); }
};

// One generation: after each save over an existing register file, "<name>~" holds the file as it
// was just before; a first save makes none. Where the file system refuses hard links the backup
// is a copy, with the same result.
TEST_P(BackupTest, SaveKeepsThePreviousFileAsBackup) {
    if (GetParam()) {
        // EPERM at this step stands for a file system without hard links; the expectations below
        // are the same in both runs.
        platform::testing::SetAtomicFileFault(platform::AtomicFileStep::Link, EPERM);
    }
    const std::string path = FFolder.File("Beschluesse.xml");
    const std::string backup = path + "~";

    FCds1.SaveToFile(path);
    EXPECT_FALSE(std::filesystem::exists(backup));
    const std::string first = ReadFile(path);

    // Adds a record so that the second save differs from the first. If both were equal, the checks
    // could not tell which generation the backup holds.
    FCds1.Append();
    FCds1.SetFieldValues("Titel", "Nachtrag");
    FCds1.Post();
    FCds1.SaveToFile(path);
    EXPECT_EQ(ReadFile(backup), first);
    const std::string second = ReadFile(path);
    ASSERT_NE(second, first);

    // Saves without a change: the backup still moves on from the first version to the second, and
    // no backup of the backup appears.
    FCds1.SaveToFile(path);
    EXPECT_EQ(ReadFile(backup), second);
    EXPECT_EQ(Snapshot(FFolder.Path()).size(), 2u) << "only the file and its backup";

    reg::Register restored(FLocale);
    restored.LoadFromFile(backup);
    // The counts agree because the backup now holds the second version, which already includes
    // "Nachtrag", and nothing was added since.
    EXPECT_EQ(restored.RecordCount(), FCds1.RecordCount());
}

INSTANTIATE_TEST_SUITE_P(Links, BackupTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "LinksRefused" : "HardLink";
});

}  // namespace
