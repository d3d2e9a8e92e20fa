// UTF-8 handling, case folding and the single-byte code pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CaseFolding.h"
#include "platform/SingleByteText.h"
#include "platform/Utf8.h"

namespace {

using namespace std::string_literals;

// The texts are std::string and not C strings, so that a row can hold a NUL: "a\0b"s keeps its
// three bytes, where a const char* would end after the a.
struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter, so it
// has to stand in the namespace of TextCase. PrintToString escapes bytes such as \xFF, which would
// garble the test output if written as they are.
void PrintTo(const TextCase& row, std::ostream* os) {
    *os << testing::PrintToString(row.input);
}

// The result becomes part of the test's name, so it must be unique within its suite and consist of
// letters, digits and underscores.
std::string RowName(const testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

// Zero times gives the empty text, which MixedText needs for its first offset. The view carries
// its length, so a piece that is a single NUL is repeated like others.
std::string Repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct ValidityCase {
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8ValidityTest : public testing::TestWithParam<ValidityCase> {};

// The bytes are escaped in the message because the rejected rows are no text that a terminal could
// show.
TEST_P(Utf8ValidityTest, AcceptsOnlyWellFormedText) {
    EXPECT_EQ(platform::IsValidUtf8(GetParam().bytes), GetParam().valid) << testing::PrintToString(GetParam().bytes);
}

// The rows sit on both sides of the upper limit: F4 8F BF BF is U+10FFFF and valid, F4 90 80 80
// would be U+110000 and is not. The overlong rows spend more bytes than the value needs: C1 BF
// would be U+007F, E0 80 AF would be U+002F. The last row is written as two literals because a hex
// escape swallows the hex digits after it, so the "e" would become part of "\xDF".
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8ValidityTest,
    testing::Values(
        ValidityCase{"Empty", "", true}, ValidityCase{"Ascii", "Beschluss 1", true},
        ValidityCase{"TwoByte", "Größe", true}, ValidityCase{"ThreeByte", "€", true},
        ValidityCase{"FourByte", "😀", true}, ValidityCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", true},
        ValidityCase{"NulInside", "a\0b"s, true}, ValidityCase{"OverlongTwoByte", "\xC0\x80", false},
        ValidityCase{"OverlongC1", "\xC1\xBF", false}, ValidityCase{"OverlongThreeByte", "\xE0\x80\xAF", false},
        ValidityCase{"OverlongFourByte", "\xF0\x80\x80\xAF", false}, ValidityCase{"Surrogate", "\xED\xA0\x80", false},
        ValidityCase{"AboveHighestCodePoint", "\xF4\x90\x80\x80", false},
        ValidityCase{"LeadByteF5", "\xF5\x80\x80\x80", false}, ValidityCase{"LoneContinuation", "a\x80", false},
        ValidityCase{"CutOffAtEnd", "Gr\xC3", false}, ValidityCase{"CutOffBeforeAscii", "\xE2\x82z", false},
        ValidityCase{"Latin1Byte",
                     "Gr\xF6\xDF"
                     "e",
                     false}),
    [](const testing::TestParamInfo<ValidityCase>& info) { return info.param.name; });

TEST(Utf8Test, CountsCharactersNotBytes) {
    EXPECT_EQ(platform::CharacterCount(""), 0u);
    // Seven bytes but five characters, since ö and ß take two bytes each.
    EXPECT_EQ(platform::CharacterCount("Größe"), 5u);
    EXPECT_EQ(platform::CharacterCount("€😀"), 2u);
    // Each stray byte is one character, as the cut below counts it.
    EXPECT_EQ(platform::CharacterCount("a\xFF\xC3"), 3u);
}

TEST(Utf8Test, FirstCharactersNeverSplitsACharacter) {
    // The result is three bytes long; a cut after two bytes would return the Ä alone.
    EXPECT_EQ(platform::FirstCharacters("Äpfel", 2), "Äp");
    EXPECT_EQ(platform::FirstCharacters("😀😀😀", 2), "😀😀");
    EXPECT_EQ(platform::FirstCharacters("ab€", 3), "ab€");
    // The two ends of the range: zero gives the empty text, and a count beyond the text gives all
    // of it.
    EXPECT_EQ(platform::FirstCharacters("Größe", 0), "");
    EXPECT_EQ(platform::FirstCharacters("Größe", 50), "Größe");
    EXPECT_EQ(platform::FirstCharacters("a\xFF"
                                        "b",
                                        2),
              "a\xFF");
}

// The register cuts a title to 50 characters: every cut of a mixed text is valid and has the
// asked length.
TEST(Utf8Test, EveryCutOfAMixedTextIsValid) {
    // Nine characters in 18 bytes, with encodings of one, two, three and four bytes next to each
    // other, so most byte positions would be wrong places to cut.
    const std::string text = "aÄ€😀b\u05D0\u0627ßz";
    const std::size_t length = platform::CharacterCount(text);
    // The loop includes count == length, where the cut must be the whole text.
    for (std::size_t count = 0; count <= length; ++count) {
        const std::string_view cut = platform::FirstCharacters(text, count);
        EXPECT_TRUE(platform::IsValidUtf8(cut)) << count;
        EXPECT_EQ(platform::CharacterCount(cut), count);
        EXPECT_TRUE(text.starts_with(cut));
    }
}

class FoldCaseTest : public testing::TestWithParam<TextCase> {};

// The count must not change, which rules out foldings that turn one character into several: ß has
// to stay ß and not become ss. The byte length may change, as the rows with longer and shorter
// encodings show.
TEST_P(FoldCaseTest, FoldsEachCharacterOnItsOwn) {
    const std::string folded = platform::FoldCase(GetParam().input);
    EXPECT_EQ(folded, GetParam().expected);
    EXPECT_EQ(platform::CharacterCount(folded), platform::CharacterCount(GetParam().input));
}

// Ⱥ takes two bytes and ⱥ three, so the row with 5000 of them grows from 10003 to 15003 bytes and
// fails if the output is sized by the input. In the other direction, Ɐ and U+2126 shrink from
// three bytes to two.
INSTANTIATE_TEST_SUITE_P(
    Texts, FoldCaseTest,
    testing::Values(TextCase{"Empty", "", ""}, TextCase{"Ascii", "Haushalt 2005 ABC-xyz", "haushalt 2005 abc-xyz"},
                    TextCase{"Umlauts", "ÄÖÜ", "äöü"}, TextCase{"SharpSStaysOneCharacter", "Straße", "straße"},
                    TextCase{"CapitalSharpS", "GROẞ", "groß"},
                    TextCase{"AsciiAfterUmlaut", "Ärger UND Streit", "ärger und streit"},
                    TextCase{"GreekFinalSigma", "ΣΟΦΟΣ ς", "σοφοσ σ"}, TextCase{"Cyrillic", "ПРАВО", "право"},
                    TextCase{"DottedCapitalIStays", "İ", "İ"}, TextCase{"EmojiUnchanged", "A😀B", "a😀b"},
                    TextCase{"DeseretFourByte", "\U00010400", "\U00010428"},
                    TextCase{"InvalidBytesKept",
                             "A\xFF"
                             "B\xC3",
                             "a\xFF"
                             "b\xC3"},
                    TextCase{"SurrogateBytesKept", "\xED\xA0\x80X", "\xED\xA0\x80x"},
                    TextCase{"FoldsToLongerEncoding", "ȺB", "ⱥb"},
                    TextCase{"ManyLongerFoldings", Repeat("Ⱥ", 5000) + "END", Repeat("ⱥ", 5000) + "end"},
                    TextCase{"FoldsToShorterEncoding", "Ɐ\u2126X", "ɐωx"}, TextCase{"FoldsToAscii", "ſ\u212A", "sk"}),
    RowName);

// The 128 bytes stand in order, so a letter range that is off by one shows at the neighbours: '@'
// before 'A' and '[' after 'Z' must stay as they are. The text starts with a NUL, which must not
// end it.
TEST(FoldCaseTest, AsciiFastPathCoversEveryByte) {
    std::string ascii;
    for (int c = 0; c < 0x80; ++c) {
        ascii += static_cast<char>(c);
    }
    const std::string folded = platform::FoldCase(ascii);
    for (int c = 0; c < 0x80; ++c) {
        const char expected = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
        EXPECT_EQ(folded[static_cast<std::size_t>(c)], expected) << c;
    }
}

// The plain definitions: each character (or stray byte) converted on its own, one after the other.
// A single character is too short for the eight-byte blocks, so this also checks the blocks.
template <class Convert>
std::string EachCharacterAlone(std::string_view text, Convert convert) {
    std::string converted;
    // The loop header has no step because NextCodePoint moves pos past one character or one stray
    // byte. For "ÄB" the first round converts bytes 0 and 1, the second byte 2.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        platform::NextCodePoint(text, pos);
        converted += convert(text.substr(start, pos - start));
    }
    return converted;
}

// This uses FoldCase itself on single characters, so a comparison with it shows only that length
// and position do not matter. That the single foldings are right is checked by the table of
// FoldCaseTest.
std::string FoldEachCharacterAlone(std::string_view text) {
    return EachCharacterAlone(text, platform::FoldCase);
}

struct PieceCase {
    const char* name;
    // A std::string, so that the "Nul" piece has length one and does not turn into an empty piece.
    std::string piece;
};

void PrintTo(const PieceCase& row, std::ostream* os) {
    *os << testing::PrintToString(row.piece);
}

// Both the folding and the Latin-1 suite run over this list, so a piece added here is tested in
// both. The names become test names and must stay distinct.
const std::vector<PieceCase> kMixedPieces = {
    {"Umlaut", "Ä"},
    {"SharpS", "ß"},
    {"CapitalSharpS", "ẞ"},
    {"GreekCapital", "Σ"},
    {"LongerFolding", "Ⱥ"},
    {"ShorterFolding", "Ɐ"},
    {"FoldsToAscii", "ſ"},
    {"KelvinSign", "\u212A"},
    {"NoBreakSpace", "\u00A0"},
    {"Euro", "€"},
    {"Emoji", "😀"},
    {"DeseretCapital", "\U00010400"},
    {"HighestCodePoint", "\U0010FFFF"},
    {"InvalidByte", "\xFF"},
    {"CutOffTwoByte", "\xC3"},
    {"CutOffThreeByte", "\xE2\x82"},
    {"Surrogate", "\xED\xA0\x80"},
    {"LoneContinuation", "\x80"},
    {"Nul", "\0"s},
};

// The piece at every place of an eight-byte block, between, before and after ASCII runs, many
// times in a row, and last.
std::string MixedText(const std::string& piece) {
    std::string text;
    // The run of X grows from nothing to two full blocks and one byte more, so the piece follows
    // ASCII runs shorter than, equal to and longer than a block.
    for (int offset = 0; offset <= 17; ++offset) {
        text += Repeat("X", offset) + piece + "Haushalt UND Finanzen" + piece + piece + "Z\r\n";
    }
    // With a one-byte piece the repeated group is 11 bytes long, so its place in an eight-byte
    // block moves on by three each time and takes all eight values. The piece at the very end lets
    // a cut-off sequence meet the end of the text.
    return text + Repeat(piece, 500) + Repeat(piece + "ABCDEFGHIJ", 300) + piece;
}

std::string PieceName(const testing::TestParamInfo<PieceCase>& info) {
    return info.param.name;
}

class FoldCaseMixedTest : public testing::TestWithParam<PieceCase> {};

TEST_P(FoldCaseMixedTest, LongTextFoldsLikeEachCharacterAlone) {
    const std::string text = MixedText(GetParam().piece);
    EXPECT_EQ(platform::FoldCase(text), FoldEachCharacterAlone(text));
}

INSTANTIATE_TEST_SUITE_P(Pieces, FoldCaseMixedTest, testing::ValuesIn(kMixedPieces), PieceName);

// Every piece beside every other, with ASCII runs of changing length between them.
TEST(FoldCaseTest, MixedTextFoldsLikeEachCharacterAlone) {
    // No piece begins with a continuation byte, so joining two of them never completes a cut-off
    // sequence, and the expected result stays that of the single pieces.
    const std::string pieces[] = {"Ä", "ß", "ẞ", "Ⱥ", "Ɐ", "ſ", "\u212A", "€", "😀", "\xFF", "\xC3", "\xE2\x82", "Ω"};
    std::string text;
    std::size_t run = 0;
    for (const std::string& first : pieces) {
        for (const std::string& second : pieces) {
            // The sentence has 19 characters, so run % 20 gives every length from none to the
            // whole. The 13 pieces per round do not divide 20, so the lengths shift from one first
            // piece to the next.
            text += first + second + std::string("Beschluss DES Rates").substr(0, run % 20);
            ++run;
        }
    }
    EXPECT_EQ(platform::FoldCase(text), FoldEachCharacterAlone(text));
}

TEST(IsAsciiTest, FindsAHighByteAnywhere) {
    EXPECT_TRUE(platform::IsAscii(""));
    EXPECT_TRUE(platform::IsAscii("Beschluss des Vorstands"));
    // Positions inside and after the eight-byte blocks.
    for (std::size_t at = 0; at < 20; ++at) {
        // Twenty bytes are two blocks and a rest of four, and 0x80 is the lowest byte that is not
        // ASCII.
        std::string text(20, 'x');
        text[at] = '\x80';
        EXPECT_FALSE(platform::IsAscii(text)) << at;
    }
}

class Latin1Test : public testing::TestWithParam<TextCase> {};

// The expected text holds Latin-1 bytes, not UTF-8.
TEST_P(Latin1Test, KeepsEveryCharacter) {
    EXPECT_EQ(platform::ToLatin1WithReferences(GetParam().input), GetParam().expected);
}

// U+00FF is the last character that becomes a single byte; U+0100 is written as &#256;. A byte
// that belongs to no valid character becomes &#65533; on its own, so the two bytes E2 82 give two
// references. In the last row four bytes become 8 + 7, so 1200 bytes grow to 4500.
INSTANTIATE_TEST_SUITE_P(
    Texts, Latin1Test,
    testing::Values(TextCase{"Ascii", "<td>Haushalt</td>", "<td>Haushalt</td>"},
                    TextCase{"Umlauts", "Größe Übung",
                             "Gr\xF6\xDF"
                             "e \xDC"
                             "bung"},
                    TextCase{"LastLatin1Character", "ÿ", "\xFF"}, TextCase{"NoBreakSpace", "\u00A0", "\xA0"},
                    TextCase{"FirstCharacterBeyond", "\u0100", "&#256;"}, TextCase{"Euro", "5 €", "5 &#8364;"},
                    TextCase{"Emoji", "😀!", "&#128512;!"},
                    TextCase{"InvalidByte",
                             "a\xFF"
                             "b",
                             "a&#65533;b"},
                    TextCase{"CutOffSequence", "\xE2\x82", "&#65533;&#65533;"}, TextCase{"NulKept", "a\0b"s, "a\0b"s},
                    TextCase{"LongestReference", "\U0010FFFF", "&#1114111;"},
                    TextCase{"LeadWithoutContinuation", "\xC3Z", "&#65533;Z"},
                    TextCase{"Overlong", "\xC1\xBF", "&#65533;&#65533;"},
                    TextCase{"ReferencesOutgrowTheText", Repeat("\xFF€", 300), Repeat("&#65533;&#8364;", 300)}),
    RowName);

class Latin1MixedTest : public testing::TestWithParam<PieceCase> {};

TEST_P(Latin1MixedTest, LongTextConvertsLikeEachCharacterAlone) {
    const std::string text = MixedText(GetParam().piece);
    EXPECT_EQ(platform::ToLatin1WithReferences(text), EachCharacterAlone(text, platform::ToLatin1WithReferences));
}

INSTANTIATE_TEST_SUITE_P(Pieces, Latin1MixedTest, testing::ValuesIn(kMixedPieces), PieceName);

// The text already there ends in the byte FC, which is Latin-1 and no valid UTF-8: if the append
// converted the whole buffer again, it would turn into a reference. The 40 stray bytes add 320
// bytes, far more than the input's length.
TEST(Latin1Test, AppendKeepsWhatIsThere) {
    std::string out = "<td>\xFC";
    platform::AppendLatin1WithReferences(out, "Größe 5 €");
    platform::AppendLatin1WithReferences(out, "");
    platform::AppendLatin1WithReferences(out, Repeat("\xFF", 40));
    EXPECT_EQ(out,
              "<td>\xFCGr\xF6\xDF"
              "e 5 &#8364;" +
                  Repeat("&#65533;", 40));
}

struct CodePageCase {
    const char* name;
    unsigned char byte;
    const char* utf8;
};

class Windows1252Test : public testing::TestWithParam<CodePageCase> {};

TEST_P(Windows1252Test, MapsLikeWindows) {
    EXPECT_EQ(platform::Windows1252ToUtf8(std::string(1, static_cast<char>(GetParam().byte))), GetParam().utf8);
}

// Windows-1252 leaves 81, 8D, 8F, 90 and 9D undefined; here they become the control characters of
// the same number, so that no byte is lost.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Windows1252Test,
    testing::Values(CodePageCase{"Euro", 0x80, "€"}, CodePageCase{"Undefined81", 0x81, "\u0081"},
                    CodePageCase{"LowQuote", 0x84, "„"}, CodePageCase{"Ellipsis", 0x85, "…"},
                    CodePageCase{"SCaron", 0x8A, "Š"}, CodePageCase{"Undefined8D", 0x8D, "\u008D"},
                    CodePageCase{"Undefined8F", 0x8F, "\u008F"}, CodePageCase{"Undefined90", 0x90, "\u0090"},
                    CodePageCase{"LeftQuote", 0x93, "“"}, CodePageCase{"EnDash", 0x96, "–"},
                    CodePageCase{"TradeMark", 0x99, "™"}, CodePageCase{"Undefined9D", 0x9D, "\u009D"},
                    CodePageCase{"YDiaeresis", 0x9F, "Ÿ"}, CodePageCase{"NoBreakSpace", 0xA0, "\u00A0"},
                    CodePageCase{"AUmlaut", 0xC4, "Ä"}, CodePageCase{"SharpS", 0xDF, "ß"},
                    CodePageCase{"LastByte", 0xFF, "ÿ"}, CodePageCase{"Ascii", 'A', "A"}),
    [](const testing::TestParamInfo<CodePageCase>& info) { return info.param.name; });

