#pragma once

#include <string>
#include <string_view>

namespace platform {

// Simple case folding, one code point to one code point (so "ß" stays "ß" and a text
// keeps its number of characters). Invalid UTF-8 bytes are kept as they are.
std::string FoldCase(std::string_view utf8);

// Whether FoldCase(text) begins with, or equals, `folded` (a text FoldCase gave). Folds only as
// far as the comparison needs and makes no copy, so a filter compares stored texts directly.
bool FoldedStartsWith(std::string_view text, std::string_view folded);
bool FoldedEquals(std::string_view text, std::string_view folded);

// True when every byte is below 0x80.
bool IsAscii(std::string_view text);

}  // namespace platform
