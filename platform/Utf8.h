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

// What NextCodePoint gives for a byte that starts no well-formed sequence.
inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

// Decodes the character at `pos` and moves `pos` past it. A byte that starts no well-formed
// sequence (overlong, surrogate, above U+10FFFF, cut off) gives kInvalidCodePoint and moves one
// byte, so every byte of a text belongs to exactly one step. `pos` must be before the end.
inline char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    const std::size_t left = utf8.size() - pos;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left >= 2 && (byte(pos + 1) & 0xC0) == 0x80) {
            const char32_t cp = ((lead & 0x1Fu) << 6) | (byte(pos + 1) & 0x3Fu);
            pos += 2;
            return cp;
        }
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        if (left >= 3) {
            const unsigned b1 = byte(pos + 1);
            const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;   // overlong below U+0800
            const unsigned high = lead == 0xED ? 0x9F : 0xBF;  // surrogates
            if (b1 >= low && b1 <= high && (byte(pos + 2) & 0xC0) == 0x80) {
                const char32_t cp = ((lead & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (byte(pos + 2) & 0x3Fu);
                pos += 3;
                return cp;
            }
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        if (left >= 4) {
            const unsigned b1 = byte(pos + 1);
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80;   // overlong below U+10000
            const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;  // above U+10FFFF
            if (b1 >= low && b1 <= high && (byte(pos + 2) & 0xC0) == 0x80 && (byte(pos + 3) & 0xC0) == 0x80) {
                const char32_t cp = ((lead & 0x07u) << 18) | ((b1 & 0x3Fu) << 12) | ((byte(pos + 2) & 0x3Fu) << 6) |
                                    (byte(pos + 3) & 0x3Fu);
                pos += 4;
                return cp;
            }
        }
    }
    ++pos;
    return kInvalidCodePoint;
}

// Writes a code point (at most U+10FFFF, no surrogate) in UTF-8 to `out`, which has room for
// four bytes; returns the number of bytes written.
inline std::size_t EncodeUtf8(char32_t cp, char* out) {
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
