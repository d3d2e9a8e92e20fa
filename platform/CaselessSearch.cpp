#include "platform/CaselessSearch.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

bool IsLowerLetter(char c) {
    return c >= 'a' && c <= 'z';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether text[at..] begins with the folded needle, ASCII letters compared without case.
bool EqualsCaselessAt(const char* text, std::string_view foldedAscii) {
    for (std::size_t i = 0; i < foldedAscii.size(); ++i) {
        if (LowerAscii(text[i]) != foldedAscii[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t FindAsciiCaseless(std::string_view text, std::string_view foldedAscii, std::size_t from) {
    const std::size_t size = text.size();
    const std::size_t length = foldedAscii.size();
    if (length == 0 || length > size || from > size - length) {
        return length == 0 && from <= size ? from : std::string_view::npos;
    }
    const char* data = text.data();
    const char first = foldedAscii.front();
    const char last = foldedAscii.back();
    std::size_t at = from;
#if defined(__SSE2__)
    // Sixteen places at a time: only where the needle's first and last byte both fit is the rest
    // compared. Setting bit 0x20 turns "A".."Z" into "a".."z" and no other byte into a lower-case
    // letter, so a letter is compared without case by one OR.
    const __m128i firstWanted = _mm_set1_epi8(first);
    const __m128i lastWanted = _mm_set1_epi8(last);
    const __m128i firstCase = _mm_set1_epi8(IsLowerLetter(first) ? 0x20 : 0);
    const __m128i lastCase = _mm_set1_epi8(IsLowerLetter(last) ? 0x20 : 0);
    for (; at + length + 15 <= size; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, firstCase), firstWanted),
                                            _mm_cmpeq_epi8(_mm_or_si128(tails, lastCase), lastWanted))));
        while (candidates != 0) {
            const std::size_t hit = at + static_cast<std::size_t>(std::countr_zero(candidates));
            if (EqualsCaselessAt(data + hit, foldedAscii)) {
                return hit;
            }
            candidates &= candidates - 1;
        }
    }
#endif
    for (; at + length <= size; ++at) {
        if (LowerAscii(data[at]) == first && EqualsCaselessAt(data + at, foldedAscii)) {
            return at;
        }
    }
    return std::string_view::npos;
}

bool HoldsCharacterFoldingToAscii(std::string_view text) {
    // U+017F is C5 BF and U+212A is E2 84 AA in UTF-8.
    return memmem(text.data(), text.size(), "\xC5\xBF", 2) != nullptr ||
           memmem(text.data(), text.size(), "\xE2\x84\xAA", 3) != nullptr;
}

}  // namespace platform
