/*
 * Checks the HTML page built from export rows, the writing of that page to a file, and the texts
 * shown for I/O errors. The page itself is held byte for byte to stored files, one for each golden
 * case. The file tests then take BuildHtmlDocument as the measure and compare what WriteHtmlExport
 * leaves on disk with it. Rows hold views into texts kept elsewhere, so the helpers return them
 * together with their texts.
 */
#include "export/HtmlDocument.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

#include "tests/support/GermanLocale.h"
#include "tests/support/RowsWithTexts.h"

namespace exporter {
namespace {

namespace fs = std::filesystem;
using testing_support::RowsWithTexts;

constexpr auto& Locale = testing_support::GermanLocale;

// Reads without translating line ends, as the comparisons are byte for byte. A file that cannot be
// opened reads as empty.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Set KOLVARO_REGENERATE_GOLDEN=1 only for an intended change of the document, and read the
// rewritten files line by line against the document's form before keeping them.
bool RegenerateGolden() {
    const char* value = std::getenv("KOLVARO_REGENERATE_GOLDEN");
    // The null test comes first because a string_view must not be built from a null pointer.
    // Values other than exactly "1" leave the stored files alone.
    return value != nullptr && std::string_view(value) == "1";
}

// A record of each kind: twin dates, an empty category, a title with markup characters and
// blanks at both ends, umlauts and "ß", a euro sign, a two-line description and none at all.
RowsWithTexts FourRecordsOfEachKind() {
    auto day = [](int year, int month, int d) { return platform::Date::FromYmd(year, month, d); };
    reg::RegisterImage image;
    image.records = {
        {1, "Finanzen", day(2004, 3, 15), "Haushalt & Steuern <Entwurf>", "Geld", "Erste Zeile\r\nZweite Zeile"},
        {2, "", day(2004, 2, 1), "Übergabe der Schlüssel", std::nullopt, "Kosten 20 €"},
        {3, "Bau", day(2004, 3, 15), "Straßenbau", std::nullopt, std::nullopt},
        {4, "Bau", day(2003, 12, 20), " Umbau ", std::nullopt, "Ende"},
    };
    image.autoIncValue = 5;
    reg::Register cds1(Locale());
    cds1.Open(std::move(image));
    // The rows point into the register, which ends here.
    RowsWithTexts rows;
    // Collecting also sorts: records 1 and 3 share the latest date, so 3 changes places with 2 and
    // the rows become 1, 3, 2, 4. The page shows them from the back as 4, 2, 3, 1.
    const ExportRows collected = CollectExportRows(cds1, Locale());
    for (const ExportRow& row : testing_support::AllRows(collected)) {
        rows.Add(std::string(row.datum), std::string(row.speziell), std::string(row.titel),
                 std::string(row.beschreibung));
    }
    return rows;
}

// One row for each rule of what a cell may hold as markup, in reading order: the title names the
// rule, the description shows it.
RowsWithTexts OneRowForEachMarkupRule() {
    // The control characters at the end are split over several literals because a hex escape takes
    // in the hex digits after it: "\x01" joined to "b" would be read as "\x01b".
    const std::vector<std::pair<std::string, std::string>> rules = {
        {"Erlaubte Elemente",
         "<b>fett</b>, <i>kursiv</i>, <em>betont</em>, <strong>stark</strong>, <small>klein</small>, H<sub>2</sub>O, "
         "m<sup>2</sup>, <b><i>beides</i></b>"},
        {"Zeilenumbruch", "eins<br>zwei<br/>drei<br />vier"},
        {"Verweis", "<a href=\"https://example.org/?a=1&b=2\">Seite</a>, <a href='mailto:info@example.org'>Post</a>"},
        {"Zeichenreferenzen", "&#228; &#xE4; &amp; &lt; &gt; &quot; &apos;"},
        {"HTML-Namen", "&auml; &euro; a&nbsp;b"},
        {"Spitze Klammern", "Die Seite <www.example.org> geht online"},
        {"Einzelnes &", "Bau & Planung, &bogus;, &#0;"},
        {"Fremde Elemente", "<script>alert(1)</script><img src=x onerror=alert(1)></td></tr></table><!-- ]]>"},
        {"Fremde Attribute", "<b class=\"x\">b</b> <a href=\"javascript:alert(1)\">j</a>"},
        {"Unpaarig", "<b>fett <i>kursiv</b></i> <sub>"},
        {"Steuerzeichen",
         "a\x01"
         "b\x7F"
         "c\xC2\x85"
         "d\te"},
    };
    RowsWithTexts rows;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // Each row goes in front of the earlier ones, because the page is written from the last
        // row back; rule 1 is thus read first. The rows are not sorted, and the dates, 10.01.2005
        // to 20.01.2005 for the eleven rules, rise in reading order.
        rows.rows.insert(rows.rows.begin(),
                         rows.Row(std::to_string(10 + i) + ".01.2005", "Regel " + std::to_string(i + 1), rules[i].first,
                                  rules[i].second));
    }
    return rows;
}

struct GoldenCase {
    const char* name;
    // A function instead of finished rows, so the register is built when the test runs and not
    // while the cases are being set up.
    RowsWithTexts (*rows)();
    const char* file;
    // Used by cases that leave out the last value; the four-record case passes the program's own
    // default instead.
    std::string_view productUrl = "https://example.org/kolvaro";

