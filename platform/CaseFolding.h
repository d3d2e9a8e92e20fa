#pragma once

#include <string>
#include <string_view>

namespace platform {

// Simple case folding, one code point to one code point (so "ß" stays "ß" and a text
// keeps its number of characters). Invalid UTF-8 bytes are kept as they are.
std::string FoldCase(std::string_view utf8);

// True when every byte is below 0x80.
bool IsAscii(std::string_view text);

}  // namespace platform
