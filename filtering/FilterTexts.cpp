/*
 * Builds filter expressions as text: one condition on a field, or several joined with "and" or
 * "or". Every value passes through QuoteFilterConstant, wildcards included, so a quote inside a
 * value cannot end the constant early. Title initials are tested with "=" and a trailing "*",
 * keywords and search texts with "like" and "%" on both sides.
 */
#include "filtering/FilterTexts.h"

#include <initializer_list>

#include "platform/Utf8.h"

namespace filtering {

namespace {

std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) {
        text += part;
    }
    return text;
}

std::string StartsWith(std::string_view initial) {
    return "Titel = " + QuoteFilterConstant(Concat({initial, "*"}));
}

}  // namespace

// Doubles each quote inside the text and encloses the whole in quotes: O'Neil becomes 'O''Neil'.
std::string QuoteFilterConstant(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    for (char c : text) {
        if (c == '\'') {
            quoted += '\'';
        }
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string GeneralFilter() {
    return "Speziell = " + QuoteFilterConstant("");
}

std::string CategoryFilter(std::string_view category) {
    return "Speziell = " + QuoteFilterConstant(category);
}

std::string DateFilter(std::string_view dateText) {
    return "Datum = " + QuoteFilterConstant(dateText);
}

// The entries A, O and U also take in their umlauts: "A" gives Titel = 'A*' or Titel = 'Ä*'.
std::string TitleInitialFilter(std::string_view entry) {
    if (entry == "#") {
        // Titles that begin with no letter at all; the filter ignores case, so the lower-case
        // letters stand for both.
        static constexpr std::string_view kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                                        "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
                                                        "u", "v", "w", "x", "y", "z", "ä", "ö", "ü"};
        std::string text;
        for (std::string_view letter : kLetters) {
            if (!text.empty()) {
                text += " and ";
            }
            // The conditions are joined with "and" because a title must miss every letter; with
            // "or", a title starting with "a" would pass by not starting with "b".
            text += "Titel <> " + QuoteFilterConstant(Concat({letter, "*"}));
        }
        return text;
    }
    if (entry == "A") {
        return StartsWith("A") + " or " + StartsWith("Ä");
    }
    if (entry == "O") {
        return StartsWith("O") + " or " + StartsWith("Ö");
    }
    if (entry == "U") {
        return StartsWith("U") + " or " + StartsWith("Ü");
    }
    // Only the first character of any other entry counts, so "Sch" filters like "S".
    return StartsWith(platform::FirstCharacters(entry, 1));
}

std::string KeywordFilter(std::string_view keyword) {
    return "Stichworte like " + QuoteFilterConstant(Concat({"%", keyword, "%"}));
}

std::string SearchFilter(std::string_view searchText) {
    // The wildcards go inside the quotes as part of the constant. One pattern serves all three
    // fields, and a hit in any of them is enough.
    const std::string pattern = QuoteFilterConstant(Concat({"%", searchText, "%"}));
    return Concat({"Titel like ", pattern, " or Stichworte like ", pattern, " or Beschreibung like ", pattern});
}

}  // namespace filtering
