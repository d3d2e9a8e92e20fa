#include "platform/TextSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CaseFolding.h"

namespace {

// The fast comparisons of stored texts against folded ones must give what comparing the folded
// copies gives, for texts made of the characters that make folding hard: ASCII letters of both
// cases, umlauts, ß and ẞ (longer when folded), the Kelvin sign and the long s (fold to ASCII),
// a character that folds to a longer encoding (U+023A), and a stray byte.
std::string RandomText(std::mt19937& random) {
    static const std::vector<std::string> pieces = {"a",
                                                    "A",
                                                    "k",
                                                    "K",
                                                    "s",
                                                    "S",
                                                    "n",
                                                    "N",
                                                    "l",
                                                    "%",
                                                    " ",
                                                    "\xC3\xA4",
                                                    "\xC3\x84",
                                                    "\xC3\x9F",
                                                    "\xE1\xBA\x9E",
                                                    "\xE2\x84\xAA",
                                                    "\xC5\xBF",
                                                    "\xC8\xBA",
                                                    "\xE2\x82\xAC",
                                                    "\xFF"};
    std::uniform_int_distribution<std::size_t> length(0, 12);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) {
        text += pieces[piece(random)];
    }
    return text;
}

TEST(CaselessSearch, AgreesWithComparingFoldedCopies) {
    std::mt19937 random(20261222);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(random);
        const std::string folded = platform::FoldCase(text);
        const std::string other = platform::FoldCase(RandomText(random));
        EXPECT_EQ(platform::FoldedEquals(text, other), folded == other) << text << " / " << other;
        EXPECT_EQ(platform::FoldedStartsWith(text, other), folded.starts_with(other)) << text << " / " << other;
        EXPECT_TRUE(platform::FoldedEquals(text, folded)) << text;

        // An ASCII needle: found in place exactly where the folded copy has it, unless a
        // character that folds to ASCII made it.
        std::string needle;
        for (char c : other) {
            if (static_cast<unsigned char>(c) < 0x80) {
                needle += c;
            }
        }
        if (needle.empty()) {
            continue;
        }
        const bool inFolded = folded.find(needle) != std::string::npos;
        EXPECT_EQ(platform::FindBytes(folded, needle), folded.find(needle)) << folded << " / " << needle;
        const bool inPlace = platform::FindAsciiCaseless(text, needle) != std::string_view::npos;
        const bool holds = platform::HoldsCharacterFoldingToAscii(text);
        if (holds) {
            EXPECT_TRUE(!inPlace || inFolded) << text << " / " << needle;
        } else {
            EXPECT_EQ(inPlace, inFolded) << text << " / " << needle;
        }
        EXPECT_EQ(platform::MayHoldWhenFolded(text, needle), inPlace || holds) << text << " / " << needle;
    }
}

struct FindCase {
    const char* name;
    std::string_view text;
    std::string_view needle;
    std::size_t from;
    std::size_t expected;
};

class FindAsciiCaselessTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindAsciiCaselessTest, FindsFirstPlace) {
    EXPECT_EQ(platform::FindAsciiCaseless(GetParam().text, GetParam().needle, GetParam().from), GetParam().expected);
}

constexpr std::size_t kNone = std::string_view::npos;

INSTANTIATE_TEST_SUITE_P(
    Cases, FindAsciiCaselessTest,
    testing::Values(FindCase{"UpperCaseText", "DIE KANALSANIERUNG", "kanal", 0, 4},
                    FindCase{"NonLettersExactly", "a@b`c", "`c", 0, 3},
                    FindCase{"AtSignIsNoBacktick", "a@c", "`c", 0, kNone},
                    FindCase{"FromSkipsEarlierHit", "abab", "ab", 1, 2},
                    FindCase{"NeedleAtTheEnd", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxyZ", "yz", 0, 37},
                    FindCase{"HitAcrossTheSixteenByteSteps", "0123456789abcdeFGhij", "fgh", 0, 15},
                    FindCase{"AfterUmlauts", "\xC3\xA4\xC3\x84Kanal", "kanal", 0, 4},
                    FindCase{"LongerThanText", "ab", "abc", 0, kNone}, FindCase{"SingleByte", "xyZ", "z", 0, 2}),
    [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

}  // namespace

TEST(CaselessSearch, SeesCharactersFoldingToAsciiAnywhere) {
    // Longer texts than the random ones, so the sixteen-byte steps and the rest are both read.
    const std::string padding(37, 'x');
    for (std::size_t at = 0; at <= padding.size(); ++at) {
        for (std::string_view character : {"\xC5\xBF", "\xE2\x84\xAA"}) {
            std::string text = padding;
            text.insert(at, character);
            EXPECT_TRUE(platform::HoldsCharacterFoldingToAscii(text)) << at;
            EXPECT_TRUE(platform::MayHoldWhenFolded(text, "kq")) << at;
            EXPECT_FALSE(platform::MayHoldWhenFolded(padding, "kq")) << at;
        }
    }
    // Their lead bytes alone, or other characters with them, are not enough.
    for (const std::string& text : {padding + "\xE2\x82\xAC \xC5\xBE \xE2\x84\xA2 \xC5", padding + "\xE2\x84"}) {
        EXPECT_FALSE(platform::HoldsCharacterFoldingToAscii(text));
        EXPECT_FALSE(platform::MayHoldWhenFolded(text, "kq"));
        EXPECT_TRUE(platform::MayHoldWhenFolded(text + "KQ", "kq"));
    }
}