// Long texts go in blocks and words; the result must be each byte's own, wherever it stands.
TEST(Windows1252Test, LongTextIsItsBytesConvertedOneByOne) {
    std::string bytes;
    std::string expected;
    unsigned state = 1;
    // The length is odd, so steps of any even width leave a rest that has to be converted too.
    for (int i = 0; i < 20011; ++i) {
        // A fixed start value and unsigned arithmetic, which wraps by definition, give the same
        // bytes in every run.
        state = state * 1103515245u + 12345u;
        // Mostly ASCII, as register files are, with every byte somewhere.
        const auto byte = static_cast<char>((state >> 16) % 4 == 0 ? (state >> 8) & 0xFF : 'a' + (state >> 8) % 26);
        bytes += byte;
        expected += platform::Windows1252ToUtf8(std::string(1, byte));
    }
    EXPECT_EQ(platform::Windows1252ToUtf8(bytes), expected);
}

// Each byte becomes three, so the result has 30000 bytes; an output buffer sized for less growth
// would fail here.
TEST(Windows1252Test, TextOfThreeByteCharactersOnly) {
    std::string expected;
    for (int i = 0; i < 10000; ++i) {
        expected += "€";
    }
    EXPECT_EQ(platform::Windows1252ToUtf8(std::string(10000, '\x80')), expected);
}

TEST(Windows1252Test, EveryByteBecomesOneValidCharacter) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    const std::string utf8 = platform::Windows1252ToUtf8(bytes);
    EXPECT_TRUE(platform::IsValidUtf8(utf8));
    EXPECT_EQ(platform::CharacterCount(utf8), 256u);
    // The Latin-1 half goes back unchanged; the 0x80..0x9F block takes references where it left
    // Latin-1.
    const std::string latin1 = platform::ToLatin1WithReferences(utf8);
    EXPECT_EQ(latin1.substr(0, 0x80), bytes.substr(0, 0x80));
    // The 96 bytes from A0 to FF are the same in Windows-1252 and Latin-1.
    EXPECT_TRUE(latin1.ends_with(bytes.substr(0xA0)));
    // Bytes 80, 81 and 82 in a row: 80 is the euro sign and 82 is U+201A, both outside Latin-1,
    // while 81 became U+0081 and returns as a single byte.
    EXPECT_TRUE(latin1.find("&#8364;\x81&#8218;") != std::string::npos);
}

}  // namespace
