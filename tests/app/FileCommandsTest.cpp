/*
 * Exercises opening, saving, saving under a new name and closing in the main window, with each
 * dialog scripted in advance. A test queues the dialogs in the order it expects them, triggers the
 * command and then compares three things: the window, the register in memory and the file on disk.
 * Files are prepared and read back through separate Register objects, so the window's own register
 * is not its own witness. A parameterised suite changes the current file behind the window's back
 * to check the question asked before it is replaced. Further tests cover closing and a file named
 * at start.
 */
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/CommandLine.h"
#include "app/DocumentsFolder.h"
#include "tests/app/MainWindowFixture.h"

namespace app_tests {
namespace {

using testing_support::Confirmation;
using testing_support::ErrorBox;
using testing_support::FileDialogExpectation;
using testing_support::OpenDialogXml;
using testing_support::PlainMessage;
using testing_support::Question;
using testing_support::SaveDialogXml;
using Answer = platform::MessageAnswer;

// Has three records where kOnDisk has two, and shares no title with it, so a count or a title is
// enough to tell which of the two registers is loaded.
const std::vector<Rec> kInMemory = {
    {"01.01.2004", "Finanzen", "Haushalt", "Geld", ""},
    {"02.01.2004", "", "Feier", "Fest", ""},
    {"03.01.2004", "Bau", "Bühne", "Bau", ""},
};

const std::vector<Rec> kOnDisk = {
    {"10.05.2005", "Vorstand", "Wahl", "Wahl, Vorstand", "Gewählt"},
    {"11.05.2005", "", "Kasse", "Geld", ""},
};

// Asked of the same function at run time, so the tests hold whatever the documents folder of the
// machine is.
const std::string kStartFolder = app::DocumentsFolder();

class FileCommandsTest : public MainWindowTest {
protected:
    std::string PathOf(const std::string& name) {
        return (std::filesystem::path(FFolder.path().toStdString()) / name).string();
    }

    // A register file holding `records`, written by a register of its own.
    std::string WriteRegisterFile(const std::string& name, const std::vector<Rec>& records) {
        reg::RegisterImage image;
        std::int32_t id = 1;
        for (const Rec& rec : records) {
            image.records.push_back(ToRecord(rec, id++));
        }
        // After the loop id is one past the last one given out: two records get 1 and 2, and the
        // next free value is 3. An empty list leaves it at 1.
        image.autoIncValue = id;
        reg::Register writer(locale);
        writer.Open(std::move(image));
        const std::string path = PathOf(name);
        writer.SaveToFile(path);
        return path;
    }

    // Loads the file into a register of its own and walks AllRecords, so a filter set in the
    // window has no influence. Titles come in stored order, and a record without one counts as "".
    std::vector<std::string> TitlesInFile(const std::string& path) {
        reg::Register reader(locale);
        reader.LoadFromFile(path);
        std::vector<std::string> titles;
        for (const reg::Record& record : reader.AllRecords()) {
            titles.push_back(record.Titel.value_or(""));
        }
        return titles;
    }

    // Stores a record through the window, which marks the register as modified.
    void ApplyNewRecord(const char* title) {
        Click("btnNew");
        Type("ebxTitel", QString::fromUtf8(title));
        Click("btnUebernehmen");
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with the failure recorded.
        ASSERT_EQ(form.Modified(), 1);
    }

    // Makes path the current file, which is how a test gets a register that "Speichern" can write
    // without asking for a name. The save dialog is the only one allowed for, so the helper suits
    // saves that are expected to succeed.
    void SaveAs(const std::string& path) {
        dialogs.Expect(SaveDialogXml(), path);
        Choose("mnuSpeichernunter");
        dialogs.VerifyAllUsed();
        ASSERT_EQ(form.FileName(), path);
    }

    // Completes an expected dialog with the folder and file name it should start from, for tests
    // that check what the dialog remembers as well as which dialog appears.
    static FileDialogExpectation In(FileDialogExpectation dialog, std::string folder, std::string name) {
        dialog.initialFolder = std::move(folder);
        dialog.fileName = std::move(name);
        return dialog;
    }

