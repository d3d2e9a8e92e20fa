#include "platform/SingleByteText.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/TextScan.h"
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

}  // namespace

std::string ToLatin1WithReferences(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    AppendLatin1WithReferences(out, utf8);
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    // Every byte as its UTF-8 sequence of one to three bytes, ready to copy, and its length.
    struct Sequence {
        char bytes[3];
        unsigned char length;
    };
    struct Sequences {
        Sequence of[256];
    };
    static constexpr Sequences kSequences = [] {
        Sequences table{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            const char32_t c = byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
            char encoded[4] = {};
            const std::size_t length = EncodeUtf8(c, encoded);
            table.of[byte] = {{encoded[0], encoded[1], encoded[2]}, static_cast<unsigned char>(length)};
        }
        return table;
    }();
    // The text goes in blocks, each written through a pointer into room for what it can become:
    // two more bytes for each byte from 0x80 on, and the three a sequence is copied with.
    constexpr std::size_t kBlock = 4096;
    constexpr std::size_t kCopied = sizeof(Sequence);

    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8 + kBlock);
    const char* in = bytes.data();
    const char* const end = in + bytes.size();
    while (in < end) {
        const char* const blockEnd = end - in > static_cast<std::ptrdiff_t>(kBlock) ? in + kBlock : end;
        const std::size_t highBytes = HighByteCount(in, blockEnd);
        const std::size_t used = out.size();
        out.resize(used + static_cast<std::size_t>(blockEnd - in) + 2 * highBytes + kCopied);
        char* to = out.data() + used;
        const auto put = [&to](char byte) {
            const Sequence& sequence = kSequences.of[static_cast<unsigned char>(byte)];
            std::memcpy(to, &sequence, kCopied);
            to += sequence.length;
        };
        while (blockEnd - in >= 8) {
            const std::uint64_t word = LoadWord(in);
            if ((word & kHighBits) == 0) {
                // Texts are mostly ASCII: eight bytes go as they are.
                std::memcpy(to, &word, sizeof word);
                to += 8;
            } else {
                // Straight through the table, with no branch per byte to mispredict.
                for (int i = 0; i < 8; ++i) {
                    put(in[i]);
                }
            }
            in += 8;
        }
        while (in < blockEnd) {
            put(*in++);
        }
        out.resize(static_cast<std::size_t>(to - out.data()));
    }
    return out;
}

namespace {

// "&#<decimal>;" into `out`, which has room for twelve bytes; returns its length.
std::size_t FormatReference(char32_t cp, char* out) {
    out[0] = '&';
    out[1] = '#';
    char* end = std::to_chars(out + 2, out + 11, static_cast<std::uint32_t>(cp)).ptr;
    *end++ = ';';
    return static_cast<std::size_t>(end - out);
}

}  // namespace

void AppendLatin1WithReferences(std::string& out, std::string_view utf8) {
    const char* in = utf8.data();
    const std::size_t size = utf8.size();
    // A character takes no more bytes in Latin-1 than in UTF-8, except as a reference. So the
    // output keeps room for the rest of the input at its present length
    // (out.size() - to >= size - from), and only a reference may have to make more.
    std::size_t to = out.size();
    out.resize(to + size);
    char* dst = out.data();
    std::size_t from = 0;
    while (from < size) {
        // Documents are mostly ASCII: eight bytes go as they are, up to the first high one; what
        // lands behind it is overwritten next.
        const std::size_t ascii =
            CopyAsciiWords(in + from, in + size, dst + to, [](std::uint64_t word) { return word; });
        from += ascii;
        to += ascii;
        if (from == size) {
            break;
        }
        if (static_cast<unsigned char>(in[from]) < 0x80) {  // fewer than eight bytes left
            const auto runEnd = static_cast<std::size_t>(AsciiRunEnd(in + from, in + size) - in);
            std::memcpy(dst + to, in + from, runEnd - from);
            to += runEnd - from;
            from = runEnd;
            continue;
        }
        // U+0080..U+00FF, the umlauts and "ß" among them: lead byte C2 or C3 and one more.
        if (IsTwoByteSequence(in + from, in + size) && static_cast<unsigned char>(in[from]) <= 0xC3) {
            dst[to++] = static_cast<char>(TwoByteCodePoint(in + from));
            from += 2;
            continue;
        }
        const std::size_t start = from;
        const char32_t cp = NextCodePoint(utf8, from);
        char reference[12];
        const std::size_t length = FormatReference(cp == kInvalidCodePoint ? 0xFFFD : cp, reference);
        const std::size_t consumed = from - start;
        if (length > consumed && out.size() - to < (size - start) + (length - consumed)) {
            out.resize(out.size() + (length - consumed) + size / 8 + 16);
            dst = out.data();
        }
        std::memcpy(dst + to, reference, length);
        to += length;
    }
    out.resize(to);
}

}  // namespace platform
