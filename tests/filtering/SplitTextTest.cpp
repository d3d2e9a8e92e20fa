/*
 * Tests two ways of cutting a text at separators: SplitText, which returns the pieces up to a
 * limit, and ForEachKeyword, which hands the non-empty comma pieces to a callback. Tables of named
 * cases fix the behaviour at the edges, with SplitText supplying the expected keywords. The last
 * test compares both with LiteralSplitText, a plain search-and-cut loop, over every short text
 * from a small alphabet. Many texts are laid out so that commas and two-byte umlauts fall on
 * either side of an eight-byte boundary.
 */
#include "filtering/SplitText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace filtering {
namespace {

// A limit of 0 means no limit, a negative one gives no pieces, and a positive one is the greatest
// number of pieces. The name also becomes part of the test's name, so it may hold only letters and
// digits.
struct SplitCase {
    const char* name;
    std::string_view separator;
    // An owning string, unlike the separator, because some cases build their text at run time.
    std::string text;
    int limit;
    std::vector<std::string> pieces;

    // GoogleTest finds this by argument-dependent lookup and reports the case by its name.
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class SplitTextTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, GivesThePieces) {
    const SplitCase& c = GetParam();
    EXPECT_THAT(SplitText(c.separator, c.text, c.limit), testing::ElementsAreArray(c.pieces));
}

// In ",,," the separator ",," is found at 0 and the search resumes at 2, leaving "," as the last
// piece. In "a,b,c,d,e,f,g,h,i" with limit 7 the sixth and last cut is at byte 11, inside the
// second word. In "abcdefg, h, " the two-byte separator covers bytes 7 and 8, one on each side of
// the edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTextTest,
    testing::Values(
        SplitCase{"NoLimitCutsAtEverySeparator", ",", "a,b,c", 0, {"a", "b", "c"}},
        SplitCase{"LimitKeepsTheRestInTheLastPiece", ",", "a,b,c", 2, {"a", "b,c"}},
        SplitCase{"LimitOneGivesTheWholeText", ",", "a,b", 1, {"a,b"}},
        SplitCase{"LimitAboveThePiecesChangesNothing", ",", "a,b", 5, {"a", "b"}},
        SplitCase{"LastPieceByLimitKeepsTrailingSeparator", ",", "a,b,", 2, {"a", "b,"}},
        SplitCase{"LeadingSeparatorGivesEmptyFirstPiece", ",", ",a", 0, {"", "a"}},
        SplitCase{"TrailingSeparatorGivesNoEmptyLastPiece", ",", "a,", 0, {"a"}},
        SplitCase{"SeparatorsInARowGiveEmptyPiece", ",", "a,,b", 0, {"a", "", "b"}},
        SplitCase{"OnlyTheSeparatorGivesOneEmptyPiece", ",", ",", 0, {""}},
        SplitCase{"EmptyTextGivesNoPiece", ",", "", 0, {}}, SplitCase{"NegativeLimitGivesNoPiece", ",", "a,b", -1, {}},
        SplitCase{"EmptySeparatorGivesTheWholeText", "", "a,b", 0, {"a,b"}},
        SplitCase{"LongSeparatorIsCutOutWhole", ", ", "a, b", 0, {"a", "b"}},
        SplitCase{"SearchGoesOnAfterTheOccurrence", ",,", ",,,", 0, {"", ","}},
        SplitCase{"PiecesKeepBlanksAndUmlauts", ",", " Öl ,bau", 0, {" Öl ", "bau"}},
        SplitCase{"BlanksAroundCommasStayInThePieces", ",", "a , b", 0, {"a ", " b"}},
        SplitCase{"BlankBetweenCommasIsAPiece", ",", ", ,", 0, {"", " "}},
        SplitCase{"SemicolonDoesNotCutAtComma", ",", "a;b,c", 0, {"a;b", "c"}},
        SplitCase{"SemicolonSeparatorCutsOnlyThere", ";", "a;b,c;", 0, {"a", "b,c"}},
        SplitCase{"LongTextEndingInASeparator", ",", std::string(98, 'x') + ",", 0, {std::string(98, 'x')}},
        SplitCase{"LongTextOfEmptyPiecesEndingInASeparator", ",", std::string(99, ','), 0,
                  std::vector<std::string>(99)},
        SplitCase{"UmlautAcrossAWordEdgeBeforeAComma", ",", "abcdefgÄ,ö", 0, {"abcdefgÄ", "ö"}},
        SplitCase{"CommaFirstInAWordAfterAnUmlaut", ",", "abcdefÄ,ö", 0, {"abcdefÄ", "ö"}},
        SplitCase{"LimitReachedInALaterWord", ",", "a,b,c,d,e,f,g,h,i", 7, {"a", "b", "c", "d", "e", "f", "g,h,i"}},
        SplitCase{"LongSeparatorAcrossAWordEdge", ", ", "abcdefg, h, ", 0, {"abcdefg", "h"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The keyword lists cut with ForEachKeyword, eight bytes at a time; it must give SplitText's
// comma pieces less the empty ones, wherever the commas fall within and across the words.
struct KeywordCase {
    const char* name;
    // A view is enough here because the texts are all literals, which last as long as the program.
    std::string_view text;

    friend void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.name; }
};

class ForEachKeywordTest : public testing::TestWithParam<KeywordCase> {};

TEST_P(ForEachKeywordTest, GivesTheNonEmptyPiecesOfSplitText) {
    std::vector<std::string> expected;
    for (std::string& piece : SplitText(",", GetParam().text, 0)) {
        if (!piece.empty()) {
            expected.push_back(std::move(piece));
        }
    }
    std::vector<std::string> cut;
    // The pieces arrive as views, so each is turned into a string of its own before the
    // comparison.
    ForEachKeyword(GetParam().text, [&](std::string_view piece) { cut.emplace_back(piece); });
    EXPECT_EQ(cut, expected);
}

// "1234567,9" has its comma at byte 7, the last of the first word, and "12345678," at byte 8, the
// first of the second. In "eight ch,eight ch,eight ch" the pieces start at bytes 0, 9 and 18, so
// each lies differently within its word.
INSTANTIATE_TEST_SUITE_P(Texts, ForEachKeywordTest,
                         testing::Values(KeywordCase{"EmptyText", ""}, KeywordCase{"OnlyAComma", ","},
                                         KeywordCase{"OneShortWord", "a"},
                                         KeywordCase{"EmptyPiecesAtBothEnds", ",a,,b,"},
                                         KeywordCase{"BlanksAndUmlautsStay", "Bau, Öl ,Schulamt"},
                                         KeywordCase{"CommaInTheLastByteOfAWord", "1234567,9"},
                                         KeywordCase{"CommaFirstAfterAWord", "12345678,"},
                                         KeywordCase{"CommasOnly", ",,,,,,,,,,,,,,,,,"},
                                         KeywordCase{"PiecesAcrossWords", "abcdefg,hijklmno,pqrstuvwxyz,äöü,"},
                                         KeywordCase{"WholeWordsBetweenCommas", "eight ch,eight ch,eight ch"},
                                         KeywordCase{"NoCommaInSeveralWords", "no comma in a text longer than a word"},
                                         KeywordCase{"BlanksAroundCommas", "Bau , Öl,  ,Schulamt "},
                                         KeywordCase{"SemicolonIsPartOfAKeyword", "Bau;Öl,Schulamt;"},
                                         KeywordCase{"UmlautAcrossAWordEdge", "abcdefgÄ,ö,abcdeÜ,"},
                                         KeywordCase{"LongTextEndingInAComma",
                                                     "Haushalt,Bau, Finanzen,Schulamt,Ölheizung,Straße,Zoo,"
                                                     "Vereinsheim,Jugendarbeit,Sportplatz,Friedhof,"}),
                         [](const testing::TestParamInfo<KeywordCase>& info) { return std::string(info.param.name); });

// The steps as the design writes them, room reserved five pieces at a time.
std::vector<std::string> LiteralSplitText(std::string_view separator, std::string_view text, int limit) {
    std::vector<std::string> result;
    // Tested before the separator, so an empty text gives no piece even when the separator is
    // empty too.
    if (text.empty() || limit < 0) {
        return result;
    }
    // An empty separator would be found at place itself and never move it on, so the loop below
    // would not end.
    if (separator.empty()) {
        return {std::string(text)};
    }
    // The limit is not negative here, so the cast cannot wrap.
    std::size_t reserved = static_cast<std::size_t>(limit);
    std::size_t stored = 0;
    result.resize(reserved);
    std::size_t place = 0;
    while (place < text.size()) {
        const std::size_t found = text.find(separator, place);
        // With "a,b,c" and limit 2, the first piece is cut at the comma; for the second, stored +
        // 1 equals 2 and it takes the rest, "b,c".
        const bool toTheEnd =
            found == std::string_view::npos || (limit > 0 && stored + 1 == static_cast<std::size_t>(limit));
        // Happens only with limit 0: with a positive limit the last reserved slot takes the rest
        // of the text and ends the loop.
        if (stored == reserved) {
            reserved += 5;
            result.resize(reserved);
        }
        result[stored++] = std::string(toTheEnd ? text.substr(place) : text.substr(place, found - place));
        // After a separator at the very end, place equals the text's size and the loop stops,
        // which is why "a," gives no empty last piece.
        place = toTheEnd ? text.size() : found + separator.size();
    }
    // Drops the slots reserved but not filled: three pieces without a limit occupy three of five.
    result.resize(stored);
    return result;
}

// Every short text of separators, blanks, letters and umlauts, pushed across the edges of the
// eight-byte words by a prefix and with or without a separator at the end.
TEST(SplitTextLiteralTest, EqualsTheLiteralStepsAtEveryPlaceInAWord) {
    const std::vector<std::string> alphabet = {",", ";", " ", "a", "Ä"};
    std::vector<std::string> bodies = {""};
    // Each pass extends the bodies of the previous length, which lie between from and to, by every
    // letter. That gives 1 + 5 + 25 + 125 + 625 = 781 bodies.
    for (std::size_t from = 0, length = 1; length <= 4; ++length) {
        // Fixed before the inner loops add to the vector; otherwise a pass would go on to extend
        // its own results.
        const std::size_t to = bodies.size();
        for (std::size_t i = from; i < to; ++i) {
            for (const std::string& letter : alphabet) {
                bodies.push_back(bodies[i] + letter);
            }
        }
        from = to;
    }
    for (const std::string& body : bodies) {
        // Prefixes of 0 to 8 bytes start the body at every place in a word and at the start of the
        // next one.
        for (std::size_t prefix = 0; prefix <= 8; ++prefix) {
            for (const char* end : {"", ","}) {
                const std::string text = std::string(prefix, 'x') + body + end;
                for (std::string_view separator : {",", ";", ", "}) {
                    for (int limit : {-1, 0, 1, 2, 3}) {
                        ASSERT_EQ(SplitText(separator, text, limit), LiteralSplitText(separator, text, limit))
                            << '"' << separator << "\" in \"" << text << "\" limit " << limit;
                    }
                }
                std::vector<std::string> keywords;
                ForEachKeyword(text, [&](std::string_view piece) { keywords.emplace_back(piece); });
                std::vector<std::string> expected = LiteralSplitText(",", text, 0);
                // The literal steps keep empty pieces, while ForEachKeyword passes none on.
                std::erase(expected, std::string());
                ASSERT_EQ(keywords, expected) << '"' << text << '"';
            }
        }
    }
}

}  // namespace
}  // namespace filtering
