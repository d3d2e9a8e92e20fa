#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filtering/TextWords.h"

namespace filtering {

// Cuts `text` at each `separator`. limit 0: no limit; positive: at most that many pieces, the
// last holding the rest; negative: no pieces. A separator at the very end gives no empty last
// piece; an empty separator gives the whole text as one piece.
std::vector<std::string> SplitText(std::string_view separator, std::string_view text, int limit);

// Bit 7 of each byte of `word` that is a comma; exact per byte, without carries between bytes.
inline std::uint64_t CommaBits(std::uint64_t word) {
    const std::uint64_t difference = word ^ (kEveryByte * ',');
    return ~(((difference & ~kHighBits) + ~kHighBits) | difference | ~kHighBits);
}

// The pieces that SplitText(",", text, 0) yields, less the empty ones: the empty pieces are the
// only ones the keyword list skips outright, so they need not be told apart here. Goes eight
// bytes at a time, through all commas of a word, since the texts of a whole register come in one.
template <class Visit>
void ForEachKeyword(std::string_view text, Visit visit) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;
    const auto cutAt = [&](std::size_t comma) {
        if (comma > start) {
            visit(text.substr(start, comma - start));
        }
        start = comma + 1;
    };
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t commas = CommaBits(LoadWord(bytes + at));
        while (commas != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                cutAt(at + static_cast<std::size_t>(std::countr_zero(commas)) / 8);
                commas &= commas - 1;
            } else {
                const int bit = std::countl_zero(commas);
                cutAt(at + static_cast<std::size_t>(bit) / 8);
                commas &= ~(std::uint64_t{1} << (63 - bit));
            }
        }
    }
    for (; at < size; ++at) {
        if (bytes[at] == ',') {
            cutAt(at);
        }
    }
    cutAt(size);
}

}  // namespace filtering
