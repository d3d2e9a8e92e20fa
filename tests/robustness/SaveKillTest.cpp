// A save or an export killed at a random moment: the target file is always the complete old
// version or the complete new one.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/ChangeJournal.h"
#include "export/HtmlDocument.h"
#include "platform/AtomicFile.h"
#include "platform/LocaleServices.h"
#include "register/DataPacket.h"
#include "register/JournalReplay.h"
#include "register/Register.h"
#include "tests/robustness/Child.h"
#include "tests/robustness/CoverageFlush.h"
#include "tests/robustness/Samples.h"
#include "tests/robustness/ScratchFolder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using robustness::ReadFile;
using robustness::WriteFile;

constexpr int kRuns = 100;

struct KillFigures {
    int killed = 0;           // the child died by the signal before it finished
    int finished = 0;         // the child finished before the signal came
    int keptOld = 0;          // the target still held the old version
    int gotNew = 0;           // the target held the new version
    int strayTemporary = 0;   // files a killed child left beside the target
    int backupUnnamed = 0;    // the old version left under a temporary name, not yet as "<name>~"
    int rewrittenInPart = 0;  // a file rewritten in place was cut off; its copy held the old version
};

// Where a save keeps the version it replaces: nowhere, beside as a second name or a copy made
// during the save, a copy in the state folder made before rewriting in place, a copy beside
// made before rewriting in place.
enum class Backup { None, Beside, Copy, CopyBeside };

