// The program ended by SIGTERM, SIGHUP or SIGINT keeps the applied records that were not saved
// as a copy in its state folder, and never touches the register file.

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <map>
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

struct SignalRow {
    const char* name;
    int signalNumber;
    bool withFile;  // the register was opened from a file, else it has none yet
    bool apply;     // a record was applied and not saved
};

// GoogleTest finds this by argument type and prints the name in its messages instead of the raw
// bytes of the row.
void PrintTo(const SignalRow& row, std::ostream* os) {
    *os << row.name;
}

// The status is the raw value from waitpid, to be read with WIFSIGNALED and WTERMSIG, not compared
// as an exit code.
struct ChildEnd {
    int status = 0;
    std::string errors;  // what the child wrote on standard error
};

class SignalEndFixture : public testing::Test {
protected:
    // Starts the child, waits until it watches the signals, sends `signalNumbers` in order and
    // waits for its end. `hangupIgnored` starts it as `nohup` does.
    // `settings` ("NAME=value") replace the environment's; `unprivileged` runs the child as nobody
    // when this test runs as root.
    ChildEnd SignalChild(const std::vector<std::string>& arguments, const std::vector<int>& signalNumbers,
                         bool hangupIgnored = false, std::vector<std::string> settings = {},
                         bool unprivileged = false) {
        settings.push_back("XDG_STATE_HOME=" + FStateHome);
        settings.emplace_back("QT_QPA_PLATFORM=offscreen");
        const robustness::ExecLine line(KOLVARO_SIGNAL_CHILD, arguments, settings);
        const std::string errorFile = FFolder.File("stderr.txt");

        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            // As a desktop starts a program, whatever this test runner ignores or blocks.
            for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
                signal(number, SIG_DFL);
            }
            if (hangupIgnored) {
                signal(SIGHUP, SIG_IGN);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            dup2(ready[1], STDOUT_FILENO);
            close(ready[0]);
            close(ready[1]);
            if (freopen(errorFile.c_str(), "w", stderr) == nullptr) {
                _exit(126);
            }
            if (unprivileged && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(robustness::kNobody) != 0 || setuid(robustness::kNobody) != 0)) {
                _exit(125);
            }
            line.Exec();
        }
        close(ready[1]);
        std::string said;
        char byte = 0;
        while (said.find("ready\n") == std::string::npos && read(ready[0], &byte, 1) == 1) {
            said += byte;
        }
        close(ready[0]);
        ChildEnd end;
        EXPECT_EQ(said, "ready\n") << "the child ended before it was ready";
        for (const int signalNumber : signalNumbers) {
            if (signalNumber != signalNumbers.front()) {
                // Signals that are pending together reach the handler in no set order.
                usleep(200'000);
            }
            kill(child, signalNumber);
        }
        waitpid(child, &end.status, 0);
        end.errors = ReadFile(errorFile);
        return end;
    }

    robustness::ScratchFolder FFolder;
    // Members are initialised in the order they are declared, so the folder must stay before the
    // two paths derived from it.
    std::string FStateHome = FFolder.File("state");
    std::string FUnsaved = FStateHome + "/kolvaro/unsaved";
    platform::LocaleServices FLocale{"de_DE"};
};

// The parameter is added here and not in the fixture, so that the plain TEST_F below can share the
// fixture.
class SignalEndTest : public SignalEndFixture, public testing::WithParamInterface<SignalRow> {};

