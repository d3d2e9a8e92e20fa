// Whatever the records hold, the export is a document that XML readers accept and that shows
// nothing but the table and the allowed markup.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "export/CellSanitiser.h"
#include "export/HtmlDocument.h"
#include "export/check/DocumentCheck.h"
#include "tests/support/RowsWithTexts.h"

namespace exporter {
namespace {

namespace fs = std::filesystem;
using testing_support::RowsWithTexts;

const std::vector<std::string> kHostileTexts = {
    "</td></tr></table>",
    "</td></tr></table><script>alert(1)</script><table><tr><td>",
    "<script>alert(document.cookie)</script>",
    "<img src=x onerror=alert(1)>",
    "<a href=\"javascript:alert(1)\">klick</a>",
    "<a href='JaVaScRiPt:alert(1)'>klick</a>",
    "<a href=\"http://x\" onmouseover=\"alert(1)\">x</a>",
    "<a href=\"http://x\"><a href=\"http://y\">x</a></a>",
    "]]>",
    "<!-- <![CDATA[ x",
    "<?php echo 1; ?>",
    "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>&e;",
    "&",
    "Bau & Planung",
    "&#0;&#x0;&#xFFFE;&#55296;&nbsp",
    "<b>",
    "<b><i>x</b></i>",
    "</b>",
    "<br></br>",
    std::string("a\0b", 3),
    "\x01\x02\x08\x0B\x0C\x1B\x7F",
    "\xC2\x80\xC2\x9F\xEF\xBF\xBE\xEF\xBF\xBF",
    "\xFF\xFE\xC3(\xE2\x82\xED\xA0\x80\xF4\x90\x80\x80\xC0\xAF",
    "<b\xFF>x</b>",
};

// Texts built from pieces of markup, references, controls and bytes that are not UTF-8, so that
// random texts hit the rules' edges far more often than random bytes would.
class TextSource {
public:
    // A fixed seed gives the same texts on each run with one standard library, so a failing text
    // can be met again. The engine's numbers are laid down by the C++ standard, but those of the
    // distributions are not, so another library may build other texts.
    explicit TextSource(unsigned seed) : FRandom(seed) {}

    // Joins 0 to 24 parts, so the empty text occurs too. Each call moves the generator on, so a
    // text depends on how many calls came before it.
    std::string Next() {
        // Many pieces are halves that only mean something next to others: "&#", "228" and ";" in a
        // row make a whole reference, while any of them alone is a broken one. In the same way a
        // link's start may meet its "\">" or stay open to the end of the text.
        static const std::vector<std::string_view> kPieces = {
            "<b>",
            "</b>",
            "<i>",
            "</i>",
            "<em>",
            "</em>",
            "<strong>",
            "</strong>",
            "<small>",
            "</small>",
            "<sub>",
            "</sub>",
            "<sup>",
            "</sup>",
            "<br>",
            "<br/>",
            "<br />",
            "<a href=\"http://x.org/?a=1",
            "\">",
            "<a href='mailto:a@b'>",
            "<a href=\"javascript:",
            "</a>",
            "<",
            ">",
            "</",
            "/>",
            "&",
            "&amp;",
            "&auml;",
            "&euro;",
            "&nbsp;",
            "&#",
            "&#x",
            "228",
            "FFFE",
            ";",
            "\"",
            "'",
            "=",
            " ",
            "\t",
            "\r\n",
            "\n",
            "\r",
            "x",
            "Bau",
            "ä",
            "€",
            "\xF0\x9F\x98\x80",
            "\x01",
            "\x7F",
            "\xC2\x85",
            "\xEF\xBF\xBF",
            "\xFF",
            "\xC3",
            "<script>",
            "]]>",
            "<!--",
            "-->",
            "<td>",
            "</td></tr></table>",
            " onclick=",
        };
        std::string text;
        const int pieces = std::uniform_int_distribution<int>(0, 24)(FRandom);
        for (int i = 0; i < pieces; ++i) {
            // One part in ten is a single byte of any value, NUL included, which the string keeps
            // because it carries its own length.
            if (std::uniform_int_distribution<int>(0, 9)(FRandom) == 0) {
                text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(FRandom));
            } else {
                // Both ends of the distribution are included, hence the - 1; without it the index
                // could be one past the last piece.
                text += kPieces[std::uniform_int_distribution<std::size_t>(0, kPieces.size() - 1)(FRandom)];
            }
        }
        return text;
    }

private:
    std::mt19937 FRandom;
};

// Every hostile text in every column, then rows of random texts.
std::vector<RowsWithTexts> Documents() {
    // Gives 301 documents: the hostile one and 300 random ones.
    std::vector<RowsWithTexts> documents;
    // The reference holds only until the next emplace_back, which may move the elements. It is
    // therefore filled completely before the random documents are added, and the loop below takes
    // a new reference each time round.
    RowsWithTexts& hostile = documents.emplace_back();
    for (const std::string& text : kHostileTexts) {
        hostile.Add(text, text, text, text);
    }
    TextSource source(20041215);
    for (int d = 0; d < 300; ++d) {
        RowsWithTexts& rows = documents.emplace_back();
        // The row count runs through 0, 1, 2 and 3, so 75 of the 300 random documents are tables
        // without any record.
        for (int r = 0; r < d % 4; ++r) {
            // One after the other, as the order of a call's arguments is not fixed.
            std::string texts[4];
            for (std::string& text : texts) {
                text = source.Next();
            }
            rows.Add(texts[0], texts[1], texts[2], texts[3]);
        }
    }
    return documents;
}

// An empty text from FindFault means that it found nothing. The ASSERT stops at the first document
// with a fault and names its first title; the test for empty rows is needed there, since front()
// on an empty vector is undefined.
TEST(ExportSafetyTest, AnyTextsGiveAWellFormedDocumentWithOnlyTheAllowedMarkup) {
    for (const RowsWithTexts& document : Documents()) {
        const std::vector<ExportRow>& rows = document.rows;
        const std::string fault = exportcheck::FindFault(BuildHtmlDocument(rows), rows.size());
        ASSERT_EQ(fault, "") << (rows.empty() ? "" : "first title: " + std::string(rows.front().titel));
    }
}

// A sanitiser that escaped its own output would turn "&" into "&amp;" and then into "&amp;amp;";
// the comparison rules that out. EXPECT lets the loop go on, so each failing text is reported.
TEST(ExportSafetyTest, SanitisingTwiceChangesNothingMore) {
    TextSource source(7);
    std::string once, twice;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = source.Next();
        // The first result is copied into a string of its own, and the second call gets another
        // buffer, so the comparison cannot be disturbed by what the calls do to their buffers.
        const std::string safe(SanitiseCellText(text, once));
        EXPECT_EQ(SanitiseCellText(safe, twice), safe) << text;
    }
}

