/*
 * Tells which code points XML can hold and decodes a numeric reference at the start of a text. The
 * two are independent, so a decoded value can still be one that IsXmlCharacter refuses.
 */
#include "platform/XmlCharacters.h"

#include <algorithm>

namespace platform {

bool IsXmlCharacter(std::uint32_t c) {
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::optional<CharacterReference> ReadCharacterReference(std::string_view text) {
    if (!text.starts_with("&#")) {
        return std::nullopt;
    }
    const bool hex = text.size() > 2 && text[2] == 'x';
    std::size_t i = hex ? 3 : 2;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint32_t>(c - '0');
        } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            digit = static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
        } else {
            break;
        }
        // Capping after each digit keeps the next step within 32 bits. For "&#xE4;" the steps give
        // 14, then 14 * 16 + 4 = 228.
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
    }
    // Refuses "&#;" and "&#x;"; the size test must come before text[i].
    if (i == digits || i == text.size() || text[i] != ';') {
        return std::nullopt;
    }
    return CharacterReference{.length = i + 1, .value = value};
}

}  // namespace platform