// Runs `work` in a child process; kills it after `delay` unless `delay` is negative. Returns
// whether the signal ended it; a child whose work threw fails the test.
bool RunChild(const std::function<void()>& work, Clock::duration delay) {
    const pid_t child = fork();
    if (child == 0) {
        try {
            work();
        } catch (const std::exception& error) {
            std::cerr << "child: " << error.what() << '\n';
            _exit(3);
        }
        robustness::FlushCoverage();
        _exit(0);
    }
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    if (delay >= Clock::duration::zero()) {
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the work failed in the child";
    return false;
}

class SaveKillTest : public testing::Test {
protected:
    // Puts the old version in place, lets `save` replace it in a child, kills the child at a
    // random moment up to a little past the save's usual time, and checks what is left. With a
    // backup beside it, a target that already holds the new version must still have the old one
    // beside it. A file rewritten in place may be cut off, but only once a copy in FCopies holds
    // the old version.
    // `afterEach` looks at what each run left beside the target.
    void KillDuringSaves(const std::string& oldBytes, const std::function<void()>& save, Backup backupKind,
                         const std::function<void(int run)>& afterEach = {}) {
        KillFigures& figures = FFigures;
        const bool keepsBackup = backupKind == Backup::Beside;
        const std::string backup = FTarget + "~";
        const std::filesystem::path folder = std::filesystem::path(FTarget).parent_path();
        const auto reset = [&] {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (entry.path() != FTarget) {
                    figures.strayTemporary += entry.path() != backup;
                    std::filesystem::remove(entry.path());
                }
            }
            std::filesystem::remove_all(FCopies);
            WriteFile(FTarget, oldBytes);
        };

        // Calibration: complete saves give the new version and a first idea of a save's time.
        std::vector<Clock::duration> durations;
        for (int i = 0; i < 5; ++i) {
            reset();
            const Clock::time_point start = Clock::now();
            RunChild(save, -1s);
            durations.push_back(Clock::now() - start);
        }
        std::sort(durations.begin(), durations.end());
        FNewBytes = ReadFile(FTarget);
        EXPECT_NE(FNewBytes, oldBytes);

        const unsigned seed = std::random_device{}();
        std::mt19937 random(seed);
        // The kill comes at a random moment before a horizon that follows the machine's pace:
        // it shrinks when a save finished first and grows when the kill came first, so about a
        // third of the saves finish and the kills spread over the whole save, its end included.
        double horizon = static_cast<double>(durations[0].count());
        for (int run = 0; run < kRuns; ++run) {
            reset();
            const auto delay = static_cast<Clock::rep>(std::uniform_real_distribution<double>(0, horizon)(random));
            if (RunChild(save, Clock::duration(delay))) {
                ++figures.killed;
                horizon *= 1.05;
            } else {
                ++figures.finished;
                horizon *= 0.9;
            }
            const std::string now = ReadFile(FTarget);
            if (backupKind == Backup::Copy && !CopiesAreWhole(oldBytes)) {
                FAIL() << "run " << run << " (seed " << seed << ") left a copy that is cut off under its own name";
            }
            if (backupKind == Backup::Copy && now != oldBytes && !CopiesHold(oldBytes)) {
                FAIL() << "run " << run << " (seed " << seed << ") changed the file without a copy of the old version";
            }
            if (backupKind == Backup::CopyBeside && now != oldBytes &&
                !(std::filesystem::exists(backup) && ReadFile(backup) == oldBytes)) {
                FAIL() << "run " << run << " (seed " << seed << ") changed the file before its backup was complete";
            }
            if (afterEach) {
                afterEach(run);
            }
            if (now == oldBytes) {
                ++figures.keptOld;
            } else if ((backupKind == Backup::Copy || backupKind == Backup::CopyBeside) && now != FNewBytes) {
                ++figures.rewrittenInPart;
            } else if (now == FNewBytes) {
                ++figures.gotNew;
                // The previous version is never lost: it is the backup, or, when the kill came
                // between the two renames, still under the backup's temporary name.
                if (keepsBackup && !(std::filesystem::exists(backup) && ReadFile(backup) == oldBytes)) {
                    ++figures.backupUnnamed;
                    EXPECT_TRUE(HoldsElsewhere(oldBytes)) << "run " << run << ", seed " << seed;
                }
            } else {
                FAIL() << "run " << run << " (seed " << seed << ") left a target of " << now.size()
                       << " bytes that is neither version";
            }
        }
        reset();

        RecordProperty("killed", figures.killed);
        RecordProperty("finished", figures.finished);
        RecordProperty("keptOld", figures.keptOld);
        RecordProperty("gotNew", figures.gotNew);
        RecordProperty("strayTemporary", figures.strayTemporary);
        RecordProperty("backupUnnamed", figures.backupUnnamed);
        RecordProperty("rewrittenInPart", figures.rewrittenInPart);
        std::cout << "kills " << figures.killed << ", finished " << figures.finished << ", old kept " << figures.keptOld
                  << ", new complete " << figures.gotNew << ", temporary files left by kills " << figures.strayTemporary
                  << ", old version only under a temporary name " << figures.backupUnnamed
                  << ", rewritten in part with the copy kept " << figures.rewrittenInPart << " (fastest save "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(durations[0]).count() << " ms, seed " << seed
                  << ")\n";
        // Without kills the test would prove nothing; how many land depends on the machine's load.
        EXPECT_GE(figures.killed, kRuns / 10);
    }

    // Whether a copy kept for a rewrite in place holds `bytes`.
    bool CopiesHold(const std::string& bytes) const {
        if (std::filesystem::exists(FCopies)) {
            for (const auto& entry : std::filesystem::directory_iterator(FCopies)) {
                if (ReadFile(entry.path()) == bytes) {
                    return true;
                }
            }
        }
        return false;
    }

    // Whether every copy under a name of its own (not a hidden temporary one) holds `bytes`.
    bool CopiesAreWhole(const std::string& bytes) const {
        if (std::filesystem::exists(FCopies)) {
            for (const auto& entry : std::filesystem::directory_iterator(FCopies)) {
                if (!entry.path().filename().string().starts_with(".") && ReadFile(entry.path()) != bytes) {
                    return false;
                }
            }
        }
        return true;
    }

    // Whether a file other than the target and its backup holds `bytes`.
    bool HoldsElsewhere(const std::string& bytes) const {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(FTarget).parent_path())) {
            if (entry.path() != FTarget && entry.path() != FTarget + "~" && ReadFile(entry.path()) == bytes) {
                return true;
            }
        }
        return false;
    }

    robustness::ScratchFolder FFolder;
    std::string FTarget = FFolder.File("Beschluesse.xml");
    std::string FCopies = FFolder.File("zustand/kolvaro/backups");
    std::string FNewBytes;
    KillFigures FFigures;
    platform::LocaleServices FLocale{"de_DE"};
};

