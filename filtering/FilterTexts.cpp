#include "filtering/FilterTexts.h"

#include "platform/Utf8.h"

namespace filtering {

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

std::string TitleInitialFilter(std::string_view entry) {
    auto startsWithEither = [](std::string_view plain, std::string_view umlaut) {
        return "Titel = " + QuoteFilterConstant(std::string(plain) + "*") +
               " or Titel = " + QuoteFilterConstant(std::string(umlaut) + "*");
    };
    if (entry == "#") {
        // Titles that begin with no letter at all; case is ignored by the filter, so the
        // lower-case letters stand for both cases.
        static constexpr std::string_view kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                                        "k", "l", "m", "n", "o", "p", "q", "r", "s", "t",
                                                        "u", "v", "w", "x", "y", "z", "ä", "ö", "ü"};
        std::string text;
        for (std::string_view letter : kLetters) {
            if (!text.empty()) {
                text += " and ";
            }
            text += "Titel <> " + QuoteFilterConstant(std::string(letter) + "*");
        }
        return text;
    }
    if (entry == "A") {
        return startsWithEither("A", "Ä");
    }
    if (entry == "O") {
        return startsWithEither("O", "Ö");
    }
    if (entry == "U") {
        return startsWithEither("U", "Ü");
    }
    return "Titel = " + QuoteFilterConstant(std::string(platform::FirstCharacters(entry, 1)) + "*");
}

std::string KeywordFilter(std::string_view keyword) {
    return "Stichworte like " + QuoteFilterConstant("%" + std::string(keyword) + "%");
}

std::string SearchFilter(std::string_view searchText) {
    const std::string pattern = QuoteFilterConstant("%" + std::string(searchText) + "%");
    return "Titel like " + pattern + " or Stichworte like " + pattern + " or Beschreibung like " + pattern;
}

}  // namespace filtering
