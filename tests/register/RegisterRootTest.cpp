/*
 * Runs HasRegisterRoot over a table of texts and compares its three possible answers: yes, no, or
 * not yet known. A row holds the text, whether that is the whole file or just its beginning, and
 * the expected answer. A beginning that breaks off inside the root's name or in a comment before
 * it stays undecided, while one that already shows another root is a no.
 */
#include "register/RegisterRoot.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/register/PacketText.h"

namespace {

using reg::HasRegisterRoot;

std::string Utf16LittleEndian(const std::string& ascii) {
    std::string text = "\xFF\xFE";
    for (char c : ascii) {
        text += c;
        // The zero has to be added as a char: a "\0" literal would count as an empty C string and
        // add nothing. With it "<D" becomes FF FE 3C 00 44 00.
        text += '\0';
    }
    return text;
}

const std::string kPage =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\r\n<html xml:lang=\"de\" "
    "xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n";

struct RootCase {
    const char* name;
    std::string text;
    bool whole;
    std::optional<bool> expected;  // nullopt: more must be read
    // GoogleTest would otherwise print the row's bytes on a failure, and one text has more than
    // 300000 characters.
    friend void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }
};

class RegisterRootTest : public testing::TestWithParam<RootCase> {};

TEST_P(RegisterRootTest, TellsARegisterByItsFirstElementOnly) {
    // An empty optional differs from one that holds false, so an undecided answer cannot pass for
    // a no.
    EXPECT_EQ(HasRegisterRoot(GetParam().text, GetParam().whole), GetParam().expected);
}

// A root in UTF-16 gives true as a whole text but nullopt as a beginning, even though the root is
// complete there.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterRootTest,
    testing::Values(
        RootCase{"ARegister", regtest::Packet(R"(<ROW ID="1" Titel="a"/>)"), true, true},
        RootCase{"PrologLongerThanAFileManagerLooks",
                 "<?xml version=\"1.0\"?>\n<!-- " + std::string(300000, 'x') + " -->\n<?pi x?>\n<DATAPACKET/>", true,
                 true},
        RootCase{"DoctypeWithAGreaterThanInside", "<!DOCTYPE DATAPACKET [<!ENTITY a \">\">]>\n<DATAPACKET/>", true,
                 true},
        RootCase{"Utf16WithAByteOrderMark", Utf16LittleEndian("<?xml version=\"1.0\"?><DATAPACKET/>"), true, true},
        RootCase{"CutOffAfterTheRootsStart", "<?xml version=\"1.0\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FI", true,
                 true},
        RootCase{"CommentThatNamesTheRoot", "<!-- <DATAPACKET> -->\n<html/>", true, false},
        RootCase{"AnExportedPage", kPage, true, false},
        RootCase{"RootInAnotherNamespace", "<x:DATAPACKET xmlns:x=\"urn:example:other\" Version=\"2.0\"/>", true,
                 false},
        RootCase{"NoXmlAtAll", "DATAPACKET\n\x01\x02", true, false}, RootCase{"Empty", "", true, false},
        RootCase{"BeginningEndsInTheRootsName", "<?xml version=\"1.0\"?>\n<DATAPAC", false, std::nullopt},
        RootCase{"BeginningEndsInACommentBeforeTheRoot", "<?xml version=\"1.0\"?>\n<!-- a > b", false, std::nullopt},
        RootCase{"BeginningOfARegister", "<?xml version=\"1.0\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FI", false,
                 true},
        RootCase{"BeginningOfAPage", kPage, false, false},
        RootCase{"BeginningOfUtf16IsDecidedWhole", Utf16LittleEndian("<DATAPACKET/>"), false, std::nullopt}),
    [](const testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

}  // namespace
