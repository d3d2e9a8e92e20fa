#pragma once

// The fast text kernels, in this one place: bytes eight at a time in a 64-bit word, and UTF-8
// sixteen at a time with SSE2. Texts are long and mostly ASCII with an umlaut every few words,
// which is what they are made for. Each has a plain twin (Utf8.h or a loop over bytes) that
// TextScanTest holds it to. The figures they serve are in docs/architecture.md.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Utf8.h"

namespace platform {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

inline std::uint64_t LoadWord(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Bit 7 of each byte of `word` that equals `byte`; exact for every byte, as no addition carries
// into the next one.
inline constexpr std::uint64_t EqualByteBits(std::uint64_t word, unsigned char byte) {
    const std::uint64_t difference = word ^ (kEveryByte * byte);
    return ~(((difference & ~kHighBits) + ~kHighBits) | difference | ~kHighBits);
}

// Number of bytes in memory order in front of the first one that `highBits` (a word's bits 0x80)
// marks; `highBits` is not zero.
inline std::size_t BytesBeforeFirstHigh(std::uint64_t highBits) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(highBits)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(highBits)) / 8;
    }
}

// `highBits` without the bit of its first byte in memory order; `highBits` is not zero.
inline constexpr std::uint64_t WithoutFirstHigh(std::uint64_t highBits) {
    if constexpr (std::endian::native == std::endian::little) {
        return highBits & (highBits - 1);
    } else {
        return highBits & ~(std::uint64_t{1} << (63 - std::countl_zero(highBits)));
    }
}

// Number of bytes from 0x80 on in `word`: each high bit moved to its byte's lowest place, the
// product adds the eight up in its top byte (std::popcount would be a library call on processors
// without the instruction).
inline constexpr std::size_t HighByteCount(std::uint64_t word) {
    return static_cast<std::size_t>((((word & kHighBits) >> 7) * kEveryByte) >> 56);
}

// Number of bytes from 0x80 on in a text.
inline std::size_t HighByteCount(const char* p, const char* end) {
    std::size_t count = 0;
    for (; end - p >= 8; p += 8) {
        count += HighByteCount(LoadWord(p));
    }
    for (; p < end; ++p) {
        count += static_cast<unsigned char>(*p) >> 7;
    }
    return count;
}

// The first byte from `p` on that is 0x80 or more, or `end`.
inline const char* AsciiRunEnd(const char* p, const char* end) {
    for (; end - p >= 8; p += 8) {
        if (const std::uint64_t high = LoadWord(p) & kHighBits) {
            return p + BytesBeforeFirstHigh(high);
        }
    }
    while (p < end && static_cast<unsigned char>(*p) < 0x80) {
        ++p;
    }
    return p;
}

// Copies the text from `in` to `out` eight bytes at a time, each word through `transform` (which
// keeps bytes of 0x80 and more as they are), as long as whole words remain; stops at the first
// word with a byte of 0x80 or more and returns the number of bytes in front of that byte, all
// copied. Writes whole words: up to seven bytes behind the returned count are written too, for
// the caller to overwrite, so `out` needs room for what is left of the input.
template <class Transform>
std::size_t CopyAsciiWords(const char* in, const char* end, char* out, Transform transform) {
    std::size_t done = 0;
    for (; end - in >= 8; in += 8, out += 8, done += 8) {
        const std::uint64_t word = transform(LoadWord(in));
        std::memcpy(out, &word, sizeof word);
        if (const std::uint64_t high = word & kHighBits) {
            return done + BytesBeforeFirstHigh(high);
        }
    }
    return done;
}

// The first byte from `p` on that `Stops` names, or `end`. `Stops` gives Mask(bytes), a bit for
// each of sixteen bytes (any byte value may be asked about), and At(byte), the same for one byte.
// For texts that are searched for a few rare bytes, where a scan byte by byte is the cost.
template <class Stops>
const char* FindStop(const char* p, const char* end) {
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        if (const unsigned mask = Stops::Mask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))) {
            return p + std::countr_zero(mask);
        }
    }
