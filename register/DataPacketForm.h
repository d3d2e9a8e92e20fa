#pragma once

// What the data-packet reader and writer share: attribute names and the text conventions.

#include <cstddef>
#include <iterator>
#include <string_view>

namespace reg::datapacket {

// XML 1.0 cannot hold the C0 controls other than TAB, LF and CR, not even as character
// references. To keep them, a text writes such a control as U+10FFFD (the last private-use
// character) followed by its caret letter: 0x01 is U+10FFFD 'A', 0x00 is U+10FFFD '@', 0x1F is
// U+10FFFD '_'; a literal U+10FFFD is doubled. The reader undoes exactly this and keeps
// U+10FFFD before anything else as it stands, so every text survives a round trip and the file
// stays well-formed. The noncharacters U+FFFE and U+FFFF, which XML excludes as well, are no
// text; both sides turn them into U+FFFD, as they do with bytes that are not UTF-8.
inline constexpr std::string_view kControlEscape = "\xF4\x8F\xBF\xBD";
inline constexpr char kFirstCaretLetter = '@';

inline constexpr bool IsEscapedControl(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// U+FFFE or U+FFFF as a three-byte sequence.
inline bool IsNoncharacter(const char* p, std::size_t length) {
    return length == 3 && static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBF &&
           static_cast<unsigned char>(p[2]) >= 0xBE;
}

}  // namespace reg::datapacket
