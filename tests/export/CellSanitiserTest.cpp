/*
 * Checks how SanitiseCellText turns a stored text into the text of a cell: permitted elements and
 * references stay, other markup is escaped so that it shows as text, and control characters are
 * replaced. Tables of stored and expected texts run through one parameterised test. Two plain
 * tests then compare addresses instead of contents, to tell a text handed back as stored from one
 * rewritten elsewhere.
 */
#include "export/CellSanitiser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace exporter {
namespace {

struct RuleCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    // Ends at the first zero byte, so no table case can contain one; the sweep over all byte
    // values below covers it.
    const char* stored;
    const char* written;
    // GoogleTest finds this by argument lookup and prints the name in place of the struct's raw
    // bytes.
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class CellSanitiserTest : public testing::TestWithParam<RuleCase> {};

TEST_P(CellSanitiserTest, WritesTheStoredTextAsTheRuleSays) {
    // Must outlive the comparison, because a rewritten result may point into it.
    std::string scratch;
    EXPECT_EQ(SanitiseCellText(GetParam().stored, scratch), GetParam().written);
}

// Kept markup is not always kept byte for byte: each spelling of the line break comes out as one,
// and a bare ampersand in a link is escaped while an existing reference is not escaped twice, so
// "a=1&b=2&amp;c=3" gives "a=1&amp;b=2&amp;c=3". Schemes match in either case, and both quote
// styles stay as written.
INSTANTIATE_TEST_SUITE_P(
    AllowedMarkup, CellSanitiserTest,
    testing::Values(
        RuleCase{"ElementsWithoutAttributes",
                 "<b>fett</b> <i>k</i> <em>b</em> <strong>s</strong> <small>k</small> H<sub>2</sub>O m<sup>2</sup>",
                 "<b>fett</b> <i>k</i> <em>b</em> <strong>s</strong> <small>k</small> H<sub>2</sub>O m<sup>2</sup>"},
        RuleCase{"NestedProperly", "<b><i>x</i> y</b>", "<b><i>x</i> y</b>"},
        RuleCase{"LineBreakInEachSpelling", "a<br>b<br/>c<br />d", "a<br />b<br />c<br />d"},
        RuleCase{"LinksWithSafeSchemes",
                 "<a href=\"https://example.org/\">S</a> <a href='mailto:info@example.org'>M</a> "
                 "<a href=\"HTTP://example.org\"><b>B</b></a>",
                 "<a href=\"https://example.org/\">S</a> <a href='mailto:info@example.org'>M</a> "
                 "<a href=\"HTTP://example.org\"><b>B</b></a>"},
        RuleCase{"AmpersandInALinkIsAReference", "<a href=\"http://x.org/?a=1&b=2&amp;c=3\">q</a>",
                 "<a href=\"http://x.org/?a=1&amp;b=2&amp;c=3\">q</a>"},
        RuleCase{"CharacterAndXmlReferences", "&#228; &#xE4; &#x1F600; &amp; &lt; &gt; &quot; &apos;",
                 "&#228; &#xE4; &#x1F600; &amp; &lt; &gt; &quot; &apos;"}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// XML itself defines only amp, lt, gt, quot and apos, so other HTML names must become numbers:
// &auml; turns into &#228;. A name in the wrong case is unknown, and its ampersand is escaped.
INSTANTIATE_TEST_SUITE_P(HtmlReferences, CellSanitiserTest,
                         testing::Values(RuleCase{"BecomeNumeric", "&auml;&Ouml;&szlig; &euro; a&nbsp;b &hellip;",
                                                  "&#228;&#214;&#223; &#8364; a&#160;b &#8230;"},
                                         RuleCase{"NamesAreCaseSensitive", "&AUML; &Euro;", "&amp;AUML; &amp;Euro;"}),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Refused markup stays readable instead of being dropped. Tags are judged in pairs: in
// "<b><i>x</b></i>" the b pair holds, so both i tags become text. In the nested links the first
// end tag closes the outer link and the second is left over. A C0 control becomes U+10FFFD and the
// character 0x40 higher, so 0x01 gives "A" and 0x1B gives "["; DEL, U+0085 and U+FFFE become
// &#65533;. The literals are split because a hex escape would swallow a following letter such as
// b.
INSTANTIATE_TEST_SUITE_P(
    EverythingElseIsText, CellSanitiserTest,
    testing::Values(
        RuleCase{"AngleBracketsOfAnAddress", "Die Seite <www.example.org> geht online",
                 "Die Seite &lt;www.example.org&gt; geht online"},
        RuleCase{"LoneAmpersand", "Bau & Planung", "Bau &amp; Planung"},
        RuleCase{"ReferencesXmlCannotHold", "&#0; &#xD800; &#x110000; &#99999999999; &#X41; &#; &#65",
                 "&amp;#0; &amp;#xD800; &amp;#x110000; &amp;#99999999999; &amp;#X41; &amp;#; &amp;#65"},
        RuleCase{"UnknownOrUnendedNames", "&bogus; &auml &;", "&amp;bogus; &amp;auml &amp;;"},
        RuleCase{"Script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        RuleCase{"ImageWithHandler", "<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
        RuleCase{"EndOfTheTable", "</td></tr></table>x", "&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;x"},
        RuleCase{"CommentAndCdataEnd", "<!-- x --> ]]> <![CDATA[", "&lt;!-- x --&gt; ]]&gt; &lt;![CDATA["},
        RuleCase{"UnsafeLinks",
                 "<a href=\"javascript:alert(1)\">j</a> <a href=\" http://x\">s</a> <a href=http://x>u</a>",
                 "&lt;a href=\"javascript:alert(1)\"&gt;j&lt;/a&gt; &lt;a href=\" http://x\"&gt;s&lt;/a&gt; "
                 "&lt;a href=http://x&gt;u&lt;/a&gt;"},
        RuleCase{"AttributesBesideTheAllowed", "<b class=\"x\">b</b> <a href=\"http://x\" onclick=\"y\">a</a>",
                 "&lt;b class=\"x\"&gt;b&lt;/b&gt; &lt;a href=\"http://x\" onclick=\"y\"&gt;a&lt;/a&gt;"},
        RuleCase{"LinkInALink", "<a href=\"http://a\"><a href=\"http://b\">x</a></a>",
                 "<a href=\"http://a\">&lt;a href=\"http://b\"&gt;x</a>&lt;/a&gt;"},
        RuleCase{"UnclosedAndUnopened", "<b>fett </i>", "&lt;b&gt;fett &lt;/i&gt;"},
        RuleCase{"CrossedElementsKeepTheOuterPair", "<b><i>x</b></i>", "<b>&lt;i&gt;x</b>&lt;/i&gt;"},
        RuleCase{"UpperCaseAndEndedBreak", "<B>x</B> </br>", "&lt;B&gt;x&lt;/B&gt; &lt;/br&gt;"},
        // C0 controls as the register file holds them, U+10FFFD and the caret letter.
        RuleCase{"ControlCharacters",
                 "a\x01"
                 "b\x1B"
                 "c\x7F"
                 "d\xC2\x85"
                 "e\xEF\xBF\xBE"
                 "f\tg\nh",
                 "a\xF4\x8F\xBF\xBD"
                 "Ab\xF4\x8F\xBF\xBD"
                 "[c&#65533;d&#65533;e&#65533;f\tg\nh"},
        RuleCase{"CarriageReturnAndBadBytesAreLeftToTheWriter", "a\r\nb\xFF\xC3", "a\r\nb\xFF\xC3"}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// A text with nothing to make safe is not copied: the cell writer gets the stored text itself.
TEST(CellSanitiserTest, PlainTextIsReturnedAsStored) {
    // Umlauts, quotes, tab and line ends all pass unchanged, so none of them may trigger a copy.
    const std::string stored = "Übergabe der Schlüssel für 20 € – \"Bau\" 'Planung'\r\n\tEnde";
    std::string scratch;
    // Compares addresses, since an equal copy in scratch would pass a comparison of contents.
    EXPECT_EQ(SanitiseCellText(stored, scratch).data(), stored.data());
}

// The scan for what must change looks at sixteen bytes at a time and the rest one by one: each
// byte value, and each character that begins with a byte the scan stops at, at every place of a
// text that spans blocks and a tail.
TEST(CellSanitiserTest, EveryByteAtEveryPlaceChangesTheTextOnlyWhenItMust) {
    // Each first byte appears once with a character that must change and once with one that must
    // not, so the first byte alone cannot decide.
    std::vector<std::pair<std::string, bool>> pieces = {
        {"\xC2\x85", true}, {"\xC2\xA0", false}, {"\xEF\xBF\xBF", true}, {"\xEF\xBB\xBF", false}};
    // Includes 0xC2 and 0xEF alone, as incomplete characters that must be left as they are.
    for (unsigned byte = 0; byte < 256; ++byte) {
        // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
        // allows.
        const bool control = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
        pieces.emplace_back(std::string(1, static_cast<char>(byte)),
                            control || byte == '<' || byte == '>' || byte == '&' || byte == 0x7F);
    }
    std::string scratch;
    for (const auto& [piece, changes] : pieces) {
        // A single byte makes a text of 40 bytes: two blocks of sixteen and a tail of eight. At
        // place 15 a longer character straddles the first block boundary, and at place 39 a lone
        // 0xC2 has no byte after it.
        for (std::size_t place = 0; place < 40; ++place) {
            const std::string stored = std::string(place, 'x') + piece + std::string(39 - place, 'y');
            EXPECT_EQ(SanitiseCellText(stored, scratch).data() != stored.data(), changes)
                << testing::PrintToString(stored);
        }
    }
}

}  // namespace
}  // namespace exporter
