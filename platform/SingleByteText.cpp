#include "platform/SingleByteText.h"

#include <cstdint>
#include <cstring>

#include "platform/Utf8.h"

namespace platform {

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes that the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as Windows' own conversion does.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The first position at or after `pos` that holds a byte of 0x80 or more, or the size.
std::size_t AsciiRunEnd(std::string_view text, std::size_t pos) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    for (std::uint64_t word; pos + 8 <= text.size(); pos += 8) {
        std::memcpy(&word, text.data() + pos, sizeof word);
        if (word & kHighBits) {
            break;
        }
    }
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80) {
        ++pos;
    }
    return pos;
}

void AppendReference(std::string& out, char32_t cp) {
    out += "&#";
    out += std::to_string(static_cast<unsigned long>(cp));
    out += ';';
}

}  // namespace

std::string ToLatin1WithReferences(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        // Documents are mostly ASCII: copy each run of it in one piece.
        const std::size_t runEnd = AsciiRunEnd(utf8, pos);
        if (runEnd != pos) {
            out.append(utf8.data() + pos, runEnd - pos);
            pos = runEnd;
            continue;
        }
        const char32_t cp = NextCodePoint(utf8, pos);
        if (cp == kInvalidCodePoint) {
            AppendReference(out, 0xFFFD);
        } else if (cp <= 0xFF) {
            out.push_back(static_cast<char>(cp));
        } else {
            AppendReference(out, cp);
        }
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else if (byte < 0xA0) {
            AppendUtf8(out, kHighControls[byte - 0x80]);
        } else {
            AppendUtf8(out, byte);
        }
    }
    return out;
}

}  // namespace platform
