// The program killed right after a command that changed the register: the next program that
// opens the same file offers the changes back, and either answer loses none of them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/Register.h"
#include "tests/robustness/Child.h"
#include "tests/robustness/Samples.h"
#include "tests/robustness/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using robustness::ReadFile;

// The lines of `output` that begin with one of `prefixes`.
std::vector<std::string> Lines(const std::string& output, std::initializer_list<std::string_view> prefixes) {
    // The result keeps the order of the output. A line is added once for each prefix it begins
    // with, so the prefixes passed must not overlap, or a line would appear twice.
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        for (const std::string_view prefix : prefixes) {
            if (line.starts_with(prefix)) {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

// The register as the program showed it: its records in register order, every field, and the
// counter.
std::vector<std::string> Shown(const std::string& output) {
    // The "modified" line is left out on purpose: a register just restored is modified and a copy
    // just opened is not, yet both must compare equal when their records and counter agree.
    return Lines(output, {"record ", "counter "});
}

// The boxes shown, but for the question that every deletion asks.
std::vector<std::string> Boxes(const std::string& output) {
    std::vector<std::string> boxes = Lines(output, {"box "});
    // Commands with "--delete" raise this box by themselves; without the erase, the rows that
    // delete would need other expected boxes than the rows that do not.
    std::erase(boxes, "box Confirm: Den Eintrag wirklich löschen?");
    return boxes;
}

// Nothing here ends or reaps the process when the struct goes away, so each Start needs one End,
// also after a failed expectation.
struct Child {
    pid_t pid = -1;
    std::string output;  // standard output up to "ready"
};

// A test changes the register in one child program, ends it, and looks at what is left on disk
// before and after the next child opens the same file. Run joins Start and End; Journals and
// Copies read the state folder that the children were given. Every test gets its own scratch
// folder, so no journal passes from one test to another.
class JournalKillTest : public testing::Test {
protected:
    // Twelve records are on disk before any child starts. The counts and numbers in the tests
    // below build on that: the next record applied is number 13.
    JournalKillTest() {
        reg::Register writer(FLocale);
        writer.Open(robustness::SampleImage(12, "alt"));
        writer.SaveToFile(FFile);
    }

    // Starts the child program and waits until it has run its commands.
    Child Start(const std::vector<std::string>& arguments) {
        // The command line and the error file's name are built before the fork, so the branch of
        // the child merely uses them.
        const robustness::ExecLine line(KOLVARO_JOURNAL_CHILD, arguments,
                                        {"XDG_STATE_HOME=" + FStateHome, "QT_QPA_PLATFORM=offscreen"});
        const std::string errorFile = FFolder.File("stderr.txt");

        int out[2];
        EXPECT_EQ(pipe(out), 0);
        Child child;
        child.pid = fork();
        if (child.pid == 0) {
            // An ignored signal stays ignored across fork and exec, for instance SIGHUP under
            // nohup. Reset here, the signal that End sends takes effect unless the program sets a
            // handler of its own.
            for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
                signal(number, SIG_DFL);
            }
            // After dup2 both pipe descriptors are closed, so that standard output is the one
            // write end the program keeps and its death closes the pipe.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // Standard error goes to a file, so that its text cannot get between the lines that
            // are read as output.
            if (freopen(errorFile.c_str(), "w", stderr) == nullptr) {
                // _exit and not exit: the forked copy must not flush the test program's buffers a
                // second time or run its exit handlers.
                _exit(126);
            }
            line.Exec();
        }
        // The parent has to give up its write end before reading. Otherwise read would never
        // report the end of the pipe, and a child that dies before "ready" would hang the test.
        close(out[1]);
        char byte = 0;
        // The text is tested before the next read, because a child that has said "ready" may write
        // nothing more and the read would block. The loop also ends when the pipe closes or read
        // fails, which leaves the output without "ready".
        while (!child.output.ends_with("ready\n") && read(out[0], &byte, 1) == 1) {
            child.output += byte;
        }
        close(out[0]);
        // An expectation and not an assertion, since the caller still needs the pid to reap the
        // child.
        EXPECT_TRUE(child.output.ends_with("ready\n")) << "the child ended before it was ready:\n" << child.output;
        return child;
    }

    // Ends the child by `signalNumber`, or waits for its own end when that is 0.
    std::string End(const Child& child, int signalNumber) {
        if (signalNumber != 0) {
            kill(child.pid, signalNumber);
        }
        int status = 0;
        // Waiting until the process is gone matters for the order: the next program must find the
        // journal of a dead program, not of one that is still ending.
        waitpid(child.pid, &status, 0);
        if (signalNumber != 0) {
            // The child must have died of this very signal. A handler that does its work and then
            // exits normally would fail here.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        return child.output;
    }

    // SIGKILL, the default, cannot be caught, so the child gets no chance to tidy up and the disk
    // holds just what was written while the commands ran.
    std::string Run(const std::vector<std::string>& arguments, int signalNumber = SIGKILL) {
        return End(Start(arguments), signalNumber);
    }

    // The order of the files is unspecified, so callers check that there is exactly one before
    // they take the front.
    std::vector<fs::path> FilesIn(const std::string& folder, std::string_view extension) const {
        std::vector<fs::path> files;
        std::error_code error;
        // With the error code, a folder that does not exist or cannot be read gives an empty list
        // instead of an exception. Tests count journals and copies before any program had cause to
        // make those folders.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            if (entry.path().extension() == extension) {
                files.push_back(entry.path());
            }
        }
        return files;
    }
    // Both paths start from FStateHome, which Start also hands to the child as XDG_STATE_HOME. A
    // test that changes it before a run moves the program and these checks together.
    std::vector<fs::path> Journals() const { return FilesIn(FStateHome + "/kolvaro/journal", ".journal"); }
    std::vector<fs::path> Copies() const { return FilesIn(FStateHome + "/kolvaro/unsaved", ".xml"); }

    // What a program shows after opening `file`, with no journal to offer.
    std::vector<std::string> ShownAfterOpening(const std::string& file) {
        // This starts and kills one more child. It runs no command that changes the register, so
        // the journals and copies counted afterwards are still those of the test.
        return Shown(Run({"--open", file, "--dump"}));
    }

    // The folder must stay declared before the two paths, as members are initialised in order of
    // declaration and both are made from it.
    robustness::ScratchFolder FFolder;
    std::string FStateHome = FFolder.File("state");
    std::string FFile = FFolder.File("liste.xml");
    platform::LocaleServices FLocale{"de_DE"};
};

// Only the form is matched, because the time differs from run to run. This is a pattern and must
// not go through Literal.
const std::string kWhen = R"(\d{2}\.\d{2}\.\d{4} \d{2}:\d{2})";

// `text` as a pattern that matches only itself.
std::string Literal(const std::string& text) {
    // In the replacement "$&" stands for the character found, so each special one gets a backslash
    // in front: "a.xml" becomes "a\.xml".
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// `copy` is itself a pattern: ".+" accepts any path, Literal(path) exactly one. In the raw string
// "\\r" matches a backslash followed by the letter r, which is how the box's line break appears,
// so a box stays on one line of output.
std::string QuestionPattern(const std::string& name, int changes, const std::string& copy) {
    return "box Confirm: Für " + name + " gibt es " + std::to_string(changes) +
           " übernommene, nicht gespeicherte Änderungen vom " + kWhen +
           R"(\. Wiederherstellen\?\\rSie sind auch als Notkopie )" + copy + R"( gesichert\.)";
}

struct CommandRow {
    const char* name;
    std::vector<std::string> commands;  // run after opening the file
    int changes;                        // entries the journal then holds
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const CommandRow& row, std::ostream* os) {
    *os << row.name;
}

class EachChangingCommand : public JournalKillTest, public testing::WithParamInterface<CommandRow> {
protected:
    // Opens the file, runs the row's commands and is killed; returns what it showed last.
    std::vector<std::string> KilledAfterTheCommands() {
        // The dump comes last, so that it shows the register after all commands. It is what the
        // restored register and the copy are later compared with.
        std::vector<std::string> arguments = {"--open", FFile};
        arguments.insert(arguments.end(), GetParam().commands.begin(), GetParam().commands.end());
        arguments.emplace_back("--dump");
        const std::string killed = Run(arguments);
        EXPECT_EQ(Boxes(killed), std::vector<std::string>{});
        EXPECT_EQ(Journals().size(), 1U) << "one journal, held until the kill";
        // No copy exists after the kill, so one found later was made by the program that asked the
        // question.
        EXPECT_EQ(Copies().size(), 0U);
        return Shown(killed);
    }
};

TEST_P(EachChangingCommand, YesShowsExactlyWhatTheKilledProgramShowed) {
    const std::vector<std::string> killed = KilledAfterTheCommands();

    const std::string asked = Run({"--answer", "yes", "--open", FFile, "--dump"});
    const std::vector<std::string> boxes = Boxes(asked);
    // An assertion, because the next line reads boxes[0].
    ASSERT_EQ(boxes.size(), 1U) << asked;
    EXPECT_TRUE(std::regex_match(boxes[0], std::regex(QuestionPattern("liste.xml", GetParam().changes, ".+"))))
        << boxes[0];
    EXPECT_EQ(Shown(asked), killed);
    EXPECT_NE(asked.find("modified 1\n"), std::string::npos) << "the changes are not saved yet";
    ASSERT_EQ(Copies().size(), 1U) << "the copy that the question names stays after Yes too";
    // The copy is opened like any register file, which proves it complete: all records and the
    // counter, not just the changes.
    EXPECT_EQ(ShownAfterOpening(Copies().front().string()), killed);
    EXPECT_EQ(Journals().size(), 1U) << "the journal goes on protecting the changes";
}

TEST_P(EachChangingCommand, NoLeavesTheChangesInACopyAndNoJournal) {
    const std::vector<std::string> killed = KilledAfterTheCommands();

    const std::string asked = Run({"--answer", "no", "--open", FFile, "--dump"});
    // Checked ahead of the box, since the pattern below needs the path of the copy.
    ASSERT_EQ(Copies().size(), 1U);
    const std::string copy = Copies().front().string();
    const std::vector<std::string> boxes = Boxes(asked);
    ASSERT_EQ(boxes.size(), 1U) << asked;
    EXPECT_TRUE(std::regex_match(boxes[0], std::regex(QuestionPattern("liste.xml", GetParam().changes, Literal(copy)))))
        << "the question names the copy that keeps the changes whatever the answer: " << boxes[0];
    EXPECT_NE(asked.find("modified 0\n"), std::string::npos);
    EXPECT_EQ(Journals().size(), 0U);
    EXPECT_EQ(Shown(asked), ShownAfterOpening(FFile)) << "the file as it was, nothing replayed onto it";
    // With the journal gone and the file unchanged, this copy is what still holds the changes.
    EXPECT_EQ(ShownAfterOpening(copy), killed) << "the copy holds the register the killed program showed";
}

// Moving to the first record is no change: "EachInTurn" counts apply, edit, delete and apply,
// which makes 4. A save starts the count again, so of the two records applied in the last row only
// "Danach" counts, which makes 1.
const CommandRow kCommands[] = {
    {"ApplyNew", {"--apply", "Neuer Beschluss"}, 1},
    {"ApplyEditedGoesToTheEnd", {"--first", "--edit", "Geänderter Titel"}, 1},
    {"Delete", {"--first", "--delete"}, 1},
    {"EachInTurn", {"--apply", "Erster", "--first", "--edit", "Zweiter", "--delete", "--apply", "Dritter"}, 4},
    {"AfterASaveOnlyTheLaterChanges", {"--apply", "Gespeichert", "--save", "--apply", "Danach"}, 1},
};

// GoogleTest builds test names from these, so the names must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Journal, EachChangingCommand, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<CommandRow>& info) { return std::string(info.param.name); });

struct OtherWriterRow {
    const char* name;
    const char* answer;    // to "Trotzdem speichern und die andere Fassung ersetzen?"
    std::size_t journals;  // left by the kill that follows
};

void PrintTo(const OtherWriterRow& row, std::ostream* os) {
    *os << row.name;
}

class OtherWritersVersion : public JournalKillTest, public testing::WithParamInterface<OtherWriterRow> {};

// "Speichern" after another program changed the file: kept, that version means nothing was
// saved, so the journal stays and its changes come back as a copy; replaced, the save ends it.
TEST_P(OtherWritersVersion, JournalGoesOnlyWithASave) {
    // The file is changed between "--apply" and "--save", so that the save meets a version other
    // than the one opened and has to ask. The answer given at the start is for that question.
    const std::string shown = Run(
        {"--answer", GetParam().answer, "--open", FFile, "--apply", "Nachtrag", "--change-elsewhere", FFile, "--save"});
    const std::vector<std::string> boxes = Boxes(shown);
    ASSERT_EQ(boxes.size(), 1U) << shown;
    EXPECT_TRUE(boxes[0].starts_with("box Confirm: Die Datei " + FFile + " wurde seit dem Öffnen")) << boxes[0];
    EXPECT_EQ(Journals().size(), GetParam().journals);

    const std::string asked = Run({"--answer", "yes", "--open", FFile, "--dump"});
    if (GetParam().journals == 0) {
        EXPECT_EQ(Boxes(asked), std::vector<std::string>{});
        // The separator in front ties the match to the beginning of a field in a record line.
        EXPECT_NE(asked.find(" |Nachtrag "), std::string::npos) << "saved";
        return;
    }
    ASSERT_EQ(Boxes(asked).size(), 1U) << asked;
    // This box is a notice and not a question: the journal began from the version that was
    // replaced, so its changes no longer fit the file and Yes has nothing to answer.
    EXPECT_TRUE(Boxes(asked)[0].starts_with("box Kolvaro: Die 1 übernommenen")) << asked;
    ASSERT_EQ(Copies().size(), 1U);
    // The applied record is the first one shown, ahead of any of the twelve: the copy made for a
    // file that no longer fits holds the journal's own records.
    EXPECT_NE(Shown(Run({"--open", Copies().front().string(), "--dump"}))[0].find(" |Nachtrag "), std::string::npos);
}

const OtherWriterRow kOtherWriterAnswers[] = {
    {"KeptMeansNothingSaved", "no", 1},
    {"ReplacedIsASave", "yes", 0},
};

INSTANTIATE_TEST_SUITE_P(Journal, OtherWritersVersion, testing::ValuesIn(kOtherWriterAnswers),
                         [](const testing::TestParamInfo<OtherWriterRow>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(JournalKillTest, FileSavedSinceIsNeverReplayedOnto) {
    // The journal left here rests on the file with 12 records. The save below puts 5 others in its
    // place, made in this process, so that no second journal comes into play.
    Run({"--open", FFile, "--apply", "Verwaist"});
    reg::Register other(FLocale);
    other.Open(robustness::SampleImage(5, "anders"));
    other.SaveToFile(FFile);

    const std::string asked = Run({"--answer", "yes", "--open", FFile, "--dump"});
    ASSERT_EQ(Copies().size(), 1U);
    const std::string copy = Copies().front().string();
    const std::vector<std::string> boxes = Boxes(asked);
    ASSERT_EQ(boxes.size(), 1U) << asked;
    EXPECT_TRUE(
        std::regex_match(boxes[0], std::regex("box Kolvaro: Die 1 übernommenen, nicht gespeicherten Änderungen vom " +
                                              kWhen + R"( passen nicht mehr zu liste\.xml\.\\rIhre Datensätze )" +
                                              "sind als Notkopie " + Literal(copy) + R"( gesichert\.)")))
        << boxes[0];
    // The changes are now in the copy, so the next program has nothing left to offer.
    EXPECT_EQ(Journals().size(), 0U);
    EXPECT_EQ(Shown(asked), ShownAfterOpening(FFile)) << "the file as saved, nothing replayed onto it";
    // Number 13 follows the 12 records that the killed program had opened, and the counter stands
    // at the next number, 14. Neither comes from the file with 5 records.
    EXPECT_EQ(ShownAfterOpening(copy), (std::vector<std::string>{"record |13 | |- |Verwaist |- |-", "counter 14"}))
        << "the copy holds the records of the journal, and its counter";
}

}  // namespace

namespace {

TEST_F(JournalKillTest, EmergencyCopyOfASignalIsNamedInTheQuestion) {
    // Unlike SIGKILL, SIGTERM can be handled: the program writes its copy first and must still die
    // of the signal, as End checks.
    Run({"--open", FFile, "--apply", "Nachtrag"}, SIGTERM);
    ASSERT_EQ(Copies().size(), 1U);
    const std::string copy = Copies().front().string();
    EXPECT_EQ(Journals().size(), 1U) << "the signal leaves the journal";

    const std::string asked = Run({"--answer", "yes", "--open", FFile, "--dump"});
    const std::vector<std::string> boxes = Boxes(asked);
    ASSERT_EQ(boxes.size(), 1U) << asked;
    EXPECT_TRUE(std::regex_match(boxes[0], std::regex(QuestionPattern("liste.xml", 1, Literal(copy))))) << boxes[0];
    // The paths are compared, not just counted, so a copy that replaced the first under another
    // name would fail too.
    EXPECT_EQ(Copies(), std::vector<fs::path>{copy}) << "no second copy, and the signal's copy stays";
    EXPECT_EQ(Shown(asked), ShownAfterOpening(copy));
}

// The question's copy goes where a signal's would when the state folder takes none: beside the
// register file, its name saying what it is.
TEST_F(JournalKillTest, CopyGoesBesideTheFileWhenTheStateFolderTakesNone) {
    const std::vector<std::string> killed = Shown(Run({"--open", FFile, "--apply", "Nachtrag", "--dump"}));
    // A plain file now has the name of the folder for copies, so nothing can be created in it.
    // This has to follow the first run, which made the folder above it along with the journal.
    robustness::WriteFile(FStateHome + "/kolvaro/unsaved", "kein Ordner");

    const std::string asked = Run({"--answer", "no", "--open", FFile});
    const std::vector<fs::path> beside = FilesIn(FFolder.Path(), ".xml");
    std::vector<fs::path> copies;
    // The register file has the same extension and lies in the same folder, so the copies are told
    // apart by how their names begin.
    std::copy_if(beside.begin(), beside.end(), std::back_inserter(copies),
                 [](const fs::path& file) { return file.filename().string().starts_with("liste-ungesichert-"); });
    ASSERT_EQ(copies.size(), 1U) << asked;
    const std::vector<std::string> boxes = Boxes(asked);
    ASSERT_EQ(boxes.size(), 1U) << asked;
    EXPECT_TRUE(std::regex_match(boxes[0], std::regex(QuestionPattern("liste.xml", 1, Literal(copies[0].string())))))
        << boxes[0];
    EXPECT_EQ(Journals().size(), 0U);
    EXPECT_EQ(ShownAfterOpening(copies[0].string()), killed);
}

TEST_F(JournalKillTest, RegisterWithoutFileIsOfferedBackAtStartUp) {
    const std::vector<std::string> killed = Shown(Run({"--start", "--apply", "Ohne Datei", "--dump"}));

    const std::string asked = Run({"--answer", "yes", "--start", "--dump"});
    const std::vector<std::string> boxes = Boxes(asked);
    ASSERT_EQ(boxes.size(), 1U) << asked;
    // A register that was never saved has no file name; the question calls it "unbenannt" instead.
    EXPECT_TRUE(std::regex_match(boxes[0], std::regex(QuestionPattern("unbenannt", 1, ".+")))) << boxes[0];
    EXPECT_EQ(Shown(asked), killed);
    EXPECT_EQ(Boxes(Run({"--open", FFile})), std::vector<std::string>{}) << "a file is never offered the journal";
}

TEST_F(JournalKillTest, UnwritableStateFolderWarnsOnceAndTheCommandsRun) {
    robustness::WriteFile(FFolder.File("datei"), "kein Ordner");
    // A folder cannot be made below a plain file, whoever runs the test, whereas missing
    // permissions would not stop root. Start reads FStateHome at each run, so the change must come
    // before the first one.
    FStateHome = FFolder.File("datei/state");

    const std::string shown =
        Run({"--open", FFile, "--apply", "Eins", "--first", "--delete", "--apply", "Zwei", "--dump"});
    const std::vector<std::string> boxes = Boxes(shown);
    // Three commands change the register here, yet one box is expected: the warning is not
    // repeated with each change.
    ASSERT_EQ(boxes.size(), 1U) << shown;
    EXPECT_EQ(boxes[0], "box Kolvaro: Nicht gespeicherte Änderungen sind nicht gegen einen Absturz geschützt: mkdir " +
                            FFolder.File("datei") + "/state: Not a directory.");
    const std::vector<std::string> records = Shown(shown);
    ASSERT_EQ(records.size(), 14U) << "12 records, one deleted, two applied, and the counter";
    // The 11 records that remain of the sample take places 0 to 10, the two applied ones 11 and
    // 12, and the counter 13.
    EXPECT_NE(records[11].find(" |Eins "), std::string::npos);
    EXPECT_NE(records[12].find(" |Zwei "), std::string::npos);
}

TEST_F(JournalKillTest, CleanCloseLeavesNoJournal) {
    // The 0 makes End wait for the program's own end with exit status 0. "no" answers the question
    // about saving, so the record is thrown away deliberately and must not be offered again.
    const std::string closed = Run({"--answer", "no", "--open", FFile, "--apply", "Verworfen", "--quit"}, 0);
    EXPECT_EQ(Boxes(closed), std::vector<std::string>{"box Kolvaro: Die Daten speichern?"});
    EXPECT_EQ(Journals().size(), 0U);
    EXPECT_EQ(Boxes(Run({"--open", FFile})), std::vector<std::string>{});
}

TEST_F(JournalKillTest, SecondProgramOnTheSameFileKeepsAJournalOfItsOwn) {
    // Both programs run at once: the second opens the file while the first still holds its
    // journal. Its "yes" would take that journal over if it were offered.
    const Child first = Start({"--open", FFile, "--apply", "Erstes Programm"});
    const Child second = Start({"--answer", "yes", "--open", FFile, "--apply", "Zweites Programm"});
    EXPECT_EQ(Boxes(second.output), std::vector<std::string>{}) << "a running program's journal is not offered";
    EXPECT_EQ(Journals().size(), 2U);
    End(first, SIGKILL);
    End(second, SIGKILL);

    // Each journal starts from the file alone; after one is taken back the other is kept aside.
    const std::vector<std::string> boxes = Boxes(Run({"--answer", "yes", "--open", FFile}));
    ASSERT_EQ(boxes.size(), 2U);
    // The first journal still fits the file and gets the question; once it is replayed, the
    // register is no longer what the second journal began from, so that one gets the notice.
    EXPECT_TRUE(boxes[0].starts_with("box Confirm: Für liste.xml gibt es 1 ")) << boxes[0];
    EXPECT_TRUE(boxes[1].starts_with("box Kolvaro: Die 1 übernommenen")) << boxes[1];
    EXPECT_EQ(Copies().size(), 2U) << "the copy the question names, and the second program's records";
}

}  // namespace

namespace {

struct SpellingRow {
    const char* name;
    const char* killedOpened;  // the path the killed program opened, in the scratch folder
    const char* nextOpens;     // the path the next program opens
    // True where both paths lead the system to the same file.
    bool offered;
};

void PrintTo(const SpellingRow& row, std::ostream* os) {
    *os << row.name;
}

// The journal belongs to the file the system opens for a path, whichever path named it: a link
// (to the file or to a folder above it) or a second name of it. "l" is a link to "sub/inner", so
// "l/../liste.xml" is "sub/liste.xml", a register of its own, while cleaning the path by its text
// would give "liste.xml".
class EverySpellingOfTheFile : public JournalKillTest, public testing::WithParamInterface<SpellingRow> {
protected:
    EverySpellingOfTheFile() {
        fs::create_directories(FFolder.File("sub/inner"));
        reg::Register other(FLocale);
        other.Open(robustness::SampleImage(3, "unten"));
        other.SaveToFile(FFolder.File("sub/liste.xml"));
        // A relative link target counts from the folder that holds the link, so both links stay
        // inside the scratch folder.
        fs::create_directory_symlink("sub/inner", FFolder.File("l"));
        fs::create_symlink("liste.xml", FFolder.File("link.xml"));
        // A hard link needs its file to exist; the base class constructor, which runs first, has
        // written it.
        fs::create_hard_link(FFile, FFolder.File("zweiter-name.xml"));
    }
};

TEST_P(EverySpellingOfTheFile, JournalIsOfferedForTheFileItWasKeptFor) {
    const std::vector<std::string> killed =
        Shown(Run({"--open", FFolder.File(GetParam().killedOpened), "--apply", "Nachtrag", "--dump"}));
    ASSERT_EQ(Journals().size(), 1U);

    const std::string asked = Run({"--answer", "yes", "--open", FFolder.File(GetParam().nextOpens), "--dump"});
    const std::vector<std::string> boxes = Boxes(asked);
    if (!GetParam().offered) {
        EXPECT_EQ(boxes, std::vector<std::string>{}) << "another file's changes offered";
        // Being passed over must not remove the journal, or the changes would be lost to the file
        // they belong to.
        EXPECT_EQ(Journals().size(), 1U) << "the journal waits for its own file";
        return;
    }
    ASSERT_EQ(boxes.size(), 1U) << asked;
    // The question uses the last part of the path opened now, not of the one the killed program
    // used: for "liste.xml" followed by "link.xml" it says "link.xml".
    EXPECT_TRUE(boxes[0].starts_with("box Confirm: Für " + fs::path(GetParam().nextOpens).filename().string() +
                                     " gibt es 1 übernommene"))
        << boxes[0];
    EXPECT_EQ(Shown(asked), killed);
}

// The last two rows try the same pair of paths in both directions, so that neither the keeping of
// a journal nor the search for it may shorten ".." by its text.
const SpellingRow kSpellings[] = {
    {"LinkToTheFileThenTheFile", "link.xml", "liste.xml", true},
    {"FileThenALinkToIt", "liste.xml", "link.xml", true},
    {"SecondNameThenTheFirst", "zweiter-name.xml", "liste.xml", true},
    {"ParentOfALinkedFolderThenTheFileThere", "l/../liste.xml", "sub/liste.xml", true},
    {"ParentOfALinkedFolderIsNotTheNameByText", "l/../liste.xml", "liste.xml", false},
    {"NameByTextIsNotTheParentOfALinkedFolder", "liste.xml", "l/../liste.xml", false},
};

INSTANTIATE_TEST_SUITE_P(Journal, EverySpellingOfTheFile, testing::ValuesIn(kSpellings),
                         [](const testing::TestParamInfo<SpellingRow>& info) { return std::string(info.param.name); });

}  // namespace
