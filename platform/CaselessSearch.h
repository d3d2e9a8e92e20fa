#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Case-insensitive matching of a text as stored against a needle already folded by FoldCase,
// without making a folded copy of the text: a filter over 100 MB of descriptions then reads the
// texts once, at memory speed, and keeps no folded copies of them.

// Where `foldedAscii` (ASCII in lower case, at least one byte) first occurs in `text` at or after
// `from`, ASCII letters compared without case; npos if it does not. Bytes of 0x80 and more in
// `text` never match, so a hit is a hit in the folded text too.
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