TEST_F(SaveKillTest, RegisterFileIsAlwaysOneWholeVersion) {
    const reg::RegisterImage oldImage = robustness::SampleImage(200, "alt");
    const reg::RegisterImage newImage = robustness::SampleImage(3000, "neu", 200);
    reg::Register cds1(FLocale);
    cds1.Open(newImage);

    KillDuringSaves(
        reg::WriteDataPacket(oldImage), [&] { cds1.SaveToFile(FTarget); }, Backup::Beside);

    // Both versions a run can leave are whole registers.
    EXPECT_EQ(reg::ReadDataPacket(FNewBytes, FTarget).records, newImage.records);
    reg::Register reloaded(FLocale);
    reloaded.LoadFromFile(FTarget);
    EXPECT_EQ(reloaded.AllRecords(), oldImage.records);
}

// Where the file system refuses hard links (FAT on a memory stick), the backup is a copy
// written during the save: a kill in the middle of it must not cost the old version either.
TEST_F(SaveKillTest, RegisterFileWithCopiedBackupIsAlwaysOneWholeVersion) {
    const reg::RegisterImage newImage = robustness::SampleImage(1500, "neu", 200);
    reg::Register cds1(FLocale);
    cds1.Open(newImage);
    // Big, so that the copy takes a good part of the save.
    const std::string oldBytes = reg::WriteDataPacket(robustness::SampleImage(1500, "alt", 200));

    platform::testing::SetAtomicFileFault(platform::AtomicFileStep::Link, EPERM);
    KillDuringSaves(
        oldBytes, [&] { cds1.SaveToFile(FTarget); }, Backup::Beside);
    platform::testing::ClearAtomicFileFault();

    EXPECT_EQ(reg::ReadDataPacket(FNewBytes, FTarget).records, newImage.records);
}

// With the journal on, as the window saves: changes applied and journaled, the register saved,
// the journal started anew from the saved file. Wherever the kill comes, the file is one whole
// version, and a journal left behind is replayed only onto the version it started from.
TEST_F(SaveKillTest, RegisterFileWithTheJournalOnIsAlwaysOneWholeVersion) {
    const robustness::ScratchFolder journals;
    const reg::RegisterImage oldImage = robustness::SampleImage(1500, "alt", 200);
    const std::string oldBytes = reg::WriteDataPacket(oldImage);
    const std::vector<reg::Record> added = robustness::SampleImage(3, "neu").records;
    reg::Register cds1(FLocale);
    cds1.Open(oldImage);
    int replayable = 0;

    KillDuringSaves(
        oldBytes,
        [&] {
            app::ChangeJournal journal(journals.Path());
            journal.StartFrom(FTarget, platform::IdentityOf(FTarget));
            for (const reg::Record& record : added) {
                cds1.Append();
                cds1.SetFieldValues("Titel", *record.Titel);
                cds1.Post();
                journal.Stored(cds1.AllRecords().back(), cds1.AutoIncValue());
            }
            cds1.SaveToFile(FTarget);
            journal.StartFrom(FTarget, platform::IdentityOf(FTarget));
        },
        Backup::Beside,
        [&](int run) {
            const platform::FileVersion now = platform::ReadFileVersion(FTarget);
            for (reg::LeftJournal& left : reg::FindLeftJournals(journals.Path(), FTarget)) {
                ASSERT_TRUE(left.content) << "run " << run;
                if (left.content->header.version == now) {
                    ++replayable;
                    EXPECT_EQ(ReadFile(FTarget), oldBytes) << "run " << run << ": a journal fits only the old version";
                    const reg::RegisterImage replayed = reg::ReplayJournal(oldImage, left.content->entries);
                    const std::size_t extra = replayed.records.size() - oldImage.records.size();
                    EXPECT_LE(extra, added.size()) << "run " << run;
                    EXPECT_EQ(replayed.records.back().Titel,
                              extra == 0 ? oldImage.records.back().Titel : added[extra - 1].Titel)
                        << "run " << run << ": the changes up to the kill, in order";
                }
                left.file.Remove();
            }
        });

    EXPECT_EQ(reg::ReadDataPacket(FNewBytes, FTarget).records.size(), oldImage.records.size() + added.size());
    RecordProperty("replayable", replayable);
    std::cout << "journals that fitted the file left by the kill: " << replayable << '\n';
}

