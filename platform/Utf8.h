#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Number of characters (code points) of a UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);

// The first `count` characters of a UTF-8 text, never splitting a character.
std::string_view FirstCharacters(std::string_view utf8, std::size_t count);

bool IsValidUtf8(std::string_view bytes);

}  // namespace platform
