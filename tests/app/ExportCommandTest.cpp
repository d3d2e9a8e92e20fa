/*
 * Runs the export command through the window's menu and reads the HTML file it leaves behind. The
 * tests look at two things: what is written (order, filter, encoding, line ends) and what must be
 * unchanged afterwards, such as the current record, the filter, the modified flag and a record
 * still being entered. The path for the file comes from a scripted save dialog, and each test has
 * a temporary folder of its own.
 */
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/app/MainWindowFixture.h"

namespace app_tests {
namespace {

using testing_support::ErrorBox;
using testing_support::SaveDialogHtml;
using Answer = platform::MessageAnswer;

// The dates are out of order on purpose: stored as Haushalt, Feier, Bühne, the records must be
// exported as Feier, Haushalt, Bühne. The line break inside the second record tests how breaks are
// written.
const std::vector<Rec> kRecords = {
    {"02.01.2004", "Finanzen", "Haushalt", "Geld", ""},
    {"01.01.2004", "", "Feier", "Fest", "a\r\nb"},
    {"03.01.2004", "Bau", "Bühne", "Bau", ""},
};

class ExportCommandTest : public MainWindowTest {
protected:
    std::string PathOf(const std::string& name) {
        return (std::filesystem::path(FFolder.path().toStdString()) / name).string();
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    QTemporaryDir FFolder;
};

TEST_F(ExportCommandTest, WritesTheRecordsInViewEarliestFirstAndLeavesEverythingAsItWas) {
    Load(kRecords);
    // Position 2 is neither the first nor the last of the three records, so an export that moves
    // the position and does not restore it shows up in the checks at the end.
    cds1.SetRecNo(2);
    form.ShowRecord();
    form.FillTitleList();
    const std::string path = PathOf("export.htm");
    dialogs.Expect(SaveDialogHtml(), path);
    Choose("mnuExportieren");
    dialogs.VerifyAllUsed();

    const std::string html = Contents(path);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(html.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<!DOCTYPE html PUBLIC ", 0), 0u);
    const auto feier = html.find("        Feier\r\n");
    const auto haushalt = html.find("        Haushalt\r\n");
    // The byte FC is ü in ISO-8859-1. The escape ends before the h, since h is not a hexadecimal
    // digit.
    const auto buehne = html.find("        B\xFChne\r\n");
    // These stop the test when a title is missing, because npos is the largest position and would
    // make the order checks below misleading.
    ASSERT_NE(feier, std::string::npos);
    ASSERT_NE(haushalt, std::string::npos);
    ASSERT_NE(buehne, std::string::npos) << "written in ISO-8859-1";
    EXPECT_LT(feier, haushalt);
    EXPECT_LT(haushalt, buehne);
    // The stored break of two characters comes out as a br tag and a lone line feed, while the
    // lines of the page itself end in CR LF.
    EXPECT_NE(html.find("        a<br />\nb\r\n"), std::string::npos);

    EXPECT_EQ(cds1.RecNo(), 2);
    EXPECT_EQ(Counters(), QStringLiteral("2/3"));
    EXPECT_EQ(form.Modified(), 0);
    EXPECT_TRUE(form.FileName().empty());
}

TEST_F(ExportCommandTest, OnlyTheFilteredRecordsAreWrittenAndTheFilterStays) {
    Load(kRecords);
    Pick("cbxStichwort", QStringLiteral("Fest"));
    const std::string filter = cds1.Filter();
    const std::string path = PathOf("export.htm");
    dialogs.Expect(SaveDialogHtml(), path);
    Choose("mnuExportieren");
    const std::string html = Contents(path);
    EXPECT_NE(html.find("        Feier\r\n"), std::string::npos);
    EXPECT_EQ(html.find("        Haushalt\r\n"), std::string::npos);
    EXPECT_EQ(cds1.Filter(), filter);
    EXPECT_TRUE(cds1.Filtered());
}

TEST_F(ExportCommandTest, CancelledDialogWritesNothingAndKeepsTheCurrentRecord) {
    Load(kRecords);
    cds1.SetRecNo(1);
    form.ShowRecord();
    dialogs.Expect(SaveDialogHtml(), std::nullopt);
    Choose("mnuExportieren");
    dialogs.VerifyAllUsed();
    EXPECT_TRUE(std::filesystem::is_empty(FFolder.path().toStdString()));
    EXPECT_EQ(cds1.RecNo(), 1);
}

TEST_F(ExportCommandTest, DateErrorComesBeforeTheDialogWithThePositionRestored) {
    Load({{"01.01.2004", "", "Mit Datum", "", ""},
          {"", "", "Ohne Datum", "", ""},
          {"02.01.2004", "", "Dritter", "", ""}});
    cds1.SetRecNo(1);
    form.ShowRecord();
    // Just the error box is scripted, no save dialog. The second record has no date, which ends
    // the command before a path is asked for.
    dialogs.Expect(ErrorBox("'' is not a valid date."), Answer::Ok);
    Choose("mnuExportieren");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(cds1.RecNo(), 1) << "the boxes show position 1, so it must be current";
    EXPECT_EQ(Shown("ebxTitel"), Q(cds1.Text(reg::Field::Titel)));
}

TEST_F(ExportCommandTest, PendingNewRecordSurvivesTheExport) {
    Load(kRecords);
    Click("btnNew");
    Type("ebxTitel", QStringLiteral("Getippt"));
    dialogs.Expect(SaveDialogHtml(), PathOf("export.htm"));
    Choose("mnuExportieren");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(cds1.State(), reg::RegisterState::Inserting);
    // A record being entered has no position yet, and the export must leave it that way so that
    // the typed title can still be applied.
    EXPECT_EQ(cds1.RecNo(), -1);
    Click("btnUebernehmen");
    EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"Haushalt", "Feier", "Bühne", "Getippt"}));
}

TEST_F(ExportCommandTest, EmptyViewStillOpensTheDialogAndWritesATableWithoutRows) {
    // Nothing is loaded here, so the view has no records.
    const std::string path = PathOf("leer.htm");
    dialogs.Expect(SaveDialogHtml(), path);
    Choose("mnuExportieren");
    const std::string html = Contents(path);
    EXPECT_EQ(html.find("<tr class="), std::string::npos);
    EXPECT_NE(html.find("  </table>\r\n"), std::string::npos);
}

}  // namespace
}  // namespace app_tests
