/*
 * Plays a logout request against the main window and checks which dialogs appear, how the request
 * is answered and whether unsaved changes survive. The logout tests start from one unsaved record,
 * queue the expected dialog answers before calling app::AnswerLogout, and afterwards read the
 * recorded flags and form.Modified(). The last test needs no window: it sets signal actions for
 * the whole process, lets a watch take them over for one scope and looks at what is in force
 * during and after it.
 */
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "app/SessionEnd.h"
#include "app/SignalWatch.h"
#include "tests/app/MainWindowFixture.h"

namespace app_tests {
namespace {

using testing_support::Question;
using testing_support::SaveDialogXml;
using Answer = platform::MessageAnswer;

// A session manager's logout request that records what the program did with it.
struct RecordedLogout : app::LogoutRequest {
    bool interactionAllowed = true;
    // A count, so that zero proves the request was not consulted at all.
    int interactionAsked = 0;
    // Independent of cancelled: a logout that is stopped ends with both flags set.
    bool released = false;
    bool cancelled = false;

    bool AllowsInteraction() override {
        ++interactionAsked;
        return interactionAllowed;
    }
    void Release() override { released = true; }
    void Cancel() override { cancelled = true; }
};

class LogoutTest : public MainWindowTest {
protected:
    // Adds the record through the buttons, since that is what raises the change count to the 1 the
    // tests rely on. The check is an EXPECT because the ASSERT macros return from the function,
    // which a constructor does not allow.
    LogoutTest() {
        Load({{"01.01.2004", "", "Haushalt", "Geld", ""}});
        Click("btnNew");
        Type("ebxTitel", QStringLiteral("Nachtrag"));
        Click("btnUebernehmen");
        EXPECT_EQ(form.Modified(), 1);
    }

    std::string PathOf(const char* name) { return FFolder.path().toStdString() + "/" + name; }

    // Removes the folder and the files saved in it when the test object is destroyed.
    QTemporaryDir FFolder;
    RecordedLogout FLogout;
};

// Saving under a name first gives the window a current file, so Yes later leads to no second file
// dialog. The second record makes the window modified again, and reading the file back proves that
// the logout wrote it.
TEST_F(LogoutTest, AsksAsClosingDoesAndYesSavesToTheCurrentFile) {
    const std::string path = PathOf("liste.xml");
    dialogs.Expect(SaveDialogXml(), path);
    Choose("mnuSpeichernunter");
    Click("btnNew");
    Type("ebxTitel", QStringLiteral("Zweiter Nachtrag"));
    Click("btnUebernehmen");

    dialogs.Expect(Question("Die Daten speichern?"), Answer::Yes);
    app::AnswerLogout(form, FLogout);
    dialogs.VerifyAllUsed();
    EXPECT_TRUE(FLogout.released);
    EXPECT_FALSE(FLogout.cancelled);
    EXPECT_EQ(form.Modified(), 0);
    reg::Register saved(locale);
    saved.LoadFromFile(path);
    EXPECT_EQ(saved.AllRecords().back().Titel, "Zweiter Nachtrag");
    EXPECT_TRUE(form.close()) << "the window that the session then closes asks nothing more";
}

// No sets the change count to 0 although no save dialog is expected.
TEST_F(LogoutTest, NoLetsTheSessionEnd) {
    dialogs.Expect(Question("Die Daten speichern?"), Answer::No);
    app::AnswerLogout(form, FLogout);
    dialogs.VerifyAllUsed();
    EXPECT_TRUE(FLogout.released);
    EXPECT_FALSE(FLogout.cancelled);
    EXPECT_EQ(form.Modified(), 0);
}

// The list has no file yet, so Yes goes on to the save dialog, and std::nullopt stands for
// dismissing it.
TEST_F(LogoutTest, CancelledSaveAsStopsTheLogoutAndKeepsTheChanges) {
    dialogs.Expect(Question("Die Daten speichern?"), Answer::Yes).Expect(SaveDialogXml(), std::nullopt);
    app::AnswerLogout(form, FLogout);
    dialogs.VerifyAllUsed();
    EXPECT_TRUE(FLogout.released);
    EXPECT_TRUE(FLogout.cancelled);
    EXPECT_EQ(form.Modified(), 1);
}

TEST_F(LogoutTest, WithoutLeaveForDialogsNothingIsAskedAndTheChangesStay) {
    FLogout.interactionAllowed = false;
    app::AnswerLogout(form, FLogout);
    EXPECT_TRUE(dialogs.Calls().empty());
    EXPECT_FALSE(FLogout.cancelled);
    EXPECT_EQ(form.Modified(), 1) << "kept for the copy that an ending signal writes";
}

TEST_F(LogoutTest, WithoutChangesTheSessionManagerIsNotKeptWaiting) {
    dialogs.Expect(Question("Die Daten speichern?"), Answer::No);
    ASSERT_TRUE(form.close());
    // Starts the record over, so that the count below belongs to the next call alone.
    FLogout = {};
    app::AnswerLogout(form, FLogout);
    EXPECT_EQ(FLogout.interactionAsked, 0);
    EXPECT_FALSE(FLogout.cancelled);
}

// A handler receives nothing but the signal number, hence a global, and this is the type a handler
// may portably write.
volatile std::sig_atomic_t earlierHandlerRan = 0;

void EarlierHandler(int) {
    earlierHandlerRan = 1;
}

// Passing no new action makes sigaction report the current one without changing it.
void (*HandlerOf(int signalNumber))(int) {
    struct sigaction current {};
    sigaction(signalNumber, nullptr, &current);
    return current.sa_handler;
}

// The watch borrows the signals for its life only: once it ends, a signal reaches the handler it
// had before (one that was ignored stays ignored throughout), and a new watch may begin.
TEST(SignalWatchTest, GivesTheSignalsBackWhenItEnds) {
    struct sigaction earlier {};
    earlier.sa_handler = EarlierHandler;
    sigemptyset(&earlier.sa_mask);
    struct sigaction savedFirst {};
    struct sigaction savedSecond {};
    ASSERT_EQ(sigaction(SIGUSR1, &earlier, &savedFirst), 0);
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGUSR2, &ignored, &savedSecond), 0);
    {
        // The inner scope ends the watch before the checks that follow it.
        const app::SignalWatch watch({SIGUSR1, SIGUSR2});
        EXPECT_NE(HandlerOf(SIGUSR1), &EarlierHandler);
        EXPECT_EQ(HandlerOf(SIGUSR2), SIG_IGN);
        EXPECT_THROW(app::SignalWatch({SIGUSR1}), std::logic_error);
    }
    EXPECT_EQ(HandlerOf(SIGUSR2), SIG_IGN);
    earlierHandlerRan = 0;
    // raise returns only after the handler has run in this thread, so the flag can be read at
    // once.
    raise(SIGUSR1);
    EXPECT_EQ(earlierHandlerRan, 1);
    EXPECT_NO_THROW(app::SignalWatch({SIGUSR1})) << "the next watch begins";
    // Signal actions belong to the process, so later tests would otherwise inherit these two.
    sigaction(SIGUSR1, &savedFirst, nullptr);
    sigaction(SIGUSR2, &savedSecond, nullptr);
}

}  // namespace
}  // namespace app_tests
