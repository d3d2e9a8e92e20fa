#pragma once

// Dates as users of a locale type them; for LocaleServices only.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Date.h"
#include "platform/DateLayout.h"

namespace platform {

// The literals of a layout without their blanks, which a typed date may leave out or add.
struct ParseSeparators {
    std::string prefix;
    std::array<std::string, 2> between;
    std::string suffix;
};

// The fields that a typed date holds, in the order typed, each with the separator before it.
struct FieldPlan {
    std::array<DateField, 3> fields{};
    std::array<const std::string*, 3> separatorBefore{};
    std::size_t count = 0;
    // A separator that may close the date, where a left-out year would have followed it ("1.2.").
    const std::string* trailing = nullptr;

    void Add(DateField field, const std::string* separator) {
        fields[count] = field;
        separatorBefore[count++] = separator;
    }
};

// Reads the dates a user of the layout's locale types: the layout's own form, with or without
// blanks, a two-digit or missing year, ISO 8601, each optionally followed by a time of day.
class DateParser {
public:
    explicit DateParser(const DateLayout& layout);
    // The plans point into the separators.
    DateParser(const DateParser&) = delete;
    DateParser& operator=(const DateParser&) = delete;

    // nullopt for a text that is no date, the empty text and a text of blanks; `today` decides
    // the century of a two-digit year and a missing year.
    std::optional<Date> Parse(std::string_view text, Date today) const;

private:
    ParseSeparators FSeparators;
    std::vector<FieldPlan> FPlans;
};

}  // namespace platform