    QTemporaryDir FFolder;
};

// --- "Öffnen" ---

TEST_F(FileCommandsTest, OpenReplacesTheRegisterSwitchesTheFilterOffAndShowsTheLastRecord) {
    const std::string path = WriteRegisterFile("verzeichnis.xml", kOnDisk);
    Load(kInMemory);
    // Sets a filter first, so that there is something for the open command to switch off.
    Pick("cbxStichwort", QStringLiteral("Geld"));
    dialogs.Expect(In(OpenDialogXml(), kStartFolder, ""), path);
    Choose("mnuOeffnen");
    dialogs.VerifyAllUsed();

    EXPECT_TRUE(cds1.Filter().empty());
    EXPECT_TRUE(Framed("panAlle"));
    EXPECT_FALSE(Framed("panStichwort"));
    EXPECT_EQ(Counters(), QStringLiteral("2/2"));
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("Kasse"));
    EXPECT_EQ(TitleLines(), (QStringList{QStringLiteral("Kasse"), QStringLiteral("Wahl")}));
    EXPECT_EQ(SelectedTitleLine(), 0);
    EXPECT_EQ(Entries("cbxDatum"), (QStringList{QStringLiteral("11.05.2005"), QStringLiteral("10.05.2005")}));
    EXPECT_EQ(Entries("cbxSpeziell"), QStringList{QStringLiteral("Vorstand")});
    EXPECT_EQ(form.FileName(), path);
    EXPECT_EQ(form.Modified(), 0);
    EXPECT_TRUE(Menu("mnuSpeichern")->isEnabled());
    EXPECT_EQ(form.OpenDialog().InitialFolder(), FFolder.path().toStdString());
    EXPECT_EQ(form.SaveDialog().InitialFolder(), kStartFolder) << "each dialog keeps its own folder";
}

TEST_F(FileCommandsTest, CancelledOpenDialogChangesNothing) {
    Load(kInMemory);
    dialogs.Expect(OpenDialogXml(), std::nullopt);
    Choose("mnuOeffnen");
    EXPECT_EQ(cds1.RecordCount(), 3);
    EXPECT_TRUE(form.FileName().empty());
    EXPECT_FALSE(Menu("mnuSpeichern")->isEnabled());
}

TEST_F(FileCommandsTest, UnsavedChangesAnsweredNoAreDroppedAndOpenGoesOn) {
    Load(kInMemory);
    ApplyNewRecord("Neu");
    dialogs.Expect(Question("Die Daten speichern?"), Answer::No).Expect(OpenDialogXml(), std::nullopt);
    Choose("mnuOeffnen");
    dialogs.VerifyAllUsed();
    // Answering No clears the flag at once, before the open dialog is shown. Cancelling that
    // dialog does not bring it back, although the added record is still in memory as the fourth.
    EXPECT_EQ(form.Modified(), 0);
    EXPECT_EQ(cds1.RecordCount(), 4) << "the register in memory stays as it was";
    EXPECT_TRUE(form.close()) << "nothing is left to ask about";
}

TEST_F(FileCommandsTest, UnsavedChangesAnsweredYesAreSavedToTheCurrentFileBeforeTheOpenDialog) {
    const std::string other = WriteRegisterFile("anderes.xml", kOnDisk);
    Load(kInMemory);
    const std::string current = PathOf("aktuell.xml");
    // Gives the register a current file; without one, Yes would lead to the save dialog instead of
    // a silent save.
    SaveAs(current);
    ApplyNewRecord("Nachtrag");
    dialogs.Expect(Question("Die Daten speichern?"), Answer::Yes).Expect(OpenDialogXml(), other);
    Choose("mnuOeffnen");
    dialogs.VerifyAllUsed();
    // Nachtrag has to be in the old file, because the register in memory has been replaced by the
    // two records of the other one.
    EXPECT_EQ(TitlesInFile(current), (std::vector<std::string>{"Haushalt", "Feier", "Bühne", "Nachtrag"}));
    EXPECT_EQ(form.FileName(), other);
    EXPECT_EQ(cds1.RecordCount(), 2);
}

TEST_F(FileCommandsTest, YesThenCancelledSaveAsKeepsTheChangesAndEndsTheOpenCommand) {
    Load(kInMemory);
    ApplyNewRecord("Neu");
    // No open dialog follows: a cancelled save is a save that did not happen.
    dialogs.Expect(Question("Die Daten speichern?"), Answer::Yes).Expect(SaveDialogXml(), std::nullopt);
    Choose("mnuOeffnen");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(form.Modified(), 1);
    EXPECT_EQ(cds1.RecordCount(), 4);
    // The save dialog was opened, and that alone enables the entry, even though it was cancelled
    // and there is still no file to save to.
    EXPECT_TRUE(Menu("mnuSpeichern")->isEnabled());
}

TEST_F(FileCommandsTest, FailedLoadClosesTheRegisterAndKeepsEverythingElseButTheFilter) {
    const std::string good = WriteRegisterFile("gut.xml", kOnDisk);
    Load(kInMemory);
    Pick("cbxStichwort", QStringLiteral("Geld"));
    // Taken while the filter is on. The same lines are expected after the failed load, when the
    // filter is already gone, so the list must not be refilled along the way.
    const QStringList lines = TitleLines();
    const std::string missing = PathOf("fehlt.xml");

    dialogs.Expect(OpenDialogXml(), missing).Expect(ErrorBox("Cannot open file " + missing + "."), Answer::Ok);
    Choose("mnuOeffnen");
    dialogs.VerifyAllUsed();
    // The failed load leaves no register open at all: neither the old records nor an empty set.
    // The list and the boxes go on showing the old text.
    EXPECT_FALSE(cds1.Active());
    EXPECT_TRUE(cds1.Filter().empty());
    EXPECT_TRUE(Framed("panAlle"));
    EXPECT_EQ(List("cbxStichwort")->currentIndex(), -1);
    EXPECT_TRUE(form.FileName().empty());
    EXPECT_FALSE(Menu("mnuSpeichern")->isEnabled());
    EXPECT_EQ(TitleLines(), lines);
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("Haushalt"));
    EXPECT_EQ(form.OpenDialog().FileName(), missing) << "the dialog keeps the name chosen in it";

