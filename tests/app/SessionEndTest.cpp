/*
 * Plays a session manager's logout against the main window and checks what becomes of unsaved
 * changes. The fixture gives each test one unsaved entry. A test queues the dialogs it expects
 * with their answers, hands the window and a recording request to AnswerLogout, and then reads the
 * request's flags and the window's Modified value. Dialogs must be queued before the call that
 * opens them.
 */
#include <QTemporaryDir>

#include <filesystem>

#include "app/SessionEnd.h"
#include "tests/app/MainWindowFixture.h"

namespace app_tests {
namespace {

using testing_support::Question;
using testing_support::SaveDialogXml;
using Answer = platform::MessageAnswer;

// A session manager's logout request that records what the program did with it.
struct RecordedLogout : app::LogoutRequest {
    bool interactionAllowed = true;
    // Counts refused requests too, so 0 proves that leave for dialogs was not even sought.
    int interactionAsked = 0;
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
    // Load alone does not count as a change: the entry added through the buttons brings Modified
    // to 1, which the tests rely on.
    LogoutTest() {
        Load({{"01.01.2004", "", "Haushalt", "Geld", ""}});
        Click("btnNew");
        Type("ebxTitel", QStringLiteral("Nachtrag"));
        Click("btnUebernehmen");
        EXPECT_EQ(form.Modified(), 1);
    }

    std::string PathOf(const char* name) { return FFolder.path().toStdString() + "/" + name; }

    QTemporaryDir FFolder;
    RecordedLogout FLogout;
};

TEST_F(LogoutTest, AsksAsClosingDoesAndYesSavesToTheCurrentFile) {
    const std::string path = PathOf("liste.xml");
    dialogs.Expect(SaveDialogXml(), path);
    // Gives the window a current file, so that the later Yes saves there without a second file
    // dialog. The entry added next makes the data modified again.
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

TEST_F(LogoutTest, NoLetsTheSessionEnd) {
    dialogs.Expect(Question("Die Daten speichern?"), Answer::No);
    app::AnswerLogout(form, FLogout);
    dialogs.VerifyAllUsed();
    EXPECT_TRUE(FLogout.released);
    EXPECT_FALSE(FLogout.cancelled);
    // No clears the modified mark although nothing was written.
    EXPECT_EQ(form.Modified(), 0);
}

TEST_F(LogoutTest, CancelledSaveAsStopsTheLogoutAndKeepsTheChanges) {
    // No file was chosen before, so Yes leads on to the save dialog; nullopt is the answer of a
    // user who leaves it without a name.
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
    // Closing with No drops the fixture's changes, so the logout that follows has nothing to ask
    // about.
    dialogs.Expect(Question("Die Daten speichern?"), Answer::No);
    ASSERT_TRUE(form.close());
    FLogout = {};
    app::AnswerLogout(form, FLogout);
    EXPECT_EQ(FLogout.interactionAsked, 0);
    EXPECT_FALSE(FLogout.cancelled);
}

}  // namespace
}  // namespace app_tests
