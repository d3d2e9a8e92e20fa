#include "platform/CaseFolding.h"

#include <unicode/uchar.h>

#include <array>
#include <cstring>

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

}  // namespace

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.resize(utf8.size());
    std::size_t pos = 0;
    // ASCII folds in place; the first other byte switches to the general loop.
    for (; pos < utf8.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        if (byte >= 0x80) {
            break;
        }
        out[pos] = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    }
    if (pos == utf8.size()) {
        return out;
    }
    out.resize(pos);
    // Simple folding can change a character's byte length (U+1E9E to "ß"), so append.
    out.reserve(utf8.size() + utf8.size() / 8);
    while (pos < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const char32_t cp = NextCodePoint(utf8, pos);
        if (cp == kInvalidCodePoint) {
            out.push_back(utf8[start]);
            continue;
        }
        const char32_t folded = Fold(cp);
        if (folded == cp) {
            out.append(utf8.data() + start, pos - start);
        } else {
            AppendUtf8(out, folded);
        }
    }
    return out;
}

bool IsAscii(std::string_view text) {
    const char* data = text.data();
    std::size_t size = text.size();
    std::size_t i = 0;
    // Eight bytes at a time: any high bit set means a byte at or above 0x80.
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ull) {
            return false;
        }
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
