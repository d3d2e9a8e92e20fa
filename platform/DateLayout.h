#pragma once

// A locale's numeric date as the locale services read, write and show it; for LocaleServices
// only.

#include <array>
#include <string>

namespace platform {

enum class DateField { Day, Month, Year };

// The locale's numeric date: the order of its three fields and the literal texts around them.
struct DateLayout {
    std::array<DateField, 3> order{DateField::Day, DateField::Month, DateField::Year};
    // literals[0] before the first field, literals[3] after the last.
    std::array<std::string, 4> literals{"", ".", ".", ""};
};

// The layout of the locale's Gregorian short date, from ICU's pattern for it; the German layout
// where the pattern is no plain numeric date.
DateLayout LayoutForLocale(const std::string& icuLocaleName);

// The layout as an ICU pattern: two-digit day and month, four-digit year.
std::string PatternFromLayout(const DateLayout& layout);

}  // namespace platform