TEST_F(SaveKillTest, ExportFileIsAlwaysOneWholeDocument) {
    const std::string oldDocument = exporter::BuildHtmlDocument(robustness::SampleRows(50, "alt").rows);
    const testing_support::RowsWithTexts newRows = robustness::SampleRows(1500, "neu", 200);

    KillDuringSaves(
        oldDocument, [&] { exporter::WriteHtmlExport(FTarget, newRows.rows); }, Backup::None);

    EXPECT_EQ(FNewBytes, exporter::BuildHtmlDocument(newRows.rows));
}

// A writable file in a folder that takes no new file is rewritten in place: a kill meanwhile may
// cut it off, but never before the copy of the old version is complete and synced; and a copy
// under its own name is always complete.
TEST_F(SaveKillTest, RegisterFileRewrittenInPlaceAlwaysHasAWholeVersion) {
    const std::string shared = FFolder.File("geteilt");
    const std::string state = FFolder.File("zustand");
    std::filesystem::create_directory(shared);
    std::filesystem::create_directory(state);
    FTarget = shared + "/Beschluesse.xml";
    if (geteuid() == 0) {
        // The save runs as nobody, who may write the file and the state folder only.
        ASSERT_EQ(chown(state.c_str(), robustness::kNobody, robustness::kNobody), 0);
    }
    const reg::RegisterImage newImage = robustness::SampleImage(3000, "neu", 200);
    reg::Register cds1(FLocale);
    cds1.Open(newImage);
    const std::string oldBytes = reg::WriteDataPacket(robustness::SampleImage(1500, "alt", 200));
    WriteFile(FTarget, oldBytes);
    chmod(FTarget.c_str(), 0666);
    chmod(shared.c_str(), 0555);

    KillDuringSaves(
        oldBytes,
        [&] {
            setenv("XDG_STATE_HOME", state.c_str(), 1);
            if (geteuid() == 0 && (setgid(robustness::kNobody) != 0 || setuid(robustness::kNobody) != 0)) {
                throw std::runtime_error("cannot drop root");
            }
            cds1.SaveToFile(FTarget);
        },
        Backup::Copy);

    EXPECT_EQ(reg::ReadDataPacket(FNewBytes, FTarget).records, newImage.records);
    EXPECT_GT(FFigures.gotNew, 0);
}

// A register with a second name is rewritten in place, so both names always show one file; the
// backup beside it is complete before the file is touched.
TEST_F(SaveKillTest, HardLinkedRegisterRewrittenInPlaceAlwaysHasAWholeVersion) {
    const std::string linked = FFolder.File("verknuepft");
    std::filesystem::create_directory(linked);
    FTarget = linked + "/Beschluesse.xml";
    const std::string secondName = FFolder.File("zweiter-name.xml");
    const std::string oldBytes = reg::WriteDataPacket(robustness::SampleImage(1500, "alt", 200));
    WriteFile(FTarget, oldBytes);
    ASSERT_EQ(link(FTarget.c_str(), secondName.c_str()), 0);
    const reg::RegisterImage newImage = robustness::SampleImage(3000, "neu", 200);
    reg::Register cds1(FLocale);
    cds1.Open(newImage);

    KillDuringSaves(
        oldBytes, [&] { cds1.SaveToFile(FTarget); }, Backup::CopyBeside);

    EXPECT_EQ(reg::ReadDataPacket(FNewBytes, FTarget).records, newImage.records);
    struct stat first {};
    struct stat second {};
    ASSERT_EQ(stat(FTarget.c_str(), &first), 0);
    ASSERT_EQ(stat(secondName.c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino) << "still one file under two names";
    EXPECT_GT(FFigures.gotNew, 0);
}

}  // namespace