    // Every command that counts or moves now reports the closed register.
    dialogs.Expect(ErrorBox("cds1: Cannot perform this operation on a closed dataset."), Answer::Ok);
    Click("btnNew");
    dialogs.VerifyAllUsed();

    // The next dialog starts from the file that failed to load: its folder and its full path were
    // kept, although the window never adopted it as the current file.
    dialogs.Expect(In(OpenDialogXml(), FFolder.path().toStdString(), missing), good);
    Choose("mnuOeffnen");
    dialogs.VerifyAllUsed();
    EXPECT_TRUE(cds1.Active());
    EXPECT_EQ(Counters(), QStringLiteral("2/2"));
}

TEST_F(FileCommandsTest, SavesAfterAFailedLoadReportTheClosedRegisterAndWriteNothing) {
    Load(kInMemory);
    const std::string current = PathOf("aktuell.xml");
    // The file has to exist before the load fails, so that there is a current file which a save of
    // the closed register could damage.
    SaveAs(current);
    const std::string missing = PathOf("fehlt.xml");
    dialogs.Expect(OpenDialogXml(), missing).Expect(ErrorBox("Cannot open file " + missing + "."), Answer::Ok);
    Choose("mnuOeffnen");
    const std::string closedError = "cds1: Cannot perform this operation on a closed dataset.";

    dialogs.Expect(ErrorBox(closedError), Answer::Ok);
    Choose("mnuSpeichern");
    dialogs.VerifyAllUsed();
    // Still the three titles saved earlier: the error has to come before the file is opened for
    // writing, or its content would be lost.
    EXPECT_EQ(TitlesInFile(current), (std::vector<std::string>{"Haushalt", "Feier", "Bühne"}));

    // No name is asked for, so none is adopted.
    dialogs.Expect(ErrorBox(closedError), Answer::Ok);
    Choose("mnuSpeichernunter");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(form.FileName(), current);
    EXPECT_EQ(form.Modified(), 0);
}

// --- "Speichern" and "Speichern unter" ---

TEST_F(FileCommandsTest, SaveWithoutACurrentFileShowsTheTwoLineNotice) {
    Load(kInMemory);
    ApplyNewRecord("Neu");
    // Cancelling this dialog is how the test reaches a window whose "Speichern" is enabled while
    // no current file exists.
    dialogs.Expect(SaveDialogXml(), std::nullopt);
    Choose("mnuSpeichernunter");
    EXPECT_TRUE(Menu("mnuSpeichern")->isEnabled()) << "made available the moment the dialog opens";
    // A single "\r" parts the two lines of the notice, so the expected text has to carry it too.
    dialogs.Expect(PlainMessage("Speichern nicht möglich.\rEvtl. \"Speichern unter\" wählen"), Answer::Ok);
    Choose("mnuSpeichern");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(form.Modified(), 1);
}

