#include "platform/TextSearch.h"

#include <algorithm>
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

// U+017F is C5 BF and U+212A is E2 84 AA in UTF-8.
bool CharacterFoldingToAsciiAt(const unsigned char* data, std::size_t size, std::size_t at) {
    if (data[at] == 0xC5) {
        return at + 1 < size && data[at + 1] == 0xBF;
    }
    return data[at] == 0xE2 && at + 2 < size && data[at + 1] == 0x84 && data[at + 2] == 0xAA;
}

// The one scan behind the finds: kCaseless compares ASCII letters without case (the needle is
// folded); kWatchFolding also stops, returning kFoldingSeen, at the first place that begins a
// character folding to ASCII, so a filter reads each text once for both questions.
constexpr std::size_t kFoldingSeen = std::string_view::npos - 1;

template <bool kCaseless>
bool EqualsAt(const char* text, std::string_view needle) {
    if constexpr (kCaseless) {
        return EqualsCaselessAt(text, needle);
    } else {
        return std::memcmp(text, needle.data(), needle.size()) == 0;
    }
}

template <bool kCaseless, bool kWatchFolding>
std::size_t Find(std::string_view text, std::string_view foldedAscii, std::size_t from) {
    const std::size_t size = text.size();
    const std::size_t length = foldedAscii.size();
    if (length == 0 || length > size || from > size - length) {
        if (kWatchFolding && HoldsCharacterFoldingToAscii(text.substr(std::min(from, size)))) {
            return kFoldingSeen;
        }
        return length == 0 && from <= size ? from : std::string_view::npos;
    }
    const char* data = text.data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const char first = foldedAscii.front();
    const char last = foldedAscii.back();
    std::size_t at = from;
#if defined(__SSE2__)
    // Sixteen places at a time: only where the needle's first and last byte both fit is the rest
    // compared. Setting bit 0x20 turns "A".."Z" into "a".."z" and no other byte into a lower-case
    // letter, so a letter is compared without case by one OR.
    const __m128i firstWanted = _mm_set1_epi8(first);
    const __m128i lastWanted = _mm_set1_epi8(last);
    const __m128i firstCase = _mm_set1_epi8(kCaseless && IsLowerLetter(first) ? 0x20 : 0);
    const __m128i lastCase = _mm_set1_epi8(kCaseless && IsLowerLetter(last) ? 0x20 : 0);
    const __m128i longSLead = _mm_set1_epi8(static_cast<char>(0xC5));
    const __m128i kelvinLead = _mm_set1_epi8(static_cast<char>(0xE2));
    for (; at + length + 15 <= size; at += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, firstCase), firstWanted),
                                            _mm_cmpeq_epi8(_mm_or_si128(tails, lastCase), lastWanted))));
        if constexpr (kWatchFolding) {
            auto leads = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(heads, longSLead), _mm_cmpeq_epi8(heads, kelvinLead))));
            for (; leads != 0; leads &= leads - 1) {
                if (CharacterFoldingToAsciiAt(bytes, size, at + static_cast<std::size_t>(std::countr_zero(leads)))) {
                    return kFoldingSeen;
                }
            }
        }
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t hit = at + static_cast<std::size_t>(std::countr_zero(candidates));
            if (EqualsAt<kCaseless>(data + hit, foldedAscii)) {
                return hit;
            }
        }
    }
#endif
    for (; at < size; ++at) {
        if (kWatchFolding && CharacterFoldingToAsciiAt(bytes, size, at)) {
            return kFoldingSeen;
        }
        if (at + length <= size && (kCaseless ? LowerAscii(data[at]) : data[at]) == first &&
            EqualsAt<kCaseless>(data + at, foldedAscii)) {
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::size_t FindBytes(std::string_view text, std::string_view needle, std::size_t from) {
    return Find<false, false>(text, needle, from);
}

std::size_t FindAsciiCaseless(std::string_view text, std::string_view foldedAscii, std::size_t from) {
    return Find<true, false>(text, foldedAscii, from);
}

bool MayHoldWhenFolded(std::string_view text, std::string_view foldedAscii) {
    return Find<true, true>(text, foldedAscii, 0) != std::string_view::npos;
}

bool HoldsCharacterFoldingToAscii(std::string_view text) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (CharacterFoldingToAsciiAt(data, text.size(), at)) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
