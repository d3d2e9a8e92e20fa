// U+10FFFD, the last private-use character, is also how the register file holds a control
// character (U+10FFFD and the control's caret letter): whatever a file holds around it reaches
// the page whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "export/ExportRows.h"
#include "export/HtmlDocument.h"
#include "register/DataPacket.h"
#include "register/Register.h"
#include "tests/register/PacketText.h"
#include "tests/support/GermanLocale.h"

namespace exporter {
namespace {

const std::string kPrivateUse = "\xF4\x8F\xBF\xBD";

struct FileTextCase {
    const char* name;
    std::string inFile;  // the title as the register file holds it
    std::string onPage;  // its content line on the page, after the eight blanks
    friend void PrintTo(const FileTextCase& c, std::ostream* os) { *os << c.name; }
};

class PrivateUseCharacterTest : public testing::TestWithParam<FileTextCase> {};

TEST_P(PrivateUseCharacterTest, ReachesThePageWithTheLetterAfterIt) {
    reg::Register records(testing_support::GermanLocale());
    records.Open(reg::ReadDataPacket(regtest::Packet("<ROW ID=\"1\" Titel=\"" + GetParam().inFile + "\"/>"), "r.xml"));
    const std::string page = BuildHtmlDocument(CollectExportRows(records, testing_support::GermanLocale()));
    EXPECT_NE(page.find("\r\n        " + GetParam().onPage + "\r\n"), std::string::npos) << page;
}

INSTANTIATE_TEST_SUITE_P(Cases, PrivateUseCharacterTest,
                         testing::Values(FileTextCase{"BeforeACapitalLetter", "Steuer" + kPrivateUse + "Bericht",
                                                      "Steuer&#1114109;Bericht"},
                                         FileTextCase{"BeforeASmallLetter", kPrivateUse + "bau", "&#1114109;bau"},
                                         FileTextCase{"BeforeTheLetterOfTab", kPrivateUse + "Ist", "&#1114109;Ist"},
                                         FileTextCase{"Doubled", kPrivateUse + kPrivateUse + "Bau", "&#1114109;Bau"},
                                         FileTextCase{"AtTheEnd", "Bau" + kPrivateUse, "Bau&#1114109;"},
                                         FileTextCase{"BeforeAnUmlaut", kPrivateUse + "Übergabe",
                                                      "&#1114109;\xDC"
                                                      "bergabe"}),
                         [](const testing::TestParamInfo<FileTextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace exporter