TEST_F(FileCommandsTest, SaveAsWritesTheWholeRegisterWhateverTheFilterAndRemembersTheFile) {
    Load(kInMemory);
    // Only Feier matches this filter, so a save limited to the view would lack Haushalt and Bühne.
    Pick("cbxStichwort", QStringLiteral("Fest"));
    ApplyNewRecord("Neu");
    // A subfolder of its own makes the remembered folder differ from the one the other files of
    // the test live in.
    std::filesystem::create_directory(PathOf("ablage"));
    const std::string path = PathOf("ablage/verzeichnis.xml");
    SaveAs(path);
    EXPECT_EQ(TitlesInFile(path), (std::vector<std::string>{"Haushalt", "Feier", "Bühne", "Neu"}));
    EXPECT_EQ(form.Modified(), 0);

    // Replaced without a question, from the folder and with the name chosen last.
    dialogs.Expect(In(SaveDialogXml(), PathOf("ablage"), path), path);
    Choose("mnuSpeichernunter");
    dialogs.VerifyAllUsed();
}

TEST_F(FileCommandsTest, SaveWritesToTheCurrentFileAndClearsTheFlag) {
    Load(kInMemory);
    const std::string path = PathOf("verzeichnis.xml");
    SaveAs(path);
    ApplyNewRecord("Nachtrag");
    // With a current file set, no dialog is queued: the command writes straight to that path.
    Choose("mnuSpeichern");
    EXPECT_EQ(TitlesInFile(path), (std::vector<std::string>{"Haushalt", "Feier", "Bühne", "Nachtrag"}));
    EXPECT_EQ(form.Modified(), 0);
}

TEST_F(FileCommandsTest, SaveWhileANewRecordIsPendingBeginsItAgainSoApplyStoresTheTypedRecord) {
    Load(kInMemory);
    const std::string path = PathOf("verzeichnis.xml");
    SaveAs(path);
    Click("btnNew");
    Type("ebxTitel", QStringLiteral("Getippt"));
    Choose("mnuSpeichern");
    EXPECT_EQ(cds1.State(), reg::RegisterState::Inserting);
    // The record being typed is not part of the save, so the file has three titles. The text stays
    // in its box, and applying it afterwards adds the fourth record.
    EXPECT_EQ(TitlesInFile(path), (std::vector<std::string>{"Haushalt", "Feier", "Bühne"}));
    Click("btnUebernehmen");
    EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"Haushalt", "Feier", "Bühne", "Getippt"}));
}

TEST_F(FileCommandsTest, FileThatCannotBeCreatedKeepsNameAndFlag) {
    Load(kInMemory);
    ApplyNewRecord("Neu");
    // The folder fehlt is never made, so the file cannot be created there.
    const std::string path = PathOf("fehlt/verzeichnis.xml");
    dialogs.Expect(SaveDialogXml(), path).Expect(ErrorBox("Cannot create file " + path + "."), Answer::Ok);
    Choose("mnuSpeichernunter");
    dialogs.VerifyAllUsed();
    EXPECT_TRUE(form.FileName().empty());
    // The change is still unsaved, so the flag must stay set; clearing it would let the window
    // close later without a question.
    EXPECT_EQ(form.Modified(), 1);
    EXPECT_TRUE(Menu("mnuSpeichern")->isEnabled());
}

// --- another program's version ---

