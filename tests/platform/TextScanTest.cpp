// The fast text kernels against the plain decoder (NextCodePoint) and plain byte loops: each
// piece of the table at every place of a sixteen-byte block, after ASCII and after umlauts, and
// every text cut at every length, so that block ends, a block's last lead byte and the scalar
// tail are all met.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/TextScan.h"
#include "platform/Utf8.h"

namespace {

using namespace std::string_literals;

struct ScanPiece {
    const char* name;
    // A std::string rather than a C string, because one piece contains a zero byte that has to
    // count as content.
    std::string bytes;
};

// Well-formed characters come first, among them both ends of the two-byte range, U+0080 and
// U+07FF. Then come sequences a decoder must refuse: overlong forms, leads and continuations
// without their partner, a cut character, a surrogate and values above U+10FFFF. The last rows
// hold stop bytes and, around the letters, '@', '[', '`' and '{', the direct neighbours of A to Z
// and a to z, which lowering must leave alone. The names become test names, so they have to be
// unique and alphanumeric.
const ScanPiece kPieces[] = {
    {"Ascii", "Satzung"},
    {"Umlaut", "ä"},
    {"LowestTwoByte", "\xC2\x80"},
    {"HighestTwoByte", "\xDF\xBF"},
    {"ThreeByte", "€"},
    {"FourByte", "😀"},
    {"OverlongTwoByte", "\xC0\xAF"},
    {"OverlongC1", "\xC1\xBF"},
    {"LeadWithoutContinuation", "\xC3z"},
    {"TwoLeads", "\xC3\xC3\xA4"},
    {"LoneContinuation", "\x80"},
    {"ContinuationAfterUmlaut", "ä\xA4"},
    {"CutThreeByte", "\xE2\x82"},
    {"Surrogate", "\xED\xA0\x80"},
    {"AboveUnicode", "\xF4\x90\x80\x80"},
    {"LeadF5", "\xF5\x80\x80\x80"},
    {"Latin1", "Gr\xF6\xDF"},
    {"Zero", "a\0b"s},
    {"Markup", "a&b<c"},
    {"Controls", "\t\n\x01\x7F"},
    {"UpperCase", "AZ@[`{"},
};

// PrintToString escapes what cannot be printed, so malformed pieces stay readable in the output.
void PrintTo(const ScanPiece& piece, std::ostream* os) {
    *os << testing::PrintToString(piece.bytes);
}

// Stops at markup and the controls, as the writer's scan does, to try a Stops with a mask.
struct TestStops {
    static constexpr bool At(unsigned char byte) { return byte < 0x20 || byte == '&' || byte == '<'; }
#if defined(__SSE2__)
    static unsigned Mask(__m128i bytes) {
        const __m128i markup =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')));
        // The comparison with 0x20 is signed, so bytes from 0x80 up count as negative and get
        // their bit set too, although At says false for them. This mask therefore suits only a
        // scan that asks it about ASCII bytes; HighAndLowStops shows the unsigned form.
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(markup, _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)))));
    }
#endif
};

// Stops at bytes on both sides of 0x80, for FindStop, whose mask is asked about every byte.
struct HighAndLowStops {
    static constexpr bool At(unsigned char byte) { return byte < 0x20 || byte == '&' || byte == 0xC3; }
#if defined(__SSE2__)
    static unsigned Mask(__m128i bytes) {
        // An unsigned "at most 0x1F", built from a minimum as SSE2 has no unsigned byte
        // comparison: 0x09 is its own minimum and matches, while 0xC3 becomes 0x1F and does not.
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
        const __m128i named = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC3))));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(controls, named)));
    }
#endif
};

