#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Date.h"

namespace platform {

// The user's conventions for writing and reading dates and for ordering texts.
// Texts are UTF-8 throughout.
class LocaleServices {
public:
    // Locale names as POSIX programs read them: LC_ALL, then LC_TIME (dates) or
    // LC_COLLATE (collation), then LANG; unset, "C" or "POSIX" mean German.
    static LocaleServices FromEnvironment();

    // ICU or POSIX locale names, e.g. "de_DE", "en_US.UTF-8".
    LocaleServices(const std::string& timeLocale, const std::string& collationLocale);
    explicit LocaleServices(const std::string& locale) : LocaleServices(locale, locale) {}
    ~LocaleServices();
    // Registers and lists keep a reference to the services they were made with.
    LocaleServices(const LocaleServices&) = delete;
    LocaleServices& operator=(const LocaleServices&) = delete;

    // The short date format as an ICU pattern: two-digit day and month, four-digit year
    // ("dd.MM.yyyy" for de_DE).
    const std::string& ShortDatePattern() const;

    std::string FormatDate(Date date) const;

    // Reads a date the way a user of the locale writes one (see the tests for the forms);
    // nullopt for a text that is no date, the empty text and a text of blanks.
    std::optional<Date> ParseDate(std::string_view text) const;
    // Same, with "today" given: it decides the century of a two-digit year and a missing year.
    std::optional<Date> ParseDate(std::string_view text, Date today) const;

    // Case-insensitive comparison of the collation locale: <0, 0, >0.
    int Compare(std::string_view a, std::string_view b) const;
    // A byte string whose plain byte order is Compare's order.
    std::string SortKey(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

}  // namespace platform