std::string ContentOf(const std::string& path) {
    // Returns the raw bytes, so that a version can be compared exactly even where both would load
    // as the same records.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Several tests expect this question for different paths, so its wording is kept in one place. The
// path appears as the window knows it.
std::string ChangedElsewhereText(const std::string& path) {
    return "Die Datei " + path +
           " wurde seit dem Öffnen von einem anderen Programm geändert. Trotzdem speichern und die andere Fassung "
           "ersetzen?";
}

// One way of altering the current file from outside. The change runs after the window has saved,
// so what the window remembers about the file is out of date by then.
struct OtherWriterRow {
    const char* name;
    // What another program does to the register file at `path`.
    std::function<void(const std::string& path)> change;
};

void PrintTo(const OtherWriterRow& row, std::ostream* os) {
    *os << row.name;
}

// FileCommandsTest is already a Test and brings the file helpers along, so only the parameter is
// added here.
class OtherWriterTest : public FileCommandsTest, public testing::WithParamInterface<OtherWriterRow> {};

// Whatever another program did to the file since it was read or written here, "Speichern" asks;
// No keeps that version and the changes, Yes saves and keeps it as the backup; the next save,
// of a file now as written here, asks nothing.
TEST_P(OtherWriterTest, SpeichernAsksBeforeReplacingItAndKeepsItAsTheBackup) {
    Load(kInMemory);
    const std::string path = PathOf("verzeichnis.xml");
    SaveAs(path);
    ApplyNewRecord("Nachtrag");
    GetParam().change(path);
    // Read once the change is made, because these are the bytes that No must leave in place and
    // that Yes must move into the backup.
    const std::string otherVersion = ContentOf(path);

    dialogs.Expect(Confirmation(ChangedElsewhereText(path)), Answer::No);
    Choose("mnuSpeichern");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(ContentOf(path), otherVersion);
    EXPECT_EQ(form.Modified(), 1);

    dialogs.Expect(Confirmation(ChangedElsewhereText(path)), Answer::Yes);
    Choose("mnuSpeichern");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(TitlesInFile(path), (std::vector<std::string>{"Haushalt", "Feier", "Bühne", "Nachtrag"}));
    // The backup is the file's path with "~" added. It holds the other program's bytes, not the
    // version this window had saved before.
    EXPECT_EQ(ContentOf(path + "~"), otherVersion);
    EXPECT_EQ(form.Modified(), 0);

    ApplyNewRecord("Noch einer");
    Choose("mnuSpeichern");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(TitlesInFile(path).back(), "Noch einer");
}

const OtherWriterRow kOtherWriters[] = {
    {"SavedByASecondKolvaro",
     [](const std::string& path) {
         // The function has no access to the fixture, so the second writer needs locale services
         // of its own, created before the register that uses them.
         platform::LocaleServices locale{"de_DE"};
         reg::Register other(locale);
         other.Open({{ToRecord({"10.05.2005", "", "Von nebenan", "", ""}, 1)}, 2});
         other.SaveToFile(path);
     }},
    {"AppendedToInPlace", [](const std::string& path) { std::ofstream(path, std::ios::app) << "\n"; }},
    // The same size and file: only the time tells, to the nanosecond.
    {"TouchedOneNanosecondLater",
     [](const std::string& path) {
         struct stat status {};
         // ASSERT macros return without a value, which is allowed here because the function
         // returns void.
         ASSERT_EQ(stat(path.c_str(), &status), 0);
         // utimensat takes the access time first and the modification time second. The first is
         // passed back unchanged, so only the modification time moves.
         timespec times[2] = {status.st_atim, status.st_mtim};
         // The nanosecond field must stay below 1000000000. From 999999999 the increment is
         // carried over: the field becomes 0 and the seconds go up by one.
         if (++times[1].tv_nsec == 1'000'000'000) {
             times[1].tv_nsec = 0;
             ++times[1].tv_sec;
         }
         ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Changes, OtherWriterTest, testing::ValuesIn(kOtherWriters),
                         [](const testing::TestParamInfo<OtherWriterRow>& info) {
                             return std::string(info.param.name);
                         });

// A name given at start that was no file: a file made there since is another's.
TEST_F(FileCommandsTest, FileCreatedElsewhereUnderTheNameGivenAtStartIsAskedAbout) {
    const std::string path = PathOf("neu.xml");
    form.OpenFileAtStart(path);
    ApplyNewRecord("Erster Beschluss");
    WriteRegisterFile("neu.xml", kOnDisk);

    dialogs.Expect(Confirmation(ChangedElsewhereText(path)), Answer::No);
    Choose("mnuSpeichern");
    dialogs.VerifyAllUsed();
    // No has to leave the other program's two records alone; Erster Beschluss exists only in
    // memory.
    EXPECT_EQ(TitlesInFile(path), (std::vector<std::string>{"Wahl", "Kasse"}));
}

// The question of closing leads to the same question; No there keeps the window open with the
// changes, as a save that did not happen does.
TEST_F(FileCommandsTest, ClosingKeepsTheWindowOpenWhenAnotherProgramsVersionIsKept) {
    const std::string path = WriteRegisterFile("verzeichnis.xml", kOnDisk);
    form.OpenFileAtStart(path);
    ApplyNewRecord("Nachtrag");
    std::ofstream(path, std::ios::app) << "\n";
    const std::string otherVersion = ContentOf(path);

    // Two different questions follow each other: first whether to save at all, then, because the
    // file has changed, whether to replace the other version.
    dialogs.Expect(Question("Die Daten speichern?"), Answer::Yes)
        .Expect(Confirmation(ChangedElsewhereText(path)), Answer::No);
    EXPECT_FALSE(form.close());
    dialogs.VerifyAllUsed();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Modified(), 1);
    EXPECT_EQ(ContentOf(path), otherVersion);
}

// A file that has gone since loses nothing by the save, and "Speichern unter" onto an existing
// file replaces it as ever: neither asks.
TEST_F(FileCommandsTest, RemovedFileAndSaveAsOntoAnotherFileAskNothing) {
    const std::string path = WriteRegisterFile("verzeichnis.xml", kOnDisk);
    form.OpenFileAtStart(path);
    ApplyNewRecord("Nachtrag");
    // With the file gone there is no other version to lose, so the save creates it again without
    // asking.
    std::filesystem::remove(path);
    Choose("mnuSpeichern");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(TitlesInFile(path).back(), "Nachtrag");

    const std::string other = WriteRegisterFile("anderes.xml", kOnDisk);
    // SaveAs allows for the save dialog and nothing more, so this also checks that the existing
    // file is replaced without a question.
    SaveAs(other);
    EXPECT_EQ(TitlesInFile(other).back(), "Nachtrag");
}

// --- closing ---

TEST_F(FileCommandsTest, ClosingWithoutChangesAsksNothing) {
    Load(kInMemory);
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FileCommandsTest, BeendenWithChangesAsksAndNoStillCloses) {
    Load(kInMemory);
    ApplyNewRecord("Neu");
    dialogs.Expect(Question("Die Daten speichern?"), Answer::No);
    Choose("mnuBeenden");
    dialogs.VerifyAllUsed();
    EXPECT_FALSE(form.isVisible());
    // The No that lets the window close also drops the flag, just as it does ahead of the open
    // command.
    EXPECT_EQ(form.Modified(), 0);
}

TEST_F(FileCommandsTest, ClosingWithChangesAnsweredYesSavesToTheCurrentFile) {
    Load(kInMemory);
    const std::string path = PathOf("verzeichnis.xml");
    SaveAs(path);
    ApplyNewRecord("Nachtrag");
    // No save dialog is queued after this, because the register already has a current file.
    dialogs.Expect(Question("Die Daten speichern?"), Answer::Yes);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(TitlesInFile(path).back(), "Nachtrag");
}

TEST_F(FileCommandsTest, FailedSaveWhileClosingKeepsTheWindowOpenAndAsksAgainNextTime) {
    Load(kInMemory);
    std::filesystem::create_directory(PathOf("ablage"));
    const std::string path = PathOf("ablage/verzeichnis.xml");
    SaveAs(path);
    // Taking the folder away makes the coming save fail. The file vanishes with it, so no question
    // about another version comes first, only the error.
    std::filesystem::remove_all(PathOf("ablage"));
    ApplyNewRecord("Nachtrag");

    dialogs.Expect(Question("Die Daten speichern?"), Answer::Yes)
        .Expect(ErrorBox("Cannot create file " + path + "."), Answer::Ok);
    EXPECT_FALSE(form.close());
    dialogs.VerifyAllUsed();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Modified(), 1);

    // The failed save left the flag set, so closing asks again. No is now the way out that needs
    // no file.
    dialogs.Expect(Question("Die Daten speichern?"), Answer::No);
    EXPECT_TRUE(form.close());
}

TEST_F(FileCommandsTest, CancelledSaveAsWhileClosingKeepsTheWindowOpenWithTheChanges) {
    Load(kInMemory);
    ApplyNewRecord("Neu");
    // There is no current file, so Yes goes on to the save dialog. Cancelling it counts as not
    // saved, and the window stays open.
    dialogs.Expect(Question("Die Daten speichern?"), Answer::Yes).Expect(SaveDialogXml(), std::nullopt);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Modified(), 1);
}

