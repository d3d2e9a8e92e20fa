#include "platform/CaseFolding.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/TextScan.h"
#include "platform/Utf8.h"

namespace platform {

namespace {

// Folded forms of the one- and two-byte characters (Latin, Greek, Cyrillic, ...), the ones that
// register texts are made of, so the common case needs no ICU lookup per character.
constexpr char32_t kTableSize = 0x800;

const std::array<char32_t, kTableSize>& SmallFoldTable() {
    static const std::array<char32_t, kTableSize> table = [] {
        std::array<char32_t, kTableSize> folded{};
        for (char32_t cp = 0; cp < kTableSize; ++cp) {
            folded[cp] = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
        }
        return folded;
    }();
    return table;
}

char32_t Fold(char32_t cp) {
    if (cp < kTableSize) {
        return SmallFoldTable()[cp];
    }
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(cp), U_FOLD_CASE_DEFAULT));
}

char LowerAscii(unsigned char byte) {
    return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
}

}  // namespace

std::string FoldCase(std::string_view utf8) {
    const char* in = utf8.data();
    const std::size_t size = utf8.size();
    const std::array<char32_t, kTableSize>& table = SmallFoldTable();
    // Nearly every fold keeps a character's length, so the output starts at the input's size.
    // Invariant: the output has room for the rest of the input at its present length
    // (out.size() - to >= size - from), which makes the eight-byte stores below safe.
    std::string out(size, '\0');
    char* dst = out.data();
    std::size_t from = 0;
    std::size_t to = 0;
    while (from < size) {
        // The ASCII bytes in front of the first high one are done; what lands behind them is
        // overwritten later.
        const std::size_t ascii =
            CopyAsciiWords(in + from, in + size, dst + to, [](std::uint64_t word) { return LowerAsciiLetters(word); });
        from += ascii;
        to += ascii;
        if (from == size) {
            break;
        }
        if (static_cast<unsigned char>(in[from]) < 0x80) {  // fewer than eight bytes left
            dst[to++] = LowerAscii(static_cast<unsigned char>(in[from]));
            ++from;
            continue;
        }

        // in[from] is a byte of 0x80 or more. Two-byte characters that fold to two-byte
        // characters (the umlauts, Greek, Cyrillic) go straight through the table.
        if (IsTwoByteSequence(in + from, in + size)) {
            const char32_t folded = table[TwoByteCodePoint(in + from)];
            if (folded >= 0x80 && folded < 0x800) {
                dst[to] = static_cast<char>(0xC0 | (folded >> 6));
                dst[to + 1] = static_cast<char>(0x80 | (folded & 0x3F));
                from += 2;
                to += 2;
                continue;
            }
        }
        const std::size_t start = from;
        const char32_t cp = NextCodePoint(utf8, from);
        if (cp == kInvalidCodePoint) {
            dst[to++] = in[start];
            continue;
        }
        const char32_t folded = Fold(cp);
        const std::size_t consumed = from - start;
        if (folded == cp) {
            std::memcpy(dst + to, in + start, consumed);
            to += consumed;
            continue;
        }
        char encoded[4];
        const std::size_t length = EncodeUtf8(folded, encoded);
        // A few characters fold to a longer encoding (U+023A to U+2C65); keep the invariant.
        if (length > consumed && out.size() - to < (size - start) + (length - consumed)) {
            out.resize(out.size() + (length - consumed) + size / 16 + 16);
            dst = out.data();
        }
        std::memcpy(dst + to, encoded, length);
        to += length;
    }
    out.resize(to);
    return out;
}

namespace {

enum class FoldedMatch { Differs, Begins, Equals };

// Walks `text` folded against `folded`: Equals when FoldCase(text) == folded, Begins when it
// only begins with it, else Differs.
FoldedMatch MatchFolded(std::string_view text, std::string_view folded) {
    std::size_t from = 0;
    std::size_t to = 0;
    while (to < folded.size()) {
        if (from == text.size()) {
            return FoldedMatch::Differs;
        }
        const auto byte = static_cast<unsigned char>(text[from]);
        if (byte < 0x80) {
            if (LowerAscii(byte) != folded[to]) {
                return FoldedMatch::Differs;
            }
            ++from;
            ++to;
            continue;
        }
        const std::size_t start = from;
        const char32_t cp = NextCodePoint(text, from);
        char encoded[4];
        std::size_t length = 1;
        if (cp == kInvalidCodePoint) {
            encoded[0] = text[start];
        } else {
            length = EncodeUtf8(Fold(cp), encoded);
        }
        const std::size_t compared = std::min(length, folded.size() - to);
        if (std::memcmp(folded.data() + to, encoded, compared) != 0) {
            return FoldedMatch::Differs;
        }
        if (compared < length) {
            return FoldedMatch::Begins;  // `folded` ends inside this character's encoding
        }
        to += length;
    }
    return from == text.size() ? FoldedMatch::Equals : FoldedMatch::Begins;
}

}  // namespace

bool FoldedStartsWith(std::string_view text, std::string_view folded) {
    return MatchFolded(text, folded) != FoldedMatch::Differs;
}

bool FoldedEquals(std::string_view text, std::string_view folded) {
    return MatchFolded(text, folded) == FoldedMatch::Equals;
}

bool IsAscii(std::string_view text) {
    return AsciiRunEnd(text.data(), text.data() + text.size()) == text.data() + text.size();
}

}  // namespace platform
