#pragma once

// Which encoding a register file is in, and its text as the UTF-8 that is parsed.

#include <span>
#include <string>
#include <string_view>

#include "platform/ByteBuffer.h"

namespace reg::datapacket {

// The file's text as UTF-8 without byte-order mark, to be parsed where it stands: in `bytes`
// itself for a UTF-8 file (a Windows-1252 one, or Windows-1252 bytes in a UTF-8 one, converted
// there), or in `converted` for a UTF-16 file or one in another declared encoding, whose bytes
// are then let go.
//
// A byte-order mark or UTF-16's telltale zero bytes decide; a declared encoding is taken at its
// word: ISO-8859-1 and Windows-1252 as the code page, every other encoding that ICU knows by its
// converter. A file marked as UTF-8 (mark or declaration) is UTF-8, and only a byte that starts no
// well-formed sequence in it is read as the Windows-1252 character of that byte: so a title
// retyped in a Latin-1 editor does not turn every umlaut of the file into two characters. A file
// without declaration is read the same way when its well-formed sequences outnumber its foreign
// bytes, and otherwise as Windows-1252 throughout, as the older engine read it: its files hold
// Windows-1252 letters in which a sequence stands only by chance. Throws the not-a-register error
// for `fileName` when the declared encoding is one that ICU does not know.
// Whether a file's first bytes may begin a text that TakeUtf8Text gives and the reader parses:
// blanks and then '<', in UTF-16 where a byte-order mark or the telltale zero bytes say so, and
// byte for byte otherwise. True as long as the bytes end before anything but blanks.
bool MayBeginWithMarkup(std::string_view start);

std::span<char> TakeUtf8Text(platform::ByteBuffer& bytes, std::string& converted, const std::string& fileName);

}  // namespace reg::datapacket