// The document's DTD says what may stand where; xmllint reads it from the installed XML catalog,
// not from the network.
class ExportValidationTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folders.
        FFolder = fs::temp_directory_path() / ("kolvaro-validate-" + std::to_string(getpid()));
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    // Runs xmllint --valid --nonet on the files; its messages, or the empty text when all pass.
    std::string Validate(const std::vector<fs::path>& files) {
        std::string command = "xmllint --valid --nonet --noout";
        for (const fs::path& file : files) {
            // The quotes keep a path with blanks together as one argument; this holds for paths
            // that contain no single quote themselves.
            command += " '" + file.string() + "'";
        }
        // The log lies in the test's folder, so TearDown removes it along with the documents.
        const fs::path log = FFolder / "xmllint.log";
        command += " 2>'" + log.string() + "'";
        // On POSIX this is a wait status, not the plain exit code: exit code 3 appears as 768. A
        // missing xmllint gives 127 from the shell, thus 32512, so the test fails instead of
        // passing unchecked.
        const int status = std::system(command.c_str());
        std::ifstream in(log);
        // The extra parentheses around the first iterator stop the line from being parsed as the
        // declaration of a function.
        std::string messages((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return status == 0 ? "" : "xmllint status " + std::to_string(status) + "\n" + messages;
    }

    fs::path FFolder;
};

TEST_F(ExportValidationTest, GoldenFilesAreValidXhtml) {
    std::vector<fs::path> golden;
    for (const fs::directory_entry& entry : fs::directory_iterator(KOLVARO_TEST_DATA)) {
        if (entry.path().extension() == ".htm") {
            golden.push_back(entry.path());
        }
    }
    // Without this floor, a wrong or empty data folder would leave nothing to validate. It is an
    // ASSERT so that xmllint is not started without files.
    ASSERT_GE(golden.size(), 3u);
    EXPECT_EQ(Validate(golden), "");
}

TEST_F(ExportValidationTest, HostileAndRandomTextsGiveValidXhtml) {
    std::vector<fs::path> files;
    const std::vector<RowsWithTexts> documents = Documents();
    for (std::size_t i = 0; i < documents.size(); ++i) {
        files.push_back(FFolder / ("export-" + std::to_string(i) + ".htm"));
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before xmllint reads it.
        std::ofstream(files.back(), std::ios::binary) << BuildHtmlDocument(documents[i].rows);
    }
    EXPECT_EQ(Validate(files), "");
}

}  // namespace
}  // namespace exporter
