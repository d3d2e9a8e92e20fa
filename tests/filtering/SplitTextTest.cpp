/*
 * Checks how a text is cut at a separator, and that the keyword cutter agrees with that cutting.
 * The first table compares SplitText with pieces written out by hand. The second has no expected
 * pieces of its own: it takes SplitText's result for a comma without a limit, drops the empty
 * pieces and demands the same from ForEachKeyword. A change to the rules of SplitText therefore
 * shows in both tables.
 */
#include "filtering/SplitText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace filtering {
namespace {

struct SplitCase {
    const char* name;
    std::string_view separator;
    std::string_view text;
    // Zero sets no limit. A positive number is the most pieces given, the last of them holding the
    // uncut rest. With a negative number the table expects no piece at all.
    int limit;
    std::vector<std::string> pieces;

    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class SplitTextTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTextTest, GivesThePieces) {
    const SplitCase& c = GetParam();
    EXPECT_THAT(SplitText(c.separator, c.text, c.limit), testing::ElementsAreArray(c.pieces));
}

// An empty piece is kept at the front and in the middle but dropped at the end, so "a," gives one
// piece and "," gives one empty piece. When the limit ends the cutting, the rest stays as it is:
// "a,b," with limit 2 gives "a" and "b,". For ",,,." cut at ",," see the case without the full
// stop: the first two commas are used up, leaving an empty piece and ",".
INSTANTIATE_TEST_SUITE_P(Cases, SplitTextTest,
                         testing::Values(SplitCase{"NoLimitCutsAtEverySeparator", ",", "a,b,c", 0, {"a", "b", "c"}},
                                         SplitCase{"LimitKeepsTheRestInTheLastPiece", ",", "a,b,c", 2, {"a", "b,c"}},
                                         SplitCase{"LimitOneGivesTheWholeText", ",", "a,b", 1, {"a,b"}},
                                         SplitCase{"LimitAboveThePiecesChangesNothing", ",", "a,b", 5, {"a", "b"}},
                                         SplitCase{
                                             "LastPieceByLimitKeepsTrailingSeparator", ",", "a,b,", 2, {"a", "b,"}},
                                         SplitCase{"LeadingSeparatorGivesEmptyFirstPiece", ",", ",a", 0, {"", "a"}},
                                         SplitCase{"TrailingSeparatorGivesNoEmptyLastPiece", ",", "a,", 0, {"a"}},
                                         SplitCase{"SeparatorsInARowGiveEmptyPiece", ",", "a,,b", 0, {"a", "", "b"}},
                                         SplitCase{"OnlyTheSeparatorGivesOneEmptyPiece", ",", ",", 0, {""}},
                                         SplitCase{"EmptyTextGivesNoPiece", ",", "", 0, {}},
                                         SplitCase{"NegativeLimitGivesNoPiece", ",", "a,b", -1, {}},
                                         SplitCase{"EmptySeparatorGivesTheWholeText", "", "a,b", 0, {"a,b"}},
                                         SplitCase{"LongSeparatorIsCutOutWhole", ", ", "a, b", 0, {"a", "b"}},
                                         SplitCase{"SearchGoesOnAfterTheOccurrence", ",,", ",,,", 0, {"", ","}},
                                         SplitCase{"PiecesKeepBlanksAndUmlauts", ",", " Öl ,bau", 0, {" Öl ", "bau"}}),
                         [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The keyword lists cut with ForEachKeyword, eight bytes at a time; it must give SplitText's
// comma pieces less the empty ones, wherever the commas fall within and across the words.
struct KeywordCase {
    const char* name;
    std::string_view text;

    friend void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.name; }
};

class ForEachKeywordTest : public testing::TestWithParam<KeywordCase> {};

TEST_P(ForEachKeywordTest, GivesTheNonEmptyPiecesOfSplitText) {
    std::vector<std::string> expected;
    // The reference is not const, so that the kept strings can be moved out of the temporary
    // vector, which lives until the loop ends.
    for (std::string& piece : SplitText(",", GetParam().text, 0)) {
        if (!piece.empty()) {
            expected.push_back(std::move(piece));
        }
    }
    std::vector<std::string> cut;
    // Each view is copied into a string of its own, so the comparison does not depend on how long
    // the views stay valid.
    ForEachKeyword(GetParam().text, [&](std::string_view piece) { cut.emplace_back(piece); });
    EXPECT_EQ(cut, expected);
}

// The texts put commas at the edges of the eight-byte words. In "1234567,9" the comma is byte 8,
// the last of the first word; in "12345678," it is byte 9, the first after it. "eight ch" is eight
// bytes long, so each comma behind it shifts the next piece by one byte against the words.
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
                                         KeywordCase{"NoCommaInSeveralWords", "no comma in a text longer than a word"}),
                         [](const testing::TestParamInfo<KeywordCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace filtering
