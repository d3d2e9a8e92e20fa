#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to ISO-8859-1. A character that ISO-8859-1 cannot hold becomes a decimal character
// reference ("&#8364;" for the euro sign), so nothing is lost; an invalid UTF-8 byte becomes
// "&#65533;".
std::string ToLatin1WithReferences(std::string_view utf8);
// The same, appended to `out`: for building a document piece by piece without a second pass.
void AppendLatin1WithReferences(std::string& out, std::string_view utf8);

// Windows-1252 bytes to UTF-8 (the code page of older register files).
std::string Windows1252ToUtf8(std::string_view bytes);

}  // namespace platform
