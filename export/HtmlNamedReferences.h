#pragma once

#include <optional>
#include <string_view>

namespace exporter {

// The character that HTML 4's named reference `name` (without "&" and ";") stands for, as in
// "auml" -> U+00E4; no value for a name HTML 4 does not define. Names are case-sensitive.
std::optional<char32_t> HtmlNamedReference(std::string_view name);

}  // namespace exporter
