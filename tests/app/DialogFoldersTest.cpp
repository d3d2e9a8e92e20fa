/*
 * Checks which folder the open, save and export dialogs of a freshly built window propose. The
 * fixture points XDG_CONFIG_HOME at a temporary folder, NameDocumentsFolder writes a
 * user-dirs.dirs into it, and Window then builds the form. That order matters, since a window made
 * earlier would have been set up without the test's file. The dialogs are scripted: Expect names
 * the dialog that should appear and the path it answers with, where nullopt stands for a cancel.
 */
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "tests/app/MainWindowFixture.h"

namespace app_tests {
namespace {

using testing_support::OpenDialogXml;
using testing_support::SaveDialogHtml;
using testing_support::SaveDialogXml;

// Where the dialogs of a window made now start, with the desktop's folder names read from a
// user-dirs.dirs of the test's own; the environment is put back afterwards.
class DialogFoldersTest : public testing::Test {
protected:
    DialogFoldersTest() {
        // The value is copied into a string because setenv may invalidate the pointer that getenv
        // returned. If the variable was not set, the optional stays empty, and the destructor then
        // removes the variable instead of setting it to an empty text.
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
            FPreviousConfigHome = previous;
        }
        setenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit().constData(), 1);
    }
    ~DialogFoldersTest() override {
        if (FPreviousConfigHome) {
            setenv("XDG_CONFIG_HOME", FPreviousConfigHome->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }

    // The desktop's documents folder, as a German desktop names it.
    std::string NameDocumentsFolder(bool exists) {
        const std::string documents = FFiles.path().toStdString() + "/Dokumente";
        // With false the entry is still written, but it names a folder that is not on disk.
        if (exists) {
            std::filesystem::create_directory(documents);
        }
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before a window is built.
        std::ofstream(FConfig.path().toStdString() + "/user-dirs.dirs")
            << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"" << documents << "\"\n";
        return documents;
    }

    TformMain& Window() {
        FForm = std::make_unique<TformMain>(FDialogs, FLocale);
        return *FForm;
    }

    QTemporaryDir FConfig;
    QTemporaryDir FFiles;
    std::optional<std::string> FPreviousConfigHome;
    platform::LocaleServices FLocale{"de_DE"};
    testing_support::ScriptedDialogs FDialogs;
    // Declared after FDialogs and FLocale, so the window is destroyed before the two objects it
    // was built with.
    std::unique_ptr<TformMain> FForm;
};

TEST_F(DialogFoldersTest, OpenAndSaveStartInTheDocumentsFolder) {
    const std::string documents = NameDocumentsFolder(true);
    const TformMain& form = Window();
    EXPECT_EQ(form.OpenDialog().InitialFolder(), documents);
    EXPECT_EQ(form.SaveDialog().InitialFolder(), documents);
    EXPECT_EQ(form.ExportDialog().InitialFolder(), documents) << "as long as there is no register file";
}

TEST_F(DialogFoldersTest, MissingDocumentsFolderMeansTheHomeFolder) {
    NameDocumentsFolder(false);
    const TformMain& form = Window();
    EXPECT_EQ(form.OpenDialog().InitialFolder(), QDir::homePath().toStdString());
    EXPECT_EQ(form.SaveDialog().InitialFolder(), QDir::homePath().toStdString());
}

TEST_F(DialogFoldersTest, ExportStartsBesideTheCurrentRegisterFile) {
    NameDocumentsFolder(true);
    TformMain& form = Window();
    const std::string folder = FFiles.path().toStdString() + "/verein";
    std::filesystem::create_directory(folder);
    const std::string registerFile = folder + "/liste.xml";
    form.DataSet().Open({});
    FDialogs.Expect(SaveDialogXml(), registerFile);
    form.mnuSpeichernunterClick();

    auto exportDialog = SaveDialogHtml();
    // The save above made verein/liste.xml the current register file, so the export is expected to
    // start in verein and no longer in Dokumente.
    exportDialog.initialFolder = folder;
    const std::string web = FFiles.path().toStdString() + "/beschluesse.htm";
    FDialogs.Expect(exportDialog, web);
    form.mnuExportierenClick();

    // Exported elsewhere: the next export of the same register goes there again.
    exportDialog.initialFolder = FFiles.path().toStdString();
    exportDialog.fileName = web;
    // Cancelling is enough here, as the check lies in the folder and name the dialog is offered.
    FDialogs.Expect(exportDialog, std::nullopt);
    form.mnuExportierenClick();
    FDialogs.VerifyAllUsed();
}

}  // namespace
}  // namespace app_tests
