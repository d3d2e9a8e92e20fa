#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Number of characters (code points) of a UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);

// The first `count` characters of a UTF-8 text, never splitting a character.
std::string_view FirstCharacters(std::string_view utf8, std::size_t count);

bool IsValidUtf8(std::string_view bytes);

inline bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The UTF-8 sequence rule, the one place that states it: the length of the well-formed sequence
// at `p` (1..4; `p` before `end`), or 0 when the bytes there start none: overlong forms,
// surrogates, code points above U+10FFFF and sequences cut off are refused.
inline std::size_t Utf8SequenceLength(const char* p, const char* end) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    const auto left = static_cast<std::size_t>(end - p);
    if (lead >= 0xC2 && lead <= 0xDF) {
        return left >= 2 && IsContinuationByte(p[1]) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;   // overlong below U+0800
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;  // surrogates
        return left >= 3 && byte(1) >= low && byte(1) <= high && IsContinuationByte(p[2]) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;   // overlong below U+10000
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;  // above U+10FFFF
        return left >= 4 && byte(1) >= low && byte(1) <= high && IsContinuationByte(p[2]) && IsContinuationByte(p[3])
                   ? 4
                   : 0;
    }
    return 0;
}

// Whether a well-formed two-byte sequence (U+0080..U+07FF: the umlauts, Greek, Cyrillic) stands
// at `p`; the common case that fast paths take first.
inline bool IsTwoByteSequence(const char* p, const char* end) {
    const auto lead = static_cast<unsigned char>(p[0]);
    return lead >= 0xC2 && lead <= 0xDF && end - p >= 2 && IsContinuationByte(p[1]);
}

// The code point of a well-formed two-byte sequence.
inline char32_t TwoByteCodePoint(const char* p) {
    return ((static_cast<unsigned char>(p[0]) & 0x1Fu) << 6) | (static_cast<unsigned char>(p[1]) & 0x3Fu);
}

// What NextCodePoint gives for a byte that starts no well-formed sequence.
inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

// Decodes the character at `pos` and moves `pos` past it. A byte that starts no well-formed
// sequence gives kInvalidCodePoint and moves one byte, so every byte of a text belongs to exactly
// one step. `pos` must be before the end.
inline char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
    const char* const p = utf8.data() + pos;
    const std::size_t length = Utf8SequenceLength(p, utf8.data() + utf8.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(p[i]) & 0x3Fu; };
    switch (length) {
        case 1:
            pos += 1;
            return static_cast<unsigned char>(p[0]);
        case 2:
            pos += 2;
            return TwoByteCodePoint(p);
        case 3:
            pos += 3;
            return ((static_cast<unsigned char>(p[0]) & 0x0Fu) << 12) | (byte(1) << 6) | byte(2);
        case 4:
            pos += 4;
            return ((static_cast<unsigned char>(p[0]) & 0x07u) << 18) | (byte(1) << 12) | (byte(2) << 6) | byte(3);
        default:
            pos += 1;
            return kInvalidCodePoint;
    }
}

// Writes a code point (at most U+10FFFF, no surrogate) in UTF-8 to `out`, which has room for
// four bytes; returns the number of bytes written.
inline constexpr std::size_t EncodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

inline void AppendUtf8(std::string& out, char32_t cp) {
    char bytes[4];
    out.append(bytes, EncodeUtf8(cp, bytes));
}

}  // namespace platform
