#pragma once

// The values of a register file's attributes as the reader takes them, after the parser resolved
// their references.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Date.h"

namespace reg::datapacket {

// A text attribute's value as the record keeps it: valid UTF-8 with the escaped controls
// restored (see DataPacketForm.h). `value` ends with a zero byte before `limit`, the end of the
// parsed text. The result stands in `value` where nothing was to change, else in `scratch`.
std::string_view ReadText(const char* value, const char* limit, std::string& scratch);

enum class NumberFault { None, NotANumber, OutOfRange };

// A decimal integer, an optional minus sign and digits only, as the file's numbers stand.
NumberFault ParseInteger(std::string_view text, long long& value);

// yyyymmdd, eight digits.
std::optional<platform::Date> ParseDate(std::string_view text);

// The first character reference in an XML text that names no character XML can hold, outside
// comments, CDATA sections and processing instructions (where "&#" is plain text); nullopt when
// there is none. The parser would write such a reference into its value as a zero byte, a
// surrogate or worse.
std::optional<std::string_view> FirstUnholdableReference(std::string_view text);

}  // namespace reg::datapacket