TEST_P(SignalEndTest, EndsAsSignalledKeepingAppliedRecordsInACopy) {
    const SignalRow& row = GetParam();
    const reg::RegisterImage image = robustness::SampleImage(20, "alt");
    const std::string registerFile = FFolder.File("liste.xml");
    std::vector<std::string> arguments;
    std::string registerBytes;
    if (row.withFile) {
        reg::Register writer(FLocale);
        writer.Open(image);
        writer.SaveToFile(registerFile);
        // Taken before the child starts, as the measure for the later comparison byte by byte.
        registerBytes = ReadFile(registerFile);
        arguments = {"--open", registerFile};
    }
    if (row.apply) {
        arguments.insert(arguments.end(), {"--apply", "Nachtrag nach Schluss"});
    }

    const ChildEnd end = SignalChild(arguments, {row.signalNumber});
    // The child must die of the signal itself; an ordinary exit, even with a code such as 143 for
    // SIGTERM, does not count.
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == row.signalNumber)
        << "status " << end.status << ", standard error:\n"
        << end.errors;
    if (row.withFile) {
        EXPECT_EQ(ReadFile(registerFile), registerBytes) << "the register file is never written";
        EXPECT_FALSE(fs::exists(registerFile + "~"));
    }
    // The test itself never creates the state folder, so its mere existence would show that the
    // child had written something.
    if (!row.apply) {
        EXPECT_FALSE(fs::exists(FStateHome)) << "nothing to keep";
        EXPECT_EQ(end.errors.find(".xml"), std::string::npos) << end.errors;
        return;
    }

    std::vector<fs::path> copies;
    for (const fs::directory_entry& entry : fs::directory_iterator(FUnsaved)) {
        copies.push_back(entry.path());
    }
    ASSERT_EQ(copies.size(), 1U);
    const std::string copy = copies.front().string();
    EXPECT_NE(end.errors.find(copy + "\n"), std::string::npos) << "the path is told:\n" << end.errors;
    // The whole file name must fit: the register file's name without its extension, or "unbenannt"
    // when there is none, then eight digits, a dash and six digits.
    const std::regex name(std::string(row.withFile ? "liste" : "unbenannt") + "-\\d{8}-\\d{6}\\.xml");
    EXPECT_TRUE(std::regex_match(copies.front().filename().string(), name)) << copy;

    reg::Register reloaded(FLocale);
    reloaded.LoadFromFile(copy);
    std::vector<reg::Record> records = reloaded.AllRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().Titel, "Nachtrag nach Schluss");
    // With the new record taken off the end, the rest must equal what the file held, or be nothing
    // when the child started without one.
    records.pop_back();
    EXPECT_EQ(records, row.withFile ? image.records : std::vector<reg::Record>{});
}

const SignalRow kSignals[] = {
    {"TermKeepsTheAppliedRecord", SIGTERM, true, true},
    {"HangupKeepsTheAppliedRecord", SIGHUP, true, true},
    {"InterruptKeepsTheAppliedRecord", SIGINT, true, true},
    {"RegisterWithoutFileIsNamedUnbenannt", SIGTERM, false, true},
    {"NothingAppliedJustEnds", SIGTERM, true, false},
};

INSTANTIATE_TEST_SUITE_P(SignalEnd, SignalEndTest, testing::ValuesIn(kSignals),
                         [](const testing::TestParamInfo<SignalRow>& info) { return std::string(info.param.name); });

// Started by `nohup`, the program stays when its terminal goes, and a later SIGTERM still keeps
// the applied record.
TEST_F(SignalEndFixture, HangupIgnoredAtTheStartStaysIgnored) {
    const ChildEnd end = SignalChild({"--apply", "Nachtrag"}, {SIGHUP, SIGTERM}, true);
    // Had the first signal ended the child, the status would name SIGHUP.
    EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGTERM) << "status " << end.status;
    ASSERT_TRUE(fs::is_directory(FUnsaved));
    EXPECT_EQ(std::distance(fs::directory_iterator(FUnsaved), fs::directory_iterator()), 1);
}

// --- a state folder that takes no copy ---

// Which of the places an emergency copy may go to take one; the others refuse it.
struct PlaceRow {
    const char* name;
    bool registerFolder;
    bool home;
    bool temporary;
    const char* copyIn;  // "" when none takes it
};

void PrintTo(const PlaceRow& row, std::ostream* os) {
    *os << row.name;
}