TEST_F(FileCommandsTest, FileNamedAtStartOpensAsOeffnenOpensItAndTheDialogShowsItNextTime) {
    const std::string path = WriteRegisterFile("start.xml", kOnDisk);
    // Nothing is queued before this call: a file that loads must open without a dialog.
    form.OpenFileAtStart(path);
    dialogs.VerifyAllUsed();
    EXPECT_EQ(form.FileName(), path);
    EXPECT_EQ(TitleLines(), (QStringList{QStringLiteral("Kasse"), QStringLiteral("Wahl")}));
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("Kasse"));
    EXPECT_TRUE(Menu("mnuSpeichern")->isEnabled());
    // The open dialog was never shown, yet it takes over the path and folder as if the file had
    // been chosen in it.
    EXPECT_EQ(form.OpenDialog().FileName(), path);
    EXPECT_EQ(form.OpenDialog().InitialFolder(), FFolder.path().toStdString());
}

// l links to the folder a/b, so l/.. is a: the file named, opened and saved is a's register,
// not the one beside l that the text would name once cleaned.
TEST_F(FileCommandsTest, FileNamedAtStartThroughALinkAndDotDotIsTheFileOpenedAndSaved) {
    std::filesystem::create_directories(PathOf("a/b"));
    std::filesystem::create_directory_symlink(PathOf("a/b"), PathOf("l"));
    WriteRegisterFile("a/verzeichnis.xml", kOnDisk);
    // Filled with the other set of records, so the titles show at once which of the two files was
    // opened.
    const std::string beside = WriteRegisterFile("verzeichnis.xml", kInMemory);
    // The path goes through the command line parser because shortening it as text would already
    // happen there: "l/../verzeichnis.xml" would become "verzeichnis.xml", the file beside the
    // link.
    const app::CommandLine line = app::ParseCommandLine({"kolvaro", PathOf("l/../verzeichnis.xml")});
    // Has to be fatal, since the next step reads the name out of the optional.
    ASSERT_TRUE(line.fileName);

    form.OpenFileAtStart(*line.fileName);
    EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"Wahl", "Kasse"}));
    ApplyNewRecord("Neu");
    Choose("mnuSpeichern");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(TitlesInFile(PathOf("a/verzeichnis.xml")), (std::vector<std::string>{"Wahl", "Kasse", "Neu"}));
    EXPECT_EQ(TitlesInFile(beside), (std::vector<std::string>{"Haushalt", "Feier", "Bühne"}));
}

