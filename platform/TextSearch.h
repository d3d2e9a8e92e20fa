#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Finding a needle in the texts of a register. A filter reads every text of a field, 100 MB of
// descriptions at 1,000,000 records, so these scan sixteen places at a time; their plain twins
// are string_view::find and FoldCase, which TextSearchTest holds them to.

// Where `needle` (at least one byte) first occurs in `text` at or after `from`, or npos.
std::size_t FindBytes(std::string_view text, std::string_view needle, std::size_t from = 0);

// The same for a needle of ASCII already folded by FoldCase, ASCII letters of the text compared
// without case, so the text as stored needs no folded copy. Bytes of 0x80 and more in `text`
// never match, so a hit is a hit in the folded text too.
std::size_t FindAsciiCaseless(std::string_view text, std::string_view foldedAscii, std::size_t from = 0);

// Whether `text` holds one of the two characters outside ASCII that fold to an ASCII letter
// (U+017F to "s", U+212A to "k"). Only such a text can show an ASCII run when folded that a
// caseless search of the text itself does not find.
bool HoldsCharacterFoldingToAscii(std::string_view text);

// Whether `text`, folded, may hold `foldedAscii`: false only when it certainly does not (the
// needle is not found in place and no character folding to ASCII stands in the text). One
// reading of the text answers both.
bool MayHoldWhenFolded(std::string_view text, std::string_view foldedAscii);

}  // namespace platform
