#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextScan.h"

namespace filtering {

// Calls visit(piece) for each piece of `text` cut at each `separator`, left to right. limit 0:
// no limit; positive: at most that many pieces, the last holding the rest of the text with any
// further separators in it; negative: no pieces. A separator at the start gives an empty first
// piece and two in a row an empty piece between them; one at the very end gives no empty last
// piece. An empty separator gives the whole text as one piece. A one-byte separator is looked
// for eight bytes at a time, since the keyword texts of a whole register come through here.
template <class Visit>
void ForEachPiece(std::string_view separator, std::string_view text, int limit, Visit visit) {
    if (text.empty() || limit < 0) {
        return;
    }
    if (separator.empty()) {
        visit(text);
        return;
    }
    const std::size_t size = text.size();
    const auto lastPiece = static_cast<std::size_t>(limit > 0 ? limit - 1 : -1);
    std::size_t pieces = 0;
    std::size_t start = 0;
    // False once the limit has given the rest of the text to the last piece.
    const auto cutAt = [&](std::size_t found) {
        if (pieces == lastPiece) {
            visit(text.substr(start));
            start = size;
            return false;
        }
        visit(text.substr(start, found - start));
        ++pieces;
        start = found + separator.size();
        return true;
    };
    if (separator.size() == 1) {
        const char* bytes = text.data();
        const auto byte = static_cast<unsigned char>(separator.front());
        std::size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            for (std::uint64_t found = platform::EqualByteBits(platform::LoadWord(bytes + at), byte); found != 0;
                 found = platform::WithoutFirstHigh(found)) {
                if (!cutAt(at + platform::BytesBeforeFirstHigh(found))) {
                    return;
                }
            }
        }
        for (; at < size; ++at) {
            if (bytes[at] == separator.front() && !cutAt(at)) {
                return;
            }
        }
    } else {
        for (std::size_t found = text.find(separator); found != std::string_view::npos;
             found = text.find(separator, start)) {
            if (!cutAt(found)) {
                return;
            }
        }
    }
    if (start < size) {
        visit(text.substr(start));
    }
}

// The pieces as an array.
std::vector<std::string> SplitText(std::string_view separator, std::string_view text, int limit);

// A record's keywords: its keyword text cut at "," without a limit, less the empty pieces, which
// the keyword list skips.
template <class Visit>
void ForEachKeyword(std::string_view text, Visit visit) {
    ForEachPiece(",", text, 0, [&](std::string_view piece) {
        if (!piece.empty()) {
            visit(piece);
        }
    });
}

}  // namespace filtering
