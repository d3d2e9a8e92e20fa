/*
 * Runs the main window's export command against scripted dialogs and examines the HTML file it
 * leaves on disk. A test loads records, queues the dialogs it expects together with their answers,
 * chooses the menu entry and then checks the bytes written and the state of the window. The
 * queueing has to come first, because the dialogs are answered while the command runs. A
 * parameterised suite then points the same command at prepared targets, to settle which existing
 * files are refused and which are replaced.
 */
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/app/MainWindowFixture.h"

namespace app_tests {
namespace {

using testing_support::ErrorBox;
using testing_support::OpenDialogXml;
using testing_support::SaveDialogHtml;
using Answer = platform::MessageAnswer;

// The stored order differs from the date order: Haushalt is dated the 2nd, Feier the 1st and Bühne
// the 3rd. The line break in Feier and the umlaut in Bühne exercise the conversion of breaks and
// of the character set.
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
    // Reads in binary mode, so that the tests can tell "\r\n" from "\n". A file that cannot be
    // opened comes back as an empty string, which then fails the searches for expected text.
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
    // Position 2 of 3 is neither end of the register, so an export that left the position at the
    // first or last record would be noticed.
    cds1.SetRecNo(2);
    form.ShowRecord();
    form.FillTitleList();
    const std::string path = PathOf("export.htm");
    dialogs.Expect(SaveDialogHtml(), path);
    Choose("mnuExportieren");
    dialogs.VerifyAllUsed();

    const std::string html = Contents(path);
    // rfind with start position 0 can match only at the very beginning, which makes this a test
    // for a prefix.
    EXPECT_EQ(html.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<!DOCTYPE html PUBLIC ", 0), 0u);
    const auto feier = html.find("        Feier\r\n");
    const auto haushalt = html.find("        Haushalt\r\n");
    // \xFC is the single ISO-8859-1 byte for ü; a UTF-8 file would hold two bytes there, and the
    // search would find nothing.
    const auto buehne = html.find("        B\xFChne\r\n");
    ASSERT_NE(feier, std::string::npos);
    ASSERT_NE(haushalt, std::string::npos);
    ASSERT_NE(buehne, std::string::npos) << "written in ISO-8859-1";
    EXPECT_LT(feier, haushalt);
    EXPECT_LT(haushalt, buehne);
    // The "\r\n" inside the record's text becomes "<br />" and a bare "\n", while the line itself
    // still ends in "\r\n".
    EXPECT_NE(html.find("        a<br />\nb\r\n"), std::string::npos);

    EXPECT_EQ(cds1.RecNo(), 2);
    EXPECT_EQ(Counters(), QStringLiteral("2/3"));
    // An export is not a save: it neither marks the register as modified nor adopts the chosen
    // path as the current file.
    EXPECT_EQ(form.Modified(), 0);
    EXPECT_TRUE(form.FileName().empty());
}

TEST_F(ExportCommandTest, OnlyTheFilteredRecordsAreWrittenAndTheFilterStays) {
    Load(kRecords);
    Pick("cbxStichwort", QStringLiteral("Fest"));
    // Taken from the register after the pick, so the test does not depend on how the window words
    // its filter expression.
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
    // The record without a date is second while position 1 is current. A failure that left the
    // register at the offending record would therefore show up as RecNo 2.
    Load({{"01.01.2004", "", "Mit Datum", "", ""},
          {"", "", "Ohne Datum", "", ""},
          {"02.01.2004", "", "Dritter", "", ""}});
    cds1.SetRecNo(1);
    form.ShowRecord();
    // No save dialog is queued: the dates have to be checked before a file name is asked for.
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
    // While a new record is pending the position is -1, not a place among the three stored
    // records.
    EXPECT_EQ(cds1.RecNo(), -1);
    // Applying after the export shows that the typed title survived as well as the state: it is
    // stored as the fourth record.
    Click("btnUebernehmen");
    EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"Haushalt", "Feier", "Bühne", "Getippt"}));
}

// Nothing is loaded here, so the export runs on the register as the fixture sets it up. The page
// must still be complete, with its table closed.
TEST_F(ExportCommandTest, EmptyViewStillOpensTheDialogAndWritesATableWithoutRows) {
    const std::string path = PathOf("leer.htm");
    dialogs.Expect(SaveDialogHtml(), path);
    Choose("mnuExportieren");
    const std::string html = Contents(path);
    EXPECT_EQ(html.find("<tr class="), std::string::npos);
    EXPECT_NE(html.find("  </table>\r\n"), std::string::npos);
}

// --- targets the export must not replace ---

void WriteFile(const std::string& path, const std::string& bytes) {
    // Truncating and rewriting keeps the same file on disk rather than putting a new one in its
    // place. The case of the open register changed by another program depends on that.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A free function, because the makers in the table of targets have no fixture whose members they
// could call.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One existing file to export onto and the outcome expected. The maker runs after the window has
// opened the register, so it can link to that file or change it behind the window's back.
struct TargetCase {
    const char* name;
    // Makes the target beside the open register `opened`; returns its path.
    std::function<std::string(const std::string& folder, const std::string& opened)> make;
    const char* refusal;  // after "Die Datei TARGET ist "; nullptr: the export replaces it
    friend void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }
};

// The two endings separate the very file that is open, under whatever name it is reached, from a
// different file that holds a register.
constexpr const char* kOpenRegister = "die geöffnete Registerdatei; der Export überschreibt sie nicht.";
constexpr const char* kARegister = "eine Registerdatei; der Export überschreibt sie nicht.";