#endif
    while (p < end && !Stops::At(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}

// Eight bytes with A to Z lowered; every other byte, those of 0x80 and more included, stays.
// The high bits are cleared before adding, so no addition carries into the next byte.
inline constexpr std::uint64_t LowerAsciiLetters(std::uint64_t word) {
    const std::uint64_t low = word & ~kHighBits;
    const std::uint64_t atLeastA = low + kEveryByte * (0x80 - 'A');
    const std::uint64_t aboveZ = low + kEveryByte * (0x80 - 'Z' - 1);
    const std::uint64_t upper = atLeastA & ~aboveZ & ~word & kHighBits;
    return word | (upper >> 2);
}

// What else than a broken sequence stops SkipCommonText: no ASCII byte.
struct NoStops {
#if defined(__SSE2__)
    static unsigned Mask(__m128i) {
        return 0;
    }
#endif
    static constexpr bool At(unsigned char) {
        return false;
    }
};

// Also the zero byte.
struct ZeroStops {
#if defined(__SSE2__)
    static unsigned Mask(__m128i bytes) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    }
#endif
    static constexpr bool At(unsigned char byte) {
        return byte == 0;
    }
};

// What the register writer cannot copy as it stands, besides broken UTF-8: the C0 controls and
// the markup bytes.
struct MarkupStops {
    static constexpr bool At(unsigned char byte) {
        return byte < 0x20 || byte == '&' || byte == '"' || byte == '<' || byte == '>';
    }
#if defined(__SSE2__)
    static unsigned Mask(__m128i bytes) {
        const auto is = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        // Unsigned: a byte is below 0x20 when it is its minimum with 0x1F.
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_or_si128(is('&'), is('"')), _mm_or_si128(is('<'), is('>'))), controls)));
    }
#endif
};

// What ends a plain run of an attribute value in the register reader: the quotes, a reference,
// the blanks the parser turns into spaces, what has no place there, and the other controls,
// which stand for themselves.
struct ValueStops {
    static constexpr bool At(unsigned char byte) {
        return byte < 0x0E || byte == '"' || byte == '\'' || byte == '&' || byte == '<';
    }
#if defined(__SSE2__)
    static unsigned Mask(__m128i bytes) {
        const auto is = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x0D)), bytes);
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(is('"'), is('\'')), _mm_or_si128(_mm_or_si128(is('&'), is('<')), controls))));
    }
#endif
};

// What may begin something other than plain text in an export cell: "<", ">", "&", the C0
// controls but tab, line feed and carriage return, DEL, and the lead bytes of the C1 controls
// (C2) and of U+FFFE/U+FFFF (EF). Most cells hold none of them.
struct AttentionStops {
    static constexpr bool At(unsigned char byte) {
        return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == '<' || byte == '>' ||
               byte == '&' || byte == 0x7F || byte == 0xC2 || byte == 0xEF;
    }
#if defined(__SSE2__)
    static unsigned Mask(__m128i bytes) {
        const auto is = [bytes](unsigned char byte) {
            return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(byte)));
        };
        const __m128i controls = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(is('\t'), is('\n')), is('\r')),
                                                  _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes));
        const __m128i markup = _mm_or_si128(_mm_or_si128(is('<'), is('>')), is('&'));
        const __m128i others = _mm_or_si128(_mm_or_si128(is(0x7F), is(0xC2)), is(0xEF));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(controls, markup), others)));
    }
#endif
};

// The first byte from `p` on that starts neither ASCII nor a well-formed two-byte sequence, or is
// an ASCII byte that `Stops` names. The texts are German: an umlaut every few words would stop a
// scan for ASCII alone that often. `Stops` gives Mask(bytes), a bit for each of sixteen bytes
// (only ASCII bytes are asked about), and At(byte), the same for one byte.
template <class Stops = NoStops>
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
        const unsigned faults =
            (high & ~continuations & ~leads) | (continuations ^ expected) | (Stops::Mask(bytes) & ~high);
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
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            if (Stops::At(byte)) {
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

}  // namespace platform