class UnsavedCopyPlaceTest : public SignalEndFixture, public testing::WithParamInterface<PlaceRow> {
protected:
    // A folder that the child, as nobody, may write or not: nobody's, or locked for all.
    std::string Folder(const std::string& name, bool writable) {
        const std::string folder = FFolder.File(name);
        fs::create_directory(folder);
        if (geteuid() == 0) {
            EXPECT_EQ(chown(folder.c_str(), robustness::kNobody, robustness::kNobody), 0);
        }
        chmod(folder.c_str(), writable ? 0755 : 0555);
        return folder;
    }
};

// The state folder here lies in a folder that nobody may write; the copy goes to the first place
// that takes it, under a name that says what it is, and only that path is told. Where none
// takes it, each place's failure is told.
TEST_P(UnsavedCopyPlaceTest, CopyGoesToTheFirstPlaceThatTakesIt) {
    const PlaceRow& row = GetParam();
    const std::string locked = Folder("gesperrt", false);
    FStateHome = locked + "/state";
    const std::string registerFolder = Folder("ablage", true);
    const std::string registerFile = registerFolder + "/liste.xml";
    reg::Register writer(FLocale);
    writer.Open(robustness::SampleImage(20, "alt"));
    writer.SaveToFile(registerFile);
    chmod(registerFile.c_str(), 0644);
    chmod(registerFolder.c_str(), row.registerFolder ? 0755 : 0555);
    const std::map<std::string, std::string> folders = {
        {"ablage", registerFolder}, {"heim", Folder("heim", row.home)}, {"temp", Folder("temp", row.temporary)}};

    const std::string runtime = Folder("laufzeit", true);
    chmod(runtime.c_str(), 0700);
    const ChildEnd end =
        SignalChild({"--open", registerFile, "--apply", "Nachtrag"}, {SIGTERM}, false,
                    {"HOME=" + folders.at("heim"), "TMPDIR=" + folders.at("temp"), "XDG_RUNTIME_DIR=" + runtime}, true);
    std::vector<std::string> failures;
    std::istringstream lines(end.errors);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("kolvaro: ")) {
            failures.push_back(line);
        }
    }
    chmod(registerFolder.c_str(), 0755);
    ASSERT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGTERM) << "status " << end.status << ":\n"
                                                                            << end.errors;

    std::vector<std::string> copies;
    for (const auto& [name, folder] : folders) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path() != registerFile &&
                entry.path().filename().string().find("-ungesichert-") != std::string::npos) {
                copies.push_back(entry.path().string());
                EXPECT_EQ(name, row.copyIn) << entry.path();
            }
        }
    }
    if (std::string(row.copyIn).empty()) {
        EXPECT_TRUE(copies.empty());
        // One line for each of the four places.
        ASSERT_EQ(failures.size(), 4U) << end.errors;
        EXPECT_NE(failures[0].find(locked + "/state"), std::string::npos) << failures[0];
        EXPECT_NE(failures[3].find(folders.at("temp")), std::string::npos) << failures[3];
        return;
    }
    ASSERT_EQ(copies.size(), 1U) << end.errors;
    const std::string& copy = copies.front();
    EXPECT_NE(end.errors.find(copy + "\n"), std::string::npos) << end.errors;
    EXPECT_TRUE(failures.empty()) << end.errors;
    EXPECT_TRUE(
        std::regex_match(fs::path(copy).filename().string(), std::regex(R"(liste-ungesichert-\d{8}-\d{6}\.xml)")))
        << copy;
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    reg::Register reloaded(FLocale);
    reloaded.LoadFromFile(copy);
    EXPECT_EQ(reloaded.AllRecords().back().Titel, "Nachtrag");
}

const PlaceRow kPlaces[] = {
    {"RegisterFolderNext", true, true, true, "ablage"},
    {"HomeAfterTheRegisterFolder", false, true, true, "heim"},
    {"TemporaryFolderLast", false, false, true, "temp"},
    {"NoneTellsEachFailure", false, false, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Places, UnsavedCopyPlaceTest, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<PlaceRow>& info) { return std::string(info.param.name); });

}  // namespace
