#include "platform/DateParsing.h"

#include <utility>

namespace platform {

namespace {

// Length of the blank at `pos`, or 0. Besides space and tab this takes the no-break spaces and
// bidirectional marks that ICU's patterns contain, so a typed date need not repeat them.
std::size_t BlankAt(std::string_view text, std::size_t pos) {
    const std::string_view rest = text.substr(pos);
    if (rest.empty()) {
        return 0;
    }
    if (rest[0] == ' ' || rest[0] == '\t') {
        return 1;
    }
    for (std::string_view blank : {"\u00A0", "\u202F", "\u200E", "\u200F", "\u061C"}) {
        if (rest.starts_with(blank)) {
            return blank.size();
        }
    }
    return 0;
}

std::string_view TrimBlanks(std::string_view text) {
    std::size_t begin = 0;
    while (std::size_t n = BlankAt(text, begin)) {
        begin += n;
    }
    text.remove_prefix(begin);
    // Trailing blanks: test each known blank at the end.
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (std::string_view blank : {" ", "\t", "\u00A0", "\u202F", "\u200E", "\u200F", "\u061C"}) {
            if (text.ends_with(blank)) {
                text.remove_suffix(blank.size());
                trimmed = true;
            }
        }
    }
    return text;
}

// Reads a typed date from left to right; every step either consumes what it expects or fails.
class DateReader {
public:
    explicit DateReader(std::string_view text) : FText(text) {}

    bool AtEnd() const { return FPos == FText.size(); }
    std::size_t Position() const { return FPos; }
    void Rewind(std::size_t pos) { FPos = pos; }

    // Returns whether at least one blank was skipped.
    bool SkipBlanks() {
        const std::size_t start = FPos;
        while (std::size_t n = BlankAt(FText, FPos)) {
            FPos += n;
        }
        return FPos != start;
    }

    bool Take(std::string_view literal) {
        if (FText.substr(FPos).starts_with(literal)) {
            FPos += literal.size();
            return true;
        }
        return false;
    }

    bool TakeIgnoringCase(std::string_view asciiLiteral) {
        const std::string_view rest = FText.substr(FPos);
        if (rest.size() < asciiLiteral.size()) {
            return false;
        }
        for (std::size_t i = 0; i < asciiLiteral.size(); ++i) {
            const char c = rest[i];
            const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
            if (lower != asciiLiteral[i]) {
                return false;
            }
        }
        FPos += asciiLiteral.size();
        return true;
    }

    // A run of ASCII digits of a length in [minDigits, maxDigits]; its value and length.
    std::optional<std::pair<int, std::size_t>> Number(std::size_t minDigits, std::size_t maxDigits) {
        std::size_t end = FPos;
        int value = 0;
        while (end < FText.size() && FText[end] >= '0' && FText[end] <= '9') {
            if (end - FPos < 9) {
                value = value * 10 + (FText[end] - '0');
            }
            ++end;
        }
        const std::size_t digits = end - FPos;
        if (digits < minDigits || digits > maxDigits) {
            return std::nullopt;
        }
        FPos = end;
        return std::pair{value, digits};
    }

    // A separator of the pattern, with blanks allowed around it. A separator made of blanks only
    // needs at least one blank.
    bool Separator(std::string_view separator) {
        const bool blanks = SkipBlanks();
        if (separator.empty()) {
            return blanks;
        }
        if (!Take(separator)) {
            return false;
        }
        SkipBlanks();
        return true;
    }

