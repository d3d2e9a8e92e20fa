#pragma once

// What the data-packet reader and writer share: attribute names and the text conventions.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace reg::datapacket {

// Our six fields in register order; each is a FIELD's attrname and a ROW attribute.
inline constexpr std::string_view kFieldNames[] = {"ID", "Speziell", "Datum", "Titel", "Stichworte", "Beschreibung"};
inline constexpr std::size_t kFieldCount = std::size(kFieldNames);
enum FieldIndex : std::size_t { kId, kSpeziell, kDatum, kTitel, kStichworte, kBeschreibung };

// XML 1.0 cannot hold the C0 controls other than TAB, LF and CR, not even as character
// references. To keep them, a text writes such a control as U+10FFFD (the last private-use
// character) followed by its caret letter: 0x01 is U+10FFFD 'A', 0x00 is U+10FFFD '@', 0x1F is
// U+10FFFD '_'; a literal U+10FFFD is doubled. The reader undoes exactly this and keeps
// U+10FFFD before anything else as it stands, so every text survives a round trip and the file
// stays well-formed. The noncharacters U+FFFE and U+FFFF, which XML excludes as well, are no
// text; both sides turn them into U+FFFD, as they do with bytes that are not UTF-8.
inline constexpr std::string_view kControlEscape = "\xF4\x8F\xBF\xBD";
inline constexpr char kFirstCaretLetter = '@';

inline constexpr bool IsEscapedControl(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at `p` (1..4), or 0 when the bytes there are none:
// overlong forms, surrogates, code points above U+10FFFF and cut sequences are refused.
inline std::size_t Utf8SequenceLength(const char* p, const char* end) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    const unsigned char lead = byte(0);
    const auto left = static_cast<std::size_t>(end - p);
    const auto continuation = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !continuation(1) || !continuation(2)) {
            return 0;
        }
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0)) {
            return 0;
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)) {
            return 0;
        }
        return 4;
    }
    return 0;
}

// U+FFFE or U+FFFF as a three-byte sequence.
inline bool IsNoncharacter(const char* p, std::size_t length) {
    return length == 3 && static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBF &&
           static_cast<unsigned char>(p[2]) >= 0xBE;
}

// Eight bytes at a time: the texts are long and mostly ASCII.
inline constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

inline std::uint64_t LoadWord(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Non-zero when a byte of `word` is zero.
inline constexpr std::uint64_t ZeroByteBits(std::uint64_t word) {
    return (word - kEveryByte) & ~word & kHighBits;
}

// Whether a well-formed two-byte sequence stands at `p` (a lead byte from 0x80 on).
inline bool IsTwoByteSequence(const char* p, const char* end) {
    const auto lead = static_cast<unsigned char>(p[0]);
    return lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80;
}

// The first byte from `p` on that starts neither ASCII nor a well-formed two-byte sequence, or
// with `kToZero` is a zero byte. The texts are German: an umlaut every few words would stop a
// scan for ASCII alone that often.
template <bool kToZero = false>
const char* SkipCommonText(const char* p, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time, always: neither whether a block holds umlauts (which could not be
    // predicted) nor where its last sequence ends (which would hold up the next load) decides
    // the step. A lead byte in a block's last place expects a continuation first in the next.
    unsigned pendingLead = 0;
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        // As signed bytes, continuation bytes 0x80..0xBF are below -64 and lead bytes 0xC2..0xDF
        // lie from -62 to -33.
        const auto continuations = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))));
        const auto leads = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)))));
        const unsigned expected = ((leads << 1) | pendingLead) & 0xFFFF;
        unsigned faults = (high & ~continuations & ~leads) | (continuations ^ expected);
        if constexpr (kToZero) {
            faults |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        }
        if (faults != 0) {
            // Where a continuation byte is missing, the sequence begins one byte earlier.
            const auto at = static_cast<unsigned>(std::countr_zero(faults));
            return p + at - ((expected >> at) & 1);
        }
        pendingLead = leads >> 15;
        p += 16;
    }
    p -= pendingLead;
#endif
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            if (kToZero && *p == '\0') {
                break;
            }
            ++p;
        } else if (IsTwoByteSequence(p, end)) {
            p += 2;
        } else {
            break;
        }
    }
    return p;
}

inline bool IsUtf8(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while ((p = SkipCommonText(p, end)) < end) {
        const std::size_t length = Utf8SequenceLength(p, end);
        if (length == 0) {
            return false;
        }
        p += length;
    }
    return true;
}

}  // namespace reg::datapacket
