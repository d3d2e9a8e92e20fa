/*
 * Checks how dialog requests turn into Qt message boxes and file dialogs. One group of tests
 * inspects the widgets that the factory functions build without showing them; the later group
 * shows them modally through the service and answers as a user would. Rows in tables drive the
 * parameterised tests. In the modal tests the answer has to be queued before the call that shows
 * the dialog, because that call returns only after the dialog is closed. Qt's German texts apply
 * only while a QtTranslations object lives, so its scope decides which language a test sees.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include "platform/qt/QtDialogService.h"
#include "platform/qt/QtTranslations.h"
#include "tests/support/QtPrinters.h"

namespace {

using platform::MessageBoxRequest;

// The button texts stand in the expected order: the first must be the default button and the last
// the escape button. A box with a single "OK" uses that one entry for both.
struct BoxRow {
    const char* name;
    MessageBoxRequest request;
    const char* caption;
    QMessageBox::Icon icon;
    QStringList buttons;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// row type. Failures then print the row's name instead of its raw bytes.
void PrintTo(const BoxRow& row, std::ostream* os) {
    *os << row.name;
}

// Runs one of the program's helpers against a service that only records, so a row tests the
// caption, icon and buttons that the helper chooses together with the box built from them.
MessageBoxRequest Request(void (*show)(platform::DialogService&, std::string_view), std::string text) {
    // The request as the program's helper builds it, caught before anything is shown.
    struct Catcher : platform::DialogService {
        MessageBoxRequest caught;
        platform::MessageAnswer ShowMessageBox(const MessageBoxRequest& request) override {
            caught = request;
            // The functions passed in return void, so this answer reaches nobody; it is there
            // because the override must return something.
            return platform::MessageAnswer::No;
        }
        std::optional<std::string> ShowFileDialog(const platform::FileDialogRequest&) override { return {}; }
    } catcher;
    show(catcher, text);
    return catcher.caught;
}

// Fits AskConfirmation to the pointer type that Request takes. Any result is dropped, as only the
// request matters here.
void Confirm(platform::DialogService& d, std::string_view t) {
    platform::AskConfirmation(d, t);
}
void Ask(platform::DialogService& d, std::string_view t) {
    platform::AskQuestion(d, t);
}

const QLocale kGerman(QLocale::German, QLocale::Germany);

class MessageBoxTest : public testing::TestWithParam<BoxRow> {
protected:
    // Static, because it depends on the row alone. Both tests below share it, so the look is held
    // to the same expectations with and without translations.
    static void ExpectLooksAsDesigned(const BoxRow& row);
};

TEST_P(MessageBoxTest, RealBoxHasItsIconCaptionButtonsDefaultAndEscape) {
    ExpectLooksAsDesigned(GetParam());
}

// Qt's German texts would turn "&Yes" into "&Ja"; the design's boxes keep their own.
TEST_P(MessageBoxTest, RealBoxKeepsItsTextsWithQtsGermanTextsLoaded) {
    // Has to live until the box has been built and checked, since the German texts go away with
    // the object.
    const platform::QtTranslations translations(kGerman);
    ASSERT_TRUE(translations.Loaded()) << "qtbase_de.qm is missing";
    // A plain box with a standard button serves as the control: if it did not read "&Ja", the
    // check after it would pass without showing anything about translations.
    QMessageBox standard;
    standard.setStandardButtons(QMessageBox::Yes);
    ASSERT_EQ(standard.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja")) << "the translation is in force";
    ExpectLooksAsDesigned(GetParam());
}

void MessageBoxTest::ExpectLooksAsDesigned(const BoxRow& row) {
    const auto box = platform::CreateMessageBox(row.request);
    EXPECT_EQ(box->icon(), row.icon);
    EXPECT_EQ(box->windowTitle(), QString::fromLatin1(row.caption));
    QStringList buttons;
    for (QAbstractButton* button : box->buttons()) {
        buttons << button->text();
    }
    // The comparison covers the order and number of the buttons as well as their texts.
    EXPECT_EQ(buttons, row.buttons);
    // These two stop the function on failure because the lines after them dereference both
    // pointers.
    ASSERT_NE(box->defaultButton(), nullptr);
    ASSERT_NE(box->escapeButton(), nullptr);
    EXPECT_EQ(box->defaultButton()->text(), row.buttons.front()) << "Enter answers Yes (or OK)";
    EXPECT_EQ(box->escapeButton()->text(), row.buttons.back()) << "Escape answers No (or OK)";
}

// The helpers run while this table is initialised, outside any test body. "Confirmation" and
// "Question" have the same two buttons and differ in caption and icon, which is why both are
// listed.
const BoxRow kBoxes[] = {
    {"PlainMessage",
     Request(platform::ShowPlainMessage, "Du musst einen Titel eingeben"),
     "Kolvaro",
     QMessageBox::NoIcon,
     {QStringLiteral("OK")}},
    {"Confirmation",
     Request(Confirm, "Den Eintrag wirklich löschen?"),
     "Confirm",
     QMessageBox::Question,
     {QStringLiteral("&Yes"), QStringLiteral("&No")}},
    {"Question",
     Request(Ask, "Die Daten speichern?"),
     "Kolvaro",
     QMessageBox::NoIcon,
     {QStringLiteral("&Yes"), QStringLiteral("&No")}},
    {"ErrorBox",
     Request(platform::ShowErrorBox, "Cannot open file x"),
     "Kolvaro",
     QMessageBox::Critical,
     {QStringLiteral("OK")}},
};

// GoogleTest accepts only letters, digits and underscores in a generated test name and wants it
// unique within the suite, so the row names have to keep to that.
INSTANTIATE_TEST_SUITE_P(QtDialogService, MessageBoxTest, testing::ValuesIn(kBoxes),
                         [](const testing::TestParamInfo<BoxRow>& info) { return std::string(info.param.name); });

// A carriage return on its own becomes one line feed, and the pair "\r\n" also becomes one, not
// two.
TEST(QtDialogServiceTest, LoneCarriageReturnIsShownAsALineBreak) {
    MessageBoxRequest request;
    request.text = "Speichern nicht möglich.\rEvtl. \"Speichern unter\" wählen";
    const auto box = platform::CreateMessageBox(request);
    EXPECT_EQ(box->text(), QStringLiteral("Speichern nicht möglich.\nEvtl. \"Speichern unter\" wählen"));
    // As plain text, a message that happens to contain angle brackets is shown literally instead
    // of being taken for markup.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(platform::DisplayText("a\r\nb"), QStringLiteral("a\nb"));
}

// The filter string alternates description and pattern, split by "|". Each pair becomes
// "description (pattern)" and the pairs are joined by ";;", so four parts give two Qt filters.
TEST(QtDialogServiceTest, FilterEntriesBecomeQtNameFilters) {
    EXPECT_EQ(platform::NameFiltersFromFilter("XML|*.xml"), QStringLiteral("XML (*.xml)"));
    EXPECT_EQ(platform::NameFiltersFromFilter("HTML|*.htm|Alle|*.*"), QStringLiteral("HTML (*.htm);;Alle (*.*)"));
}

// The request names a file in /tmp/alt but starts in /tmp. Only the last part of the name is kept
// and placed in the initial folder, hence /tmp/verzeichnis.xml.
TEST(QtDialogServiceTest, OpenDialogAcceptsATypedNameOfAMissingFile) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.filter = "XML|*.xml";
    request.initialFolder = "/tmp";
    request.fileName = "/tmp/alt/verzeichnis.xml";
    const auto dialog = platform::CreateFileDialog(request);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // AnyFile lets the user enter a name that does not exist yet; ExistingFile would refuse it and
    // keep the dialog open.
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("XML (*.xml)")});
    EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontUseNativeDialog)) << "the desktop's own dialog where it has one";
    EXPECT_NE(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), nullptr)
        << "Qt's own dialog here, known by its name box";
    EXPECT_EQ(dialog->directory().absolutePath(), QStringLiteral("/tmp"));
    ASSERT_EQ(dialog->selectedFiles().size(), 1);
    EXPECT_EQ(dialog->selectedFiles().front(), QStringLiteral("/tmp/verzeichnis.xml")) << "the last name is shown";
}

// The inner scope ends the life of the translations. The same request then builds a second dialog,
// which must be back to "Cancel", so nothing of the German texts outlasts the object.
TEST(QtDialogServiceTest, FileDialogsSpeakQtsGermanWhileItsTextsAreLoaded) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    {
        const platform::QtTranslations translations(kGerman);
        ASSERT_TRUE(translations.Loaded()) << "qtbase_de.qm is missing";
        const auto dialog = platform::CreateFileDialog(request);
        EXPECT_EQ(dialog->labelText(QFileDialog::LookIn), QStringLiteral("Suchen in:"));
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("S&peichern"));
        EXPECT_EQ(dialog->labelText(QFileDialog::Reject), QStringLiteral("Abbrechen"));
    }
    const auto dialog = platform::CreateFileDialog(request);
    EXPECT_EQ(dialog->labelText(QFileDialog::Reject), QStringLiteral("Cancel")) << "gone with the object";
}

// Constructing the object for a language without a translation is allowed; Loaded() reports that
// there was none.
TEST(QtDialogServiceTest, NoQtTextsForALanguageWithoutTranslation) {
    const platform::QtTranslations translations{QLocale(QLocale::C)};
    EXPECT_FALSE(translations.Loaded());
}

// The extension is written with its dot, as the request takes it, and the suffix without, as Qt
// reports it: ".xml" gives "xml".
struct SaveRow {
    const char* name;
    const char* filter;
    const char* extension;
    bool overwritePrompt;
    const char* suffix;
};

void PrintTo(const SaveRow& row, std::ostream* os) {
    *os << row.name;
}

class SaveDialogTest : public testing::TestWithParam<SaveRow> {};

TEST_P(SaveDialogTest, HasItsFilterSuffixAndOverwriteQuestion) {
    const SaveRow& row = GetParam();
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = row.filter;
    request.defaultExtension = row.extension;
    request.overwritePrompt = row.overwritePrompt;
    const auto dialog = platform::CreateFileDialog(request);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QString::fromLatin1(row.suffix));
    // Qt's option has the opposite sense to the request's flag, so it must be set exactly when no
    // prompt is wanted.
    EXPECT_EQ(dialog->testOption(QFileDialog::DontConfirmOverwrite), !row.overwritePrompt);
}

const SaveRow kSaves[] = {
    {"RegisterFileReplacedWithoutAsking", "XML|*.xml", ".xml", false, "xml"},
    {"ExportAsksBeforeReplacing", "HTML|*.htm", ".htm", true, "htm"},
};

INSTANTIATE_TEST_SUITE_P(QtDialogService, SaveDialogTest, testing::ValuesIn(kSaves),
                         [](const testing::TestParamInfo<SaveRow>& info) { return std::string(info.param.name); });

// The flags say which dialog was used and whether the request wants a prompt; the last field is
// the expected answer for the chosen name.
struct ReplaceRow {
    const char* name;
    bool desktopsDialog;
    bool overwritePrompt;
    const char* chosen;  // in a folder that holds each name below but "neu.htm"
    bool asked;
};

void PrintTo(const ReplaceRow& row, std::ostream* os) {
    *os << row.name;
}

class ReplaceQuestionTest : public testing::TestWithParam<ReplaceRow> {};

// The desktop's dialog never saw the name that Qt completed with the suffix.
TEST_P(ReplaceQuestionTest, AskedOnlyWhereTheDesktopsDialogMayNotHaveAsked) {
    const ReplaceRow& row = GetParam();
    const QTemporaryDir folder;
    for (const char* name : {"beschluesse.htm", "beschluesse.xml", "Protokoll.2025.htm"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        // Opening for writing creates an empty file, and its existence is what the rows depend on.
        // The QFile closes it at the end of each pass.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.defaultExtension = ".htm";
    request.overwritePrompt = row.overwritePrompt;
    EXPECT_EQ(
        platform::NeedsReplaceQuestion(request, row.desktopsDialog, folder.filePath(QString::fromLatin1(row.chosen))),
        row.asked);
}

// The question is due when four things hold together: the desktop's dialog was used, a prompt is
// wanted, the file exists, and the name could have come from adding the suffix. "beschluesse.htm"
// may have been typed as "beschluesse". "Protokoll.2025.htm" without its ending still has a dot,
// so Qt would have added nothing to it, and "beschluesse.xml" does not end in ".htm".
const ReplaceRow kReplaces[] = {
    {"SuffixMayHaveBeenAddedToAnExistingFile", true, true, "beschluesse.htm", true},
    {"QtsOwnDialogHasAskedAlready", false, true, "beschluesse.htm", false},
    {"NewFileReplacesNothing", true, true, "neu.htm", false},
    {"NameWithADotGotNoSuffix", true, true, "Protokoll.2025.htm", false},
    {"OtherSuffixWasNotAdded", true, true, "beschluesse.xml", false},
    {"ReplacedWithoutAskingAnyway", true, false, "beschluesse.htm", false},
};

INSTANTIATE_TEST_SUITE_P(QtDialogService, ReplaceQuestionTest, testing::ValuesIn(kReplaces),
                         [](const testing::TestParamInfo<ReplaceRow>& info) { return std::string(info.param.name); });

// The service as the program calls it: each box or dialog is shown modal and answered as a user
// would, and the answer is what the service returns.
template <class Answer>
void AnswerTheModalWidget(Answer answer) {
    // A zero timer fires once events are processed, which here happens in the loop of the modal
    // dialog. The caller must therefore queue the answer first and show the dialog next. The
    // answer is copied into the timer's function, but what it captures by reference must outlive
    // the show call.
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr) << "nothing shown";
        answer(modal);
    });
}

// The text has to match in full, including the "&" that marks the shortcut key.
void ClickButton(QWidget* modal, const QString& text) {
    for (QPushButton* button : modal->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            // The click can close the box, so the loop ends here and does not touch the remaining
            // buttons.
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    // Without this the box would stay open and the test would hang in the show call instead of
    // failing.
    QTest::keyClick(modal, Qt::Key_Escape);
}

// Unlike BoxRow, this describes what the user does and which answer the service must return.
struct ShownBoxRow {
    const char* name;
    platform::MessageButtons buttons;
    const char* clicked;  // nullptr: Escape
    platform::MessageAnswer answer;
};

void PrintTo(const ShownBoxRow& row, std::ostream* os) {
    *os << row.name;
}

class ShownMessageBoxTest : public testing::TestWithParam<ShownBoxRow> {};

TEST_P(ShownMessageBoxTest, GivesTheAnswerOfTheButton) {
    const ShownBoxRow& row = GetParam();
    MessageBoxRequest request;
    request.text = "Den Eintrag wirklich löschen?";
    request.buttons = row.buttons;
    AnswerTheModalWidget([&row](QWidget* modal) {
        if (row.clicked == nullptr) {
            QTest::keyClick(modal, Qt::Key_Escape);
        } else {
            ClickButton(modal, QString::fromUtf8(row.clicked));
        }
    });
    platform::QtDialogService dialogs;
    EXPECT_EQ(dialogs.ShowMessageBox(request), row.answer);
}

// Escape on a box with only "OK" returns Ok, because its single button is also the escape button.
const ShownBoxRow kShownBoxes[] = {
    {"YesClicked", platform::MessageButtons::YesNo, "&Yes", platform::MessageAnswer::Yes},
    {"NoClicked", platform::MessageButtons::YesNo, "&No", platform::MessageAnswer::No},
    {"EscapeSaysNo", platform::MessageButtons::YesNo, nullptr, platform::MessageAnswer::No},
    {"OkClicked", platform::MessageButtons::Ok, "OK", platform::MessageAnswer::Ok},
    {"EscapeOnOkSaysOk", platform::MessageButtons::Ok, nullptr, platform::MessageAnswer::Ok},
};

INSTANTIATE_TEST_SUITE_P(QtDialogService, ShownMessageBoxTest, testing::ValuesIn(kShownBoxes),
                         [](const testing::TestParamInfo<ShownBoxRow>& info) { return std::string(info.param.name); });

// The text is the whole message expected in the box, and the last field is the result expected
// from MayReplace.
struct ReplaceBoxRow {
    const char* name;
    bool german;
    const char* clicked;  // nullptr: Escape
    const char* text;
    bool replaces;
};

void PrintTo(const ReplaceBoxRow& row, std::ostream* os) {
    *os << row.name;
}

class ReplaceBoxTest : public testing::TestWithParam<ReplaceBoxRow> {};

// Behind the desktop's own save dialog the question is ours: the file's name alone, "No" unless
// the user says otherwise.
TEST_P(ReplaceBoxTest, NamesTheFileAndReplacesOnlyOnYes) {
    const ReplaceBoxRow& row = GetParam();
    // Optional, so that the rows in English load no translations while the German row keeps them
    // until the test ends, past the building and showing of the box.
    std::optional<platform::QtTranslations> translations;
    if (row.german) {
        translations.emplace(kGerman);
        ASSERT_TRUE(translations->Loaded()) << "qtbase_de.qm is missing";
    }
    QString shown;
    QString defaultButton;
    AnswerTheModalWidget([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        // Text and default button are copied out before the click, since the box may be gone once
        // MayReplace returns.
        shown = box->text();
        defaultButton = box->defaultButton() == nullptr ? QString() : box->defaultButton()->text();
        if (row.clicked == nullptr) {
            QTest::keyClick(modal, Qt::Key_Escape);
        } else {
            ClickButton(modal, QString::fromUtf8(row.clicked));
        }
    });
    // The test creates no file at this path; the folder part must be missing from the text shown.
    EXPECT_EQ(platform::MayReplace(QStringLiteral("/tmp/ordner/beschluesse.htm")), row.replaces);
    EXPECT_EQ(shown, QString::fromUtf8(row.text));
    EXPECT_EQ(defaultButton, QString::fromUtf8(row.german ? "&Nein" : "&No"));
}

const char* const kReplaceText = "beschluesse.htm already exists.\nDo you want to replace it?";

// In the German row the button to click is "&Ja", as its texts come from Qt here, unlike those of
// the boxes in kBoxes.
const ReplaceBoxRow kReplaceBoxes[] = {
    {"YesReplaces", false, "&Yes", kReplaceText, true},
    {"NoKeeps", false, "&No", kReplaceText, false},
    {"EscapeKeeps", false, nullptr, kReplaceText, false},
    {"AskedInQtsGerman", true, "&Ja", "Die Datei beschluesse.htm existiert bereits.\nSoll sie überschrieben werden?",
     true},
};

INSTANTIATE_TEST_SUITE_P(QtDialogService, ReplaceBoxTest, testing::ValuesIn(kReplaceBoxes),
                         [](const testing::TestParamInfo<ReplaceBoxRow>& info) {
                             return std::string(info.param.name);
                         });

// Replaces whatever the name box holds and presses Return there, which accepts the dialog.
void TypeName(QWidget* modal, const QString& name) {
    auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

// One service and one request serve three rounds: save, cancel, open.
TEST(ShownFileDialogTest, GivesTheTypedNameWithTheDefaultSuffixOrNothingWhenCancelled) {
    const QTemporaryDir folder;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = "HTML|*.htm";
    request.defaultExtension = ".htm";
    request.overwritePrompt = true;
    request.initialFolder = folder.path().toStdString();
    platform::QtDialogService dialogs;

    // "liste" comes back as "liste.htm". The dialog gives only a name and writes no file, so there
    // is nothing to replace and no question interrupts.
    AnswerTheModalWidget([](QWidget* modal) { TypeName(modal, QStringLiteral("liste")); });
    EXPECT_EQ(dialogs.ShowFileDialog(request), folder.filePath(QStringLiteral("liste.htm")).toStdString());

    // A cancelled dialog gives an empty optional, which callers can tell apart from any name.
    AnswerTheModalWidget([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.ShowFileDialog(request), std::nullopt);

    request.kind = platform::FileDialogKind::Open;
    // With no default extension the name is returned as typed. It names a missing file and does
    // not match the HTML filter still set from before, and neither stops it.
    request.defaultExtension.clear();
    AnswerTheModalWidget([](QWidget* modal) { TypeName(modal, QStringLiteral("fehlt.xml")); });
    EXPECT_EQ(dialogs.ShowFileDialog(request), folder.filePath(QStringLiteral("fehlt.xml")).toStdString());
}

}  // namespace