    friend void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }
};

class HtmlDocumentGoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(HtmlDocumentGoldenTest, MatchesTheHandWrittenFile) {
    const fs::path golden = fs::path(KOLVARO_TEST_DATA) / GetParam().file;
    // The object returned by rows() lives until the end of this statement, so the texts its rows
    // point to are still there while the page is built.
    const std::string document = BuildHtmlDocument(GetParam().rows().rows, GetParam().productUrl);
    if (RegenerateGolden()) {
        std::ofstream(golden, std::ios::binary) << document;
        // Skips, so that a run that rewrites the files does not count as a passed comparison.
        GTEST_SKIP() << "rewrote " << golden;
    }
    EXPECT_EQ(document, ReadBytes(golden));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlDocumentGoldenTest,
    testing::Values(GoldenCase{"FourRecordsOfEachKind", FourRecordsOfEachKind, "export-four-rows.htm",
                               kDefaultProductUrl},
                    GoldenCase{"OneRowForEachMarkupRule", OneRowForEachMarkupRule, "export-markup-rules.htm"},
                    GoldenCase{"EmptyViewHasNoRecordRow", [] { return RowsWithTexts(); }, "export-empty-view.htm"}),
    [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

class WriteHtmlExportTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process use the same name in turn, so TearDown has to clear it.
        FFolder = fs::temp_directory_path() / ("kolvaro-export-" + std::to_string(getpid()));
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    fs::path FFolder;
    std::vector<ExportRow> FRows{{"01.01.2004", "Bau", "Ärger", "a\r\nb"}};
};

TEST_F(WriteHtmlExportTest, ReplacesTheFileWithTheDocumentAndLeavesNothingElse) {
    const fs::path target = FFolder / "export.htm";
    // The temporary stream closes at the end of this statement, so the old content is in the file
    // before the export starts.
    std::ofstream(target) << "old content that is longer than nothing";

    WriteHtmlExport(target.string(), FRows);

    EXPECT_EQ(ReadBytes(target), BuildHtmlDocument(FRows));
    // Counts the entries of the folder: a helper file left beside the target would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 1);
}

// A document of several megabytes goes to the file in pieces; the file holds it byte for byte.
TEST_F(WriteHtmlExportTest, LargeDocumentIsWrittenWhole) {
    RowsWithTexts rows;
    for (int i = 0; i < 3000; ++i) {
        std::string description;
        for (int line = 0; line < 12; ++line) {
            description += "Zeile " + std::to_string(line) + " über Straßen für 20 € – Ärger\r\n";
        }
        rows.Add("01.01.2004", "Bau " + std::to_string(i), "Titel " + std::to_string(i), description);
    }
    const fs::path target = FFolder / "large.htm";

    WriteHtmlExport(target.string(), rows.rows);

    const std::string document = BuildHtmlDocument(rows.rows);
    // Guards the test itself: 2u << 20 is 2097152 bytes, and a shorter page would no longer show
    // that large documents arrive whole.
    ASSERT_GT(document.size(), 2u << 20);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(ReadBytes(target) == document);
}

TEST_F(WriteHtmlExportTest, MissingFolderCannotCreateTheFileAndCreatesNothing) {
    const fs::path target = FFolder / "missing" / "export.htm";
    try {
        WriteHtmlExport(target.string(), FRows);
        FAIL() << "no error";
    } catch (const ExportError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + target.string());
    }
    // The export must not create the missing parent folder on its own.
    EXPECT_FALSE(fs::exists(FFolder / "missing"));
}

struct ErrorTextCase {
    const char* name;
    int errorCode;
    const char* text;

    friend void PrintTo(const ErrorTextCase& c, std::ostream* os) { *os << c.name; }
};

class IoErrorTextTest : public testing::TestWithParam<ErrorTextCase> {};

TEST_P(IoErrorTextTest, GivesTheUsersText) {
    EXPECT_EQ(IoErrorText(GetParam().errorCode), GetParam().text);
}

// Several codes share one text because they mean the same to the user: four stand for denied
// access, two for a lack of space. Codes without a text of their own show their number, such as 5
// for EIO on Linux.
INSTANTIATE_TEST_SUITE_P(Cases, IoErrorTextTest,
                         testing::Values(ErrorTextCase{"NoPermission", EACCES, "File access denied"},
                                         ErrorTextCase{"NotPermitted", EPERM, "File access denied"},
                                         ErrorTextCase{"ReadOnlyFileSystem", EROFS, "File access denied"},
                                         ErrorTextCase{"TargetIsAFolder", EISDIR, "File access denied"},
                                         ErrorTextCase{"NoSpaceLeft", ENOSPC, "Disk full"},
                                         ErrorTextCase{"QuotaExceeded", EDQUOT, "Disk full"},
                                         ErrorTextCase{"OtherFailureGivesItsNumber", EIO, "I/O error 5"}),
                         [](const testing::TestParamInfo<ErrorTextCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace exporter
