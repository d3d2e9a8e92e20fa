// The check that the export's safety tests and the fuzz target lean on: it must find each fault
// it names, or those tests would pass whatever the export writes.

#include "export/check/DocumentCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

// Binary mode keeps the \r\n line ends that WithCell searches for. A file that cannot be opened
// gives an empty string, which the test turns into a failure.
std::string FourRows() {
    std::ifstream in(std::filesystem::path(KOLVARO_TEST_DATA) / "export-four-rows.htm", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The four-row document with the description cell "Ende" replaced.
std::string WithCell(const std::string& cell) {
    std::string document = FourRows();
    // The eight blanks and the line end tie the search to a whole content line. If that line is
    // gone, the empty result stops the test at its first assertion instead of letting it check a
    // document without the intended change.
    const std::string wanted = "        Ende\r\n";
    const std::size_t at = document.find(wanted);
    return at == std::string::npos ? "" : document.replace(at, wanted.size(), "        " + cell + "\r\n");
}

struct FaultCase {
    const char* name;
    std::string document;
    // Record rows expected, one less than the rows of the table: the four-row document has 5 table
    // rows, so passing 3 gives "the table has 5 rows, not 4".
    std::size_t rows;
    const char* fault;  // the start of what the check reports; empty: no fault

    friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class DocumentCheckTest : public testing::TestWithParam<FaultCase> {};

TEST_P(DocumentCheckTest, ReportsTheFault) {
    const FaultCase& c = GetParam();
    ASSERT_FALSE(c.document.empty());
    const std::string fault = exportcheck::FindFault(c.document, c.rows);
    // Every string starts with the empty string, so a case without a fault needs the comparison
    // for equality.
    if (std::string(c.fault).empty()) {
        EXPECT_EQ(fault, "");
    } else {
        EXPECT_TRUE(fault.starts_with(c.fault)) << fault;
    }
}

// FifthCell closes the cell and opens another within the replaced line, so its row grows from four
// cells to five. OtherRowCount leaves the document as it is and changes the expected count
// instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentCheckTest,
    testing::Values(
        FaultCase{"GoodDocument", FourRows(), 4, ""},
        FaultCase{"AllowedMarkupInACell", WithCell(R"(<b>fett</b><br/><a href="https://x.de">x</a>)"), 4, ""},
        FaultCase{"NotWellFormed", WithCell("<b>offen"), 4, "not well-formed"},
        FaultCase{"OtherRowCount", FourRows(), 3, "the table has 5 rows, not 4"},
        FaultCase{"ScriptInACell", WithCell("<script>x</script>"), 4, "<script> in a cell"},
        FaultCase{"AttributeOnAllowedElement", WithCell(R"(<b onclick="x">x</b>)"), 4,
                  "attribute onclick on <b> in a cell"},
        FaultCase{"LinkToAScript", WithCell(R"(<a href="javascript:x">x</a>)"), 4, "a link to javascript:x in a cell"},
        FaultCase{"LinkInALink", WithCell(R"(<a href="http://a.de"><a href="http://b.de">x</a></a>)"), 4,
                  "a link inside a link"},
        FaultCase{"LinkWithoutAddress", WithCell("<a>x</a>"), 4, "a link with 0 attributes in a cell"},
        FaultCase{"LineBreakWithContent", WithCell("<br>x</br>"), 4, "a line break with content"},
        FaultCase{"CommentInACell", WithCell("<!-- x -->"), 4, "a comment inside <td>"},
        FaultCase{"FifthCell", WithCell("Ende</td><td>mehr"), 4, "a row of 5 cells"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