// MainWindowTest already supplies the testing::Test base, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class ExportTargetTest : public MainWindowTest, public testing::WithParamInterface<TargetCase> {
protected:
    std::string FolderPath() { return FFolder.path().toStdString(); }
    QTemporaryDir FFolder;
};

TEST_P(ExportTargetTest, RegisterIsNeverReplacedAndAnythingElseIs) {
    // The open register, written by a register of its own and opened as the user does.
    const std::string opened = FolderPath() + "/verzeichnis.xml";
    {
        reg::RegisterImage image;
        image.records = {ToRecord({"01.01.2004", "", "Haushalt", "", ""}, 1)};
        image.autoIncValue = 2;
        reg::Register writer(locale);
        writer.Open(std::move(image));
        writer.SaveToFile(opened);
    }
    // Opening through the menu makes the window itself take this path as its current file, which
    // is what the refusal is measured against.
    dialogs.Expect(OpenDialogXml(), opened);
    Choose("mnuOeffnen");
    const std::string target = GetParam().make(FolderPath(), opened);
    // Read after the maker has run, so it includes whatever the maker changed, and before the
    // export has had a chance to touch anything.
    const std::string before = ReadFile(target);
    const std::string registerBefore = ReadFile(opened);
    // Directory iteration has no defined order, so the names are sorted to make the two lists
    // comparable.
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FolderPath())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> entriesBefore = entries();

    dialogs.Expect(SaveDialogHtml(), target);
    if (GetParam().refusal != nullptr) {
        // The message names the path as it was chosen. For a link that is the link's own path, not
        // the register behind it.
        dialogs.Expect(ErrorBox("Die Datei " + target + " ist " + GetParam().refusal), Answer::Ok);
    }
    Choose("mnuExportieren");
    dialogs.VerifyAllUsed();

    // Checked for every target, since writing through either kind of link would change the open
    // register under another name.
    EXPECT_EQ(ReadFile(opened), registerBefore);
    EXPECT_EQ(entries(), entriesBefore) << "no backup, no temporary file, no other name";
    if (GetParam().refusal != nullptr) {
        EXPECT_EQ(ReadFile(target), before);
    } else {
        EXPECT_EQ(ReadFile(target).rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", 0), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExportCommandTest, ExportTargetTest,
    testing::Values(TargetCase{"TheOpenRegisterFile",
                               [](const std::string&, const std::string& opened) { return opened; }, kOpenRegister},
                    TargetCase{"SymbolicLinkToIt",
                               [](const std::string& folder, const std::string& opened) {
                                   // The chosen path differs from the opened one as text, so it
                                   // takes following the link to see that both are one file.
                                   std::filesystem::create_symlink(opened, folder + "/verweis.htm");
                                   return folder + "/verweis.htm";
                               },
                               kOpenRegister},
                    TargetCase{"HardLinkToIt",
                               [](const std::string& folder, const std::string& opened) {
                                   // A hard link has nothing to follow: both names are equal
                                   // entries for one file, and only the file's identity on disk
                                   // gives that away.
                                   std::filesystem::create_hard_link(opened, folder + "/zweiter-name.htm");
                                   return folder + "/zweiter-name.htm";
                               },
                               kOpenRegister},
                    // Rewritten in place by another program: still the file the register came from.
                    TargetCase{"ItAfterAnotherProgramChangedIt",
                               [](const std::string&, const std::string& opened) {
                                   // The content is no longer a register, so the refusal can rest
                                   // only on this being the file that was opened.
                                   WriteFile(opened, "kein Register\n");
                                   return opened;
                               },
                               kOpenRegister},
                    TargetCase{"AnotherRegister",
                               [](const std::string& folder, const std::string& opened) {
                                   // The same bytes in a separate file: not the open register, yet
                                   // still a register, so the other ending is expected.
                                   std::filesystem::copy_file(opened, folder + "/anderes.xml");
                                   return folder + "/anderes.xml";
                               },
                               kARegister},
                    TargetCase{"RegisterBehindALongComment",
                               [](const std::string& folder, const std::string& opened) {
                                   const std::string text = ReadFile(opened);
                                   const std::size_t root = text.find("<DATAPACKET");
                                   // Puts a comment of 200000 '>' characters between the XML
                                   // declaration and the root. Looking only at the start of the
                                   // file would miss the root, and so would a scan that takes the
                                   // first '>' as the end of the comment.
                                   WriteFile(folder + "/lang.xml", text.substr(0, root) + "<!-- " +
                                                                       std::string(200000, '>') + " -->\n" +
                                                                       text.substr(root));
                                   return folder + "/lang.xml";
                               },
                               kARegister},
                    TargetCase{"AnEarlierExport",
                               [](const std::string& folder, const std::string&) {
                                   // XML on its own is no reason to refuse: the root element here
                                   // is html, so the file is replaced.
                                   WriteFile(folder + "/alt.htm", "<?xml version=\"1.0\"?>\n<html><body/></html>\n");
                                   return folder + "/alt.htm";
                               },
                               nullptr},
                    TargetCase{"PageThatOnlyMentionsTheRoot",
                               [](const std::string& folder, const std::string&) {
                                   // The register's root name occurs only inside a comment. A
                                   // plain text search for it would wrongly refuse this page.
                                   WriteFile(folder + "/seite.htm", "<!-- <DATAPACKET> -->\n<html/>\n");
                                   return folder + "/seite.htm";
                               },
                               nullptr}),
    [](const testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace app_tests
