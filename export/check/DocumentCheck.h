#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace exportcheck {

// What is wrong with an exported document of `rows` record rows, or the empty text: it must be
// well-formed XML (the DTD's "&nbsp;" aside, which a reader without the DTD cannot know), keep
// the document's own structure of one table whose rows hold four cells each, and hold inside the
// cells only the elements b, i, em, strong, small, sub, sup, br and a link, without attributes
// but a link's one href that begins with http://, https:// or mailto:, and no link in a link.
std::string FindFault(std::string_view document, std::size_t rows);

}  // namespace exportcheck