    // What may follow a date: nothing, or a time of day ("13:45", "13:45:10", "1:45 PM"),
    // which is checked and dropped.
    bool TimeOfDayOrEnd(bool allowIsoT) {
        const bool blanks = SkipBlanks();
        if (AtEnd()) {
            return true;
        }
        const bool comma = Take(",");
        const bool isoT = !blanks && !comma && allowIsoT && Take("T");
        if (!blanks && !comma && !isoT) {
            return false;
        }
        SkipBlanks();
        const auto hour = Number(1, 2);
        if (!hour || !Take(":")) {
            return false;
        }
        const auto minute = Number(2, 2);
        if (!minute || minute->first > 59) {
            return false;
        }
        if (Take(":")) {
            const auto second = Number(2, 2);
            if (!second || second->first > 59) {
                return false;
            }
            if ((Take(".") || Take(",")) && !Number(1, 9)) {
                return false;
            }
        }
        SkipBlanks();
        const bool twelveHour =
            TakeIgnoringCase("am") || TakeIgnoringCase("pm") || TakeIgnoringCase("a.m.") || TakeIgnoringCase("p.m.");
        if (twelveHour ? (hour->first < 1 || hour->first > 12) : hour->first > 23) {
            return false;
        }
        SkipBlanks();
        return AtEnd();
    }

private:
    std::string_view FText;
    std::size_t FPos = 0;
};

// A two-digit year names the year of that ending within 50 years of today's: from 50 years
// back to 49 years ahead.
int ExpandYear(int twoDigits, int currentYear) {
    const int first = currentYear - 50;
    return first + ((twoDigits - first) % 100 + 100) % 100;
}

std::optional<int> ReadYear(DateReader& reader, Date today) {
    const std::size_t start = reader.Position();
    const auto year = reader.Number(2, 4);
    if (!year || year->second == 3) {
        reader.Rewind(start);
        return std::nullopt;
    }
    return year->second == 2 ? ExpandYear(year->first, today.Year()) : year->first;
}

std::optional<Date> ParseIso(std::string_view text) {
    DateReader reader(text);
    const auto year = reader.Number(4, 4);
    if (!year || !reader.Take("-")) {
        return std::nullopt;
    }
    const auto month = reader.Number(1, 2);
    if (!month || !reader.Take("-")) {
        return std::nullopt;
    }
    const auto day = reader.Number(1, 2);
    if (!day || !reader.TimeOfDayOrEnd(true)) {
        return std::nullopt;
    }
    return Date::FromYmd(year->first, month->first, day->first);
}

// The full date first, then the date without its year where the year comes first or last.
std::vector<FieldPlan> PlansFor(const DateLayout& layout, const ParseSeparators& separators) {
    std::vector<FieldPlan> plans(1);
    for (std::size_t i = 0; i < 3; ++i) {
        plans[0].Add(layout.order[i], i == 0 ? nullptr : &separators.between[i - 1]);
    }
    if (layout.order[2] == DateField::Year) {
        FieldPlan& withoutYear = plans.emplace_back();
        withoutYear.Add(layout.order[0], nullptr);
        withoutYear.Add(layout.order[1], &separators.between[0]);
        withoutYear.trailing = &separators.between[1];
    } else if (layout.order[0] == DateField::Year) {
        FieldPlan& withoutYear = plans.emplace_back();
        withoutYear.Add(layout.order[1], nullptr);
        withoutYear.Add(layout.order[2], &separators.between[1]);
    }
    return plans;
}

std::optional<Date> ParseWithPlan(std::string_view text, const FieldPlan& plan, const ParseSeparators& separators,
                                  Date today) {
    DateReader reader(text);
    if (!separators.prefix.empty() && reader.Take(separators.prefix)) {
        reader.SkipBlanks();
    }
    std::array<int, 3> values{0, 0, today.Year()};  // by Field: day, month, year
    for (std::size_t i = 0; i < plan.count; ++i) {
        if (plan.separatorBefore[i] != nullptr && !reader.Separator(*plan.separatorBefore[i])) {
            return std::nullopt;
        }
        const DateField field = plan.fields[i];
        if (field == DateField::Year) {
            const auto year = ReadYear(reader, today);
            if (!year) {
                return std::nullopt;
            }
            values[2] = *year;
        } else {
            const auto number = reader.Number(1, 2);
            if (!number) {
                return std::nullopt;
            }
            values[static_cast<std::size_t>(field)] = number->first;
        }
    }
    // Optional closing texts; blanks after them belong to a time of day.
    for (const std::string* closing : {plan.trailing, &separators.suffix}) {
        if (closing != nullptr && !closing->empty()) {
            const std::size_t before = reader.Position();
            reader.SkipBlanks();
            if (!reader.Take(*closing)) {
                reader.Rewind(before);
            }
        }
    }
    if (!reader.TimeOfDayOrEnd(false)) {
        return std::nullopt;
    }
    return Date::FromYmd(values[2], values[1], values[0]);
}

}  // namespace

DateParser::DateParser(const DateLayout& layout) {
    FSeparators.prefix = std::string(TrimBlanks(layout.literals[0]));
    FSeparators.between = {std::string(TrimBlanks(layout.literals[1])), std::string(TrimBlanks(layout.literals[2]))};
    FSeparators.suffix = std::string(TrimBlanks(layout.literals[3]));
    FPlans = PlansFor(layout, FSeparators);
}

std::optional<Date> DateParser::Parse(std::string_view text, Date today) const {
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    if (auto iso = ParseIso(trimmed)) {
        return iso;
    }
    for (const FieldPlan& plan : FPlans) {
        if (auto date = ParseWithPlan(trimmed, plan, FSeparators, today)) {
            return date;
        }
    }
    return std::nullopt;
}

}  // namespace platform