// Gives the size of the text when nothing stops it, matching a kernel that returns its end
// pointer.
template <class Stop>
std::size_t PlainFindStop(std::string_view text, Stop stop) {
    std::size_t pos = 0;
    while (pos < text.size() && !stop(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    return pos;
}

// The plain SkipCommonText: the first character that is neither ASCII nor below U+0800 (a
// two-byte sequence) nor well-formed, or an ASCII byte that `stop` names.
template <class Stop>
std::size_t PlainCommonTextEnd(std::string_view text, Stop stop) {
    for (std::size_t pos = 0; pos < text.size();) {
        // NextCodePoint moves pos past what it read, so the start is kept: the result is where the
        // offending character begins, not where it ends.
        const std::size_t at = pos;
        const char32_t cp = platform::NextCodePoint(text, pos);
        // The check for ASCII has to come before the cast. U+0126 would otherwise be cut down to
        // 0x26, which is '&', and be taken for a stop.
        if (cp == platform::kInvalidCodePoint || cp >= 0x800 || (cp < 0x80 && stop(static_cast<unsigned char>(cp)))) {
            return at;
        }
    }
    return text.size();
}

bool PlainIsValid(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        if (platform::NextCodePoint(text, pos) == platform::kInvalidCodePoint) {
            return false;
        }
    }
    return true;
}

std::size_t PlainAsciiRunEnd(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) {
        ++pos;
    }
    return pos;
}

std::size_t PlainHighByteCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
    }
    return count;
}

std::string PlainLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // Written out instead of calling tolower, whose result depends on the C locale. Bytes of
        // multi-byte characters fall outside A to Z and stay as they are.
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    return lower;
}

class TextScanTest : public testing::TestWithParam<ScanPiece> {};

TEST_P(TextScanTest, KernelsAgreeWithThePlainDecoder) {
    const std::string& piece = GetParam().bytes;
    for (const std::string_view filler : {"x", "ü"}) {
        // Up to 35 bytes go before the first piece, more than two blocks of sixteen. Filler is
        // added whole, so with "ü" an offset of 3 gives four bytes, the same text as an offset of
        // 4.
        for (std::size_t offset = 0; offset < 36; ++offset) {
            std::string whole;
            while (whole.size() < offset) {
                whole += filler;
            }
            // The piece comes three times: after the filler, after a word of eight bytes, and
            // after 21 letters, a run longer than one block, where it ends the text.
            whole += piece + "Haushalt" + piece + std::string(21, 'y') + piece;
            for (std::size_t length = 0; length <= whole.size(); ++length) {
                // A copy of its own for each length, so the byte behind the end is the string's
                // terminator and not the next byte of whole. A kernel that looks too far cannot
                // complete a cut character by accident.
                const std::string text = whole.substr(0, length);
                const char* const begin = text.data();
                const char* const end = begin + text.size();
                // Adds the text to each failure below; the offsets alone would not tell which of
                // the many texts it was.
                SCOPED_TRACE(testing::PrintToString(text));
                EXPECT_EQ(platform::SkipCommonText(begin, end) - begin,
                          static_cast<std::ptrdiff_t>(PlainCommonTextEnd(text, [](unsigned char) { return false; })));
                EXPECT_EQ(
                    platform::SkipCommonText<platform::ZeroStops>(begin, end) - begin,
                    static_cast<std::ptrdiff_t>(PlainCommonTextEnd(text, [](unsigned char c) { return c == 0; })));
                EXPECT_EQ(platform::SkipCommonText<TestStops>(begin, end) - begin,
                          static_cast<std::ptrdiff_t>(PlainCommonTextEnd(text, TestStops::At)));
                EXPECT_EQ(platform::FindStop<HighAndLowStops>(begin, end) - begin,
                          static_cast<std::ptrdiff_t>(PlainFindStop(text, HighAndLowStops::At)));
                EXPECT_EQ(platform::IsValidUtf8(text), PlainIsValid(text));
                EXPECT_EQ(platform::AsciiRunEnd(begin, end) - begin,
                          static_cast<std::ptrdiff_t>(PlainAsciiRunEnd(text)));
                EXPECT_EQ(platform::HighByteCount(begin, end), PlainHighByteCount(text));
                // LoadWord reads eight bytes from end - 8, which in a shorter text would lie
                // before its start.
                if (text.size() >= 8) {
                    const std::uint64_t lowered = platform::LowerAsciiLetters(platform::LoadWord(end - 8));
                    char bytes[8];
                    // Copied back to bytes so that the check goes by place in memory.
                    std::memcpy(bytes, &lowered, sizeof bytes);
                    EXPECT_EQ(std::string_view(bytes, 8), PlainLowerAscii(text.substr(text.size() - 8)));
                    // The last byte is sure to be met.
                    const auto needle = static_cast<unsigned char>(text.back());
                    const std::uint64_t equal = platform::EqualByteBits(platform::LoadWord(end - 8), needle);
                    std::memcpy(bytes, &equal, sizeof bytes);
                    for (std::size_t i = 0; i < 8; ++i) {
                        const bool same = static_cast<unsigned char>(text[text.size() - 8 + i]) == needle;
                        // Each byte has to be exactly 0x80 or 0. Quick bit tricks for this can
                        // also mark the neighbour of a match, so the bytes that differ are checked
                        // as strictly as the equal ones.
                        EXPECT_EQ(static_cast<unsigned char>(bytes[i]), same ? 0x80 : 0) << i;
                    }
                }
            }
        }
    }
}

