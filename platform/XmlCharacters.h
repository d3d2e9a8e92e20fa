#pragma once

// Which characters XML can hold and what a numeric character reference ("&#228;", "&#xE4;")
// stands for: the register reader checks and decodes references by these, and the export keeps
// only the references they accept.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// TAB, LF, CR and all of Unicode but the other C0 controls, the surrogates, U+FFFE and U+FFFF.
bool IsXmlCharacter(std::uint32_t c);

struct CharacterReference {
    std::size_t length = 0;   // of the reference, from "&" to ";"
    std::uint32_t value = 0;  // kept at 0x110000 once beyond U+10FFFF, so it cannot overflow
};

// The reference that `text` begins with: "&#" decimal digits ";" or "&#x" hex digits (either
// case) ";", any number of digits; nullopt when it begins with no reference of this form. Whether
// the value is a character XML can hold is the caller's question.
std::optional<CharacterReference> ReadCharacterReference(std::string_view text);

}  // namespace platform