TEST_F(FileCommandsTest, MissingFileNamedAtStartIsTheFileThatSpeichernCreates) {
    const std::string path = PathOf("neu.xml");
    // Kept for comparison: naming a file that does not exist must leave the window title as it
    // was.
    const QString caption = form.windowTitle();
    form.OpenFileAtStart(path);
    dialogs.VerifyAllUsed();
    EXPECT_EQ(form.FileName(), path);
    EXPECT_TRUE(Menu("mnuSpeichern")->isEnabled());
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_EQ(Counters(), QStringLiteral("/")) << "the window shows its start state";

    ApplyNewRecord("Erster Beschluss");
    // Neither a name nor a confirmation is asked for: the path was adopted at start, and there is
    // still no file under it.
    Choose("mnuSpeichern");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(TitlesInFile(path), std::vector<std::string>{"Erster Beschluss"});
    EXPECT_EQ(form.Modified(), 0);
}

TEST_F(FileCommandsTest, UnreadableFileNamedAtStartShowsItsErrorAndLeavesAnOpenEmptyRegister) {
    // A folder of that name exists but cannot be read as a file, for root as well.
    const std::string path = PathOf("ordner.xml");
    // Something with this name exists, so the path is not treated like a missing file, whose name
    // would be kept for the first save.
    std::filesystem::create_directory(path);

    dialogs.Expect(ErrorBox("Cannot open file " + path + "."), Answer::Ok);
    form.OpenFileAtStart(path);
    dialogs.VerifyAllUsed();
    // This differs from a failed load through the menu, which leaves the register closed: at start
    // the window ends up with an open register of no records, so work can begin.
    EXPECT_TRUE(cds1.Active());
    EXPECT_EQ(cds1.RecordCount(), 0);
    EXPECT_EQ(form.FileName(), "");
    EXPECT_FALSE(Menu("mnuSpeichern")->isEnabled());

    // Every command works as after a plain start.
    ApplyNewRecord("Neu");
    // Exactly one record, and no error box on the way: the register that was left open accepts new
    // records.
    EXPECT_EQ(StoredTitles(), std::vector<std::string>{"Neu"});
}

}  // namespace
}  // namespace app_tests
