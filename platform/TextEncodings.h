#pragma once

// Texts in the encodings that ICU's converters know, for files that declare one.

#include <string>
#include <string_view>

namespace platform {

// ICU's own name for the encoding that `name` names (any of its aliases, in any case: "KOI8-R"
// gives "ibm-878_P100-1996"); empty when no converter has that name. Only ICU's table of names is
// asked: a name is never taken as a file to load a converter from.
std::string CanonicalEncodingName(std::string_view name);

// `bytes` in the encoding of `canonicalName` (as CanonicalEncodingName gives it) as UTF-8. A byte
// sequence that the encoding does not hold becomes U+FFFD. Throws std::bad_alloc when the memory
// is not there.
std::string ConvertToUtf8(std::string_view bytes, const std::string& canonicalName);

}  // namespace platform