// Each piece is a test of its own, so a failing run names the kind of sequence that broke.
INSTANTIATE_TEST_SUITE_P(Pieces, TextScanTest, testing::ValuesIn(kPieces),
                         [](const testing::TestParamInfo<ScanPiece>& info) { return info.param.name; });

// Each stop mask answers for every byte value at every place of a block what its per-byte rule
// answers, with a byte that stops none of them around it.
template <class Stops>
void ExpectMaskAgreesWithTheRule(const char* name) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (std::size_t place = 0; place < 16; ++place) {
            std::string text(32, 'a');
            text[place] = static_cast<char>(byte);
            const bool stops = Stops::At(static_cast<unsigned char>(byte));
            const char* begin = text.data();
            EXPECT_EQ(platform::FindStop<Stops>(begin, begin + text.size()) - begin,
                      static_cast<std::ptrdiff_t>(stops ? place : text.size()))
                << name << " byte " << byte << " at " << place;
#if defined(__SSE2__)
            EXPECT_EQ(Stops::Mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(begin))), stops ? 1u << place : 0u)
                << name << " byte " << byte << " at " << place;
#endif
        }
    }
}

TEST(StopMasksTest, EachMaskAgreesWithItsRuleForEveryByte) {
    ASSERT_FALSE(platform::MarkupStops::At('a') || platform::ValueStops::At('a') || platform::AttentionStops::At('a'));
    ExpectMaskAgreesWithTheRule<platform::MarkupStops>("MarkupStops");
    ExpectMaskAgreesWithTheRule<platform::ValueStops>("ValueStops");
    ExpectMaskAgreesWithTheRule<platform::AttentionStops>("AttentionStops");
}

// Whole words are copied through the transform up to the first word with a high byte; the count
// ends in front of that byte, at every place in the word and after several words.
TEST(CopyAsciiWordsTest, CopiesWordsUpToTheFirstHighByte) {
    const auto upper = [](std::uint64_t word) { return word & ~(platform::kEveryByte * 0x20); };
    for (std::size_t length = 0; length <= 26; ++length) {
        for (std::size_t high = 0; high <= length; ++high) {
            std::string text(length, 'a');
            if (high < length) {
                text[high] = '\xC3';
            }
            std::string out(length + 8, '-');
            const std::size_t done =
                platform::CopyAsciiWords(text.data(), text.data() + text.size(), out.data(), upper);
            // Only whole words are looked at.
            const std::size_t expected = std::min(high, length / 8 * 8);
            EXPECT_EQ(done, expected) << length << " " << high;
            EXPECT_EQ(out.substr(0, done), std::string(done, 'A')) << length << " " << high;
        }
    }
}

}  // namespace
