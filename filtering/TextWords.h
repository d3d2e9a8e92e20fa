#pragma once

// Texts read eight bytes at a time, for the choice lists' tables: hashing and comparing, exact
// or with A to Z folded. Most texts there are a word or two long, where this beats memcmp.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/TextScan.h"

namespace filtering {

using platform::kEveryByte;
using platform::kHighBits;
using platform::LoadWord;
using platform::LowerAsciiLetters;

inline std::uint64_t Load32(const char* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A text of 1 to 7 bytes as one number. The pieces overlap but together cover every byte, so
// two texts of one length give equal numbers exactly when their bytes are equal.
inline std::uint64_t ShortWord(const char* bytes, std::size_t size) {
    if (size >= 4) {
        return Load32(bytes) | (Load32(bytes + size - 4) << 32);
    }
    const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])); };
    return byte(0) | (byte(size / 2) << 8) | (byte(size - 1) << 16);
}

// Calls visit(word) for words that together cover the text's bytes, the same words for equal
// texts: eight bytes at a time, the last eight (or fewer) ending at the text's end.
template <class Visit>
void ForEachWord(std::string_view text, Visit visit) {
    const char* bytes = text.data();
    const std::size_t size = text.size();
    if (size < 8) {
        if (size > 0) {
            visit(ShortWord(bytes, size));
        }
        return;
    }
    for (std::size_t at = 0; at + 8 < size; at += 8) {
        visit(LoadWord(bytes + at));
    }
    visit(LoadWord(bytes + size - 8));
}

template <bool kFoldAscii>
std::uint32_t HashWords(std::string_view text) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ULL ^ text.size();
    ForEachWord(text, [&](std::uint64_t word) {
        hash = (hash ^ (kFoldAscii ? LowerAsciiLetters(word) : word)) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 32;
    });
    hash *= 0xC4CEB9FE1A85EC53ULL;
    return static_cast<std::uint32_t>(hash >> 32);
}

// For tables of exact texts.
inline std::uint32_t ExactHash(std::string_view text) {
    return HashWords<false>(text);
}

// For tables of keywords, which are equal when they differ only in the case of A to Z.
inline std::uint32_t FoldedHash(std::string_view text) {
    return HashWords<true>(text);
}

// Keywords are the same when they differ only in the case of A to Z; nothing else is folded.
// Word by word rather than by memcmp, since most texts here are a word or two long.
template <bool kFoldAscii>
bool SameText(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (b.size() != size) {
        return false;
    }
    const auto same = [](std::uint64_t x, std::uint64_t y) {
        return kFoldAscii ? LowerAsciiLetters(x) == LowerAsciiLetters(y) : x == y;
    };
    if (size < 8) {
        return size == 0 || same(ShortWord(a.data(), size), ShortWord(b.data(), size));
    }
    for (std::size_t at = 0; at + 8 < size; at += 8) {
        if (!same(LoadWord(a.data() + at), LoadWord(b.data() + at))) {
            return false;
        }
    }
    return same(LoadWord(a.data() + size - 8), LoadWord(b.data() + size - 8));
}

}  // namespace filtering
