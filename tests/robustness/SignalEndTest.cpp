// The program ended by SIGTERM, SIGHUP or SIGINT keeps the applied records that were not saved
// as a copy in its state folder, and never touches the register file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/Register.h"
#include "tests/robustness/Samples.h"
#include "tests/robustness/ScratchFolder.h"

extern char** environ;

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
    ChildEnd SignalChild(const std::vector<std::string>& arguments, const std::vector<int>& signalNumbers,
                         bool hangupIgnored = false) {
        // The child gets this process's environment with two variables replaced: the state folder
        // lies inside the scratch folder, and Qt needs no display. The inherited entries are
        // dropped first, since with a name listed twice it would be open which one counts. The
        // lengths 15 and 16 include the equals sign, so longer names with the same beginning are
        // kept.
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (std::strncmp(*entry, "XDG_STATE_HOME=", 15) != 0 && std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0) {
                environment.emplace_back(*entry);
            }
        }
        environment.push_back("XDG_STATE_HOME=" + FStateHome);
        environment.emplace_back("QT_QPA_PLATFORM=offscreen");
        // These pointers lead into the strings above, which must not be added to or moved from
        // here on. Both lists are built before the fork, so the child allocates nothing for them,
        // and execve needs the null at the end.
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::vector<std::string> argvStrings = arguments;
        argvStrings.insert(argvStrings.begin(), KOLVARO_SIGNAL_CHILD);
        std::vector<char*> argv;
        for (std::string& argument : argvStrings) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        const std::string errorFile = FFolder.File("stderr.txt");

        int ready[2];
        // The pipe becomes the child's standard output and carries its "ready" line.
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            // As a desktop starts a program, whatever this test runner ignores or blocks.
            for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
                signal(number, SIG_DFL);
            }
            // An ignored signal stays ignored across execve, whereas a handler would be reset, so
            // the program finds SIGHUP ignored from its first instruction.
            if (hangupIgnored) {
                signal(SIGHUP, SIG_IGN);
            }
            // The signal mask also survives execve; a signal blocked in the runner would otherwise
            // stay pending in the child, and the wait for its end would hang.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            dup2(ready[1], STDOUT_FILENO);
            close(ready[0]);
            close(ready[1]);
            // Leaving by _exit skips the exit handlers and buffered output copied from the test
            // runner. Status 126 means standard error could not be redirected, 127 that the
            // program could not be started.
            if (freopen(errorFile.c_str(), "w", stderr) == nullptr) {
                _exit(126);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        // The parent must give up its writing end, or the read below would never see end of file
        // when the child dies early.
        close(ready[1]);
        std::string said;
        char byte = 0;
        // Ends at the complete line or at end of file, so a child that fails to start gives a
        // failed expectation and not an endless wait.
        while (said.find("ready\n") == std::string::npos && read(ready[0], &byte, 1) == 1) {
            said += byte;
        }
        close(ready[0]);
        ChildEnd end;
        EXPECT_EQ(said, "ready\n") << "the child ended before it was ready";
        for (const int signalNumber : signalNumbers) {
            // The pause comes before a number that differs from the first: {SIGHUP, SIGTERM} waits
            // once, 200 ms before SIGTERM, and a single signal goes out at once.
            if (signalNumber != signalNumbers.front()) {
                // Signals that are pending together reach the handler in no set order.
                usleep(200'000);
            }
            // The child has not been waited for yet, so its process number cannot have passed to
            // another process even if it has already ended.
            kill(child, signalNumber);
        }
        // The error file is read only after the child's end, when nothing more from it can be
        // added.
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

}  // namespace
