/*
 * Derives a numeric date format and a text order from locale names, then formats, parses and
 * compares with them. The constructor does the preparation once: ICU's pattern becomes a
 * DateLayout, from which come the pattern text, the trimmed separators and the field plans, and a
 * collator is set up beside them. FormatDate writes the layout's literals in full, while ParseDate
 * tries the ISO form and then the plans in turn, each with a fresh DateReader, so a failed try
 * leaves nothing behind. Compare and SortKey use the same collator and therefore agree.
 */
#include "platform/LocaleServices.h"

#include <unicode/coll.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace platform {

namespace {

// The numeric values matter: they index `seen` in LayoutFromPattern and `values` in ParseWithPlan,
// so Day, Month and Year must stay 0, 1 and 2.
enum class Field { Day, Month, Year };

// Serves when the environment names no locale, and in place of "C" and "POSIX".
constexpr std::string_view kFallbackLocale = "de_DE";

// POSIX names carry a code set and a modifier ("de_DE.UTF-8@euro") that ICU does not want.
std::string IcuLocaleName(std::string_view posixName) {
    const std::size_t end = posixName.find_first_of(".@");
    std::string_view name = posixName.substr(0, end);
    // Tested after the cut, so that "C.UTF-8" counts as "C" too.
    if (name.empty() || name == "C" || name == "POSIX") {
        return std::string(kFallbackLocale);
    }
    return std::string(name);
}

std::string LocaleFromEnvironment(const char* category) {
    // The POSIX precedence: LC_ALL overrides the single category, which overrides LANG. A variable
    // set to an empty text counts as unset and the search goes on.
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return std::string(kFallbackLocale);
}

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
    // These take two or three bytes each in UTF-8, so a caller must advance by the returned length
    // and not by one.
    for (std::string_view blank : {"\u00A0", "\u202F", "\u200E", "\u200F", "\u061C"}) {
        if (rest.starts_with(blank)) {
            return blank.size();
        }
    }
    return 0;
}

// Returns a view into `text`, valid as long as the bytes behind it. The end is tested in passes
// until one finds nothing, since blanks of different kinds may be mixed there.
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

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The locale's numeric date: the order of its three fields and the literal texts around them.
struct DateLayout {
    // The defaults, 31.12.2005 in style, are also what LayoutForLocale returns when ICU gives
    // nothing usable.
    std::array<Field, 3> order{Field::Day, Field::Month, Field::Year};
    // literals[0] before the first field, literals[3] after the last.
    std::array<std::string, 4> literals{"", ".", ".", ""};
};

// Collects literal text until a field letter closes it: "dd.MM.y" gives Day, Month, Year and the
// literals "", ".", ".", "". The length of a field is dropped, so "d" and "dd" mean the same here.
// Gives nothing unless day, month and year each occur exactly once.
std::optional<DateLayout> LayoutFromPattern(const icu::UnicodeString& pattern) {
    DateLayout layout;
    // Clears the default dots.
    layout.literals = {};
    std::array<bool, 3> seen{};
    std::size_t fieldCount = 0;
    icu::UnicodeString literal;
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const char16_t c = pattern.charAt(i);
        // In ICU patterns a doubled apostrophe stands for one apostrophe, inside quotes or
        // outside, and a single one switches quoting on or off.
        if (c == u'\'') {
            if (i + 1 < pattern.length() && pattern.charAt(i + 1) == u'\'') {
                literal.append(u'\'');
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (quoted || !letter) {
            literal.append(c);
            continue;
        }
        // Swallows the rest of the run, so that "yyyy" counts as one field and not as a repeated
        // one.
        while (i + 1 < pattern.length() && pattern.charAt(i + 1) == c) {
            ++i;
        }
        Field field;
        if (c == u'd') {
            field = Field::Day;
        } else if (c == u'M' || c == u'L') {
            field = Field::Month;
        } else if (c == u'y' || c == u'u') {
            field = Field::Year;
        } else {
            return std::nullopt;  // an era, a week year or text: not a plain numeric date
        }
        const auto index = static_cast<std::size_t>(field);
        if (seen[index] || fieldCount == 3) {
            return std::nullopt;
        }
        seen[index] = true;
        // The text gathered so far stands before this field; what follows the last field goes to
        // literals[3] after the loop.
        layout.literals[fieldCount] = ToUtf8(literal);
        literal.remove();
        layout.order[fieldCount++] = field;
    }
    if (fieldCount != 3) {
        return std::nullopt;
    }
    layout.literals[3] = ToUtf8(literal);
    return layout;
}

DateLayout LayoutForLocale(const std::string& localeName) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(localeName.c_str());
    // Dates are Gregorian whatever calendar the locale prefers.
    locale.setKeywordValue("calendar", "gregorian", status);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // ICU functions do nothing when handed a status that already holds a failure, so this one test
    // covers both calls above.
    if (U_SUCCESS(status)) {
        // U_USING_DEFAULT_WARNING only says that the root data served.
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yyyyMMdd"), status);
        if (U_SUCCESS(status)) {
            if (auto layout = LayoutFromPattern(pattern)) {
                return *layout;
            }
        }
    }
    return DateLayout{};
}

// Letters in an ICU pattern would be read as fields, so a literal with a letter or an apostrophe
// is quoted whole and its apostrophes are doubled: "r." becomes "'r.'", while ". " stays as it is.
std::string QuoteLiteral(std::string_view literal) {
    bool needsQuotes = false;
    for (char c : literal) {
        needsQuotes |= (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'';
    }
    if (!needsQuotes) {
        return std::string(literal);
    }
    std::string out = "'";
    for (char c : literal) {
        out += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return out + "'";
}

// The reverse of LayoutFromPattern, with fixed field lengths that match the padding in FormatDate.
// The default layout gives "dd.MM.yyyy".
std::string PatternFromLayout(const DateLayout& layout) {
    std::string pattern = QuoteLiteral(layout.literals[0]);
    for (std::size_t i = 0; i < 3; ++i) {
        switch (layout.order[i]) {
            case Field::Day:
                pattern += "dd";
                break;
            case Field::Month:
                pattern += "MM";
                break;
            case Field::Year:
                pattern += "yyyy";
                break;
        }
        pattern += QuoteLiteral(layout.literals[i + 1]);
    }
    return pattern;
}

// Reads a typed date from left to right; every step either consumes what it expects or fails.
class DateReader {
public:
    // Keeps a view and no copy, so the text must outlive the reader.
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

    // `asciiLiteral` must be in lower case, as only the typed side is lowered. Nothing is consumed
    // unless all of it matches.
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
            // Nine digits fit in an int. Further ones are counted but not added, so an overlong
            // run fails by its length instead of overflowing.
            if (end - FPos < 9) {
                value = value * 10 + (FText[end] - '0');
            }
            ++end;
        }
        const std::size_t digits = end - FPos;
        // The run is judged as a whole: with at most two digits allowed, "2005" is refused rather
        // than read as 20, and the position does not move.
        if (digits < minDigits || digits > maxDigits) {
            return std::nullopt;
        }
        FPos = end;
        return std::pair{value, digits};
    }

    // A separator of the pattern, with blanks allowed around it. A separator made of blanks only
    // needs at least one blank.
    bool Separator(std::string_view separator) {
        // On failure the blanks stay consumed; ParseWithPlan gives up its reader then, so nothing
        // needs to be rewound.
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
        // The "T" counts only directly after the date, as in "2005-03-01T13:45". Without a blank,
        // a comma or this "T", anything after the date is an error.
        const bool isoT = !blanks && !comma && allowIsoT && Take("T");
        if (!blanks && !comma && !isoT) {
            return false;
        }
        SkipBlanks();
        // The hour's range is checked further down, once it is known whether am or pm follows.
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
            // A fraction such as "13:45:10.250" is accepted, but its point or comma must be
            // followed by one to nine digits.
            if ((Take(".") || Take(",")) && !Number(1, 9)) {
                return false;
            }
        }
        SkipBlanks();
        const bool twelveHour =
            TakeIgnoringCase("am") || TakeIgnoringCase("pm") || TakeIgnoringCase("a.m.") || TakeIgnoringCase("p.m.");
        // "13:45" passes, while "13:45 pm" and "0:10 am" are refused.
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
    // With 2026 as the current year, `first` is 1976: 76 gives 1976 and 75 gives 2075. For 75 the
    // inner remainder is -1, as C++ keeps the sign of the dividend; adding 100 and taking the
    // remainder again makes it 99.
    const int first = currentYear - 50;
    return first + ((twoDigits - first) % 100 + 100) % 100;
}

// Accepts two or four digits. A three-digit year is refused and the reader put back to where it
// stood. Four digits are taken literally, so "0050" is the year 50 and is not expanded.
std::optional<int> ReadYear(DateReader& reader, Date today) {
    const std::size_t start = reader.Position();
    const auto year = reader.Number(2, 4);
    if (!year || year->second == 3) {
        reader.Rewind(start);
        return std::nullopt;
    }
    return year->second == 2 ? ExpandYear(year->first, today.Year()) : year->first;
}

// Leading zeros may be left out ("2005-3-1"), but the year needs four digits and no blanks may
// stand around the hyphens.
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

// The layout's literals without their outer blanks, which DateReader::Separator accepts anyway: ".
// " is kept as ".". An empty entry in `between` therefore stands for a separator of blanks only.
struct ParseSeparators {
    std::string prefix;
    std::array<std::string, 2> between;
    std::string suffix;
};

// The fields that a typed date holds, in the order typed, each with the separator before it.
struct FieldPlan {
    std::array<Field, 3> fields{};
    // Null for the first field. The pointers refer to strings of a ParseSeparators, which must
    // stay in place as long as the plan is used.
    std::array<const std::string*, 3> separatorBefore{};
    std::size_t count = 0;
    // A separator that may close the date, where a left-out year would have followed it ("1.2.").
    const std::string* trailing = nullptr;

    void Add(Field field, const std::string* separator) {
        fields[count] = field;
        separatorBefore[count++] = separator;
    }
};

// The full date first, then the date without its year where the year comes first or last.
std::vector<FieldPlan> PlansFor(const DateLayout& layout, const ParseSeparators& separators) {
    std::vector<FieldPlan> plans(1);
    for (std::size_t i = 0; i < 3; ++i) {
        plans[0].Add(layout.order[i], i == 0 ? nullptr : &separators.between[i - 1]);
    }
    // With the default layout this plan reads "1.2" and, through `trailing`, "1.2.". A layout with
    // the year in the middle gets the full plan alone.
    if (layout.order[2] == Field::Year) {
        FieldPlan& withoutYear = plans.emplace_back();
        withoutYear.Add(layout.order[0], nullptr);
        withoutYear.Add(layout.order[1], &separators.between[0]);
        withoutYear.trailing = &separators.between[1];
    } else if (layout.order[0] == Field::Year) {
        FieldPlan& withoutYear = plans.emplace_back();
        withoutYear.Add(layout.order[1], nullptr);
        // Month and day are joined by the second separator; the first one stood after the year and
        // is left out with it.
        withoutYear.Add(layout.order[2], &separators.between[1]);
    }
    return plans;
}

// Reads the whole text along one plan, and gives nothing as soon as a step fails or something
// other than a time of day is left over. Whether the day exists is left to Date::FromYmd.
std::optional<Date> ParseWithPlan(std::string_view text, const FieldPlan& plan, const ParseSeparators& separators,
                                  Date today) {
    DateReader reader(text);
    // The locale's leading text may be typed or left out.
    if (!separators.prefix.empty() && reader.Take(separators.prefix)) {
        reader.SkipBlanks();
    }
    // Each plan holds a day and a month, so both zeros are overwritten; this year remains when the
    // plan has no year field.
    std::array<int, 3> values{0, 0, today.Year()};  // by Field: day, month, year
    for (std::size_t i = 0; i < plan.count; ++i) {
        if (plan.separatorBefore[i] != nullptr && !reader.Separator(*plan.separatorBefore[i])) {
            return std::nullopt;
        }
        const Field field = plan.fields[i];
        if (field == Field::Year) {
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
            // When the closing text is missing, the skipped blanks are given back, because
            // TimeOfDayOrEnd must see them itself: in "1.2 13:45" the blank is what allows a time
            // to follow.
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

// Collects the digits from the last to the first and writes them out in reverse, after the zeros:
// 5 with width 2 gives "05". A value wider than `width` is not cut. Expects a value of zero or
// more.
void AppendPadded(std::string& out, int value, int width) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 8);
    for (int i = n; i < width; ++i) {
        out += '0';
    }
    while (n > 0) {
        out += digits[--n];
    }
}

}  // namespace

struct LocaleServices::Impl {
    DateLayout layout;
    ParseSeparators separators;
    std::vector<FieldPlan> plans;  // point into `separators`, so Impl never moves
    std::string pattern;
    std::unique_ptr<icu::Collator> collator;
};

LocaleServices LocaleServices::FromEnvironment() {
    return LocaleServices(LocaleFromEnvironment("LC_TIME"), LocaleFromEnvironment("LC_COLLATE"));
}

// The two locales are independent. A locale without a usable date pattern falls back to the
// default layout, but a missing collator throws std::runtime_error.
LocaleServices::LocaleServices(const std::string& timeLocale, const std::string& collationLocale)
    : FImpl(std::make_unique<Impl>()) {
    FImpl->layout = LayoutForLocale(IcuLocaleName(timeLocale));
    FImpl->pattern = PatternFromLayout(FImpl->layout);
    FImpl->separators.prefix = std::string(TrimBlanks(FImpl->layout.literals[0]));
    FImpl->separators.between = {std::string(TrimBlanks(FImpl->layout.literals[1])),
                                 std::string(TrimBlanks(FImpl->layout.literals[2]))};
    FImpl->separators.suffix = std::string(TrimBlanks(FImpl->layout.literals[3]));
    // Needs the layout set above, and stores the addresses of the separators inside this same
    // Impl.
    FImpl->plans = PlansFor(FImpl->layout, FImpl->separators);

    UErrorCode status = U_ZERO_ERROR;
    const std::string collationName = IcuLocaleName(collationLocale);
    FImpl->collator.reset(icu::Collator::createInstance(icu::Locale(collationName.c_str()), status));
    if (U_FAILURE(status) || !FImpl->collator) {
        throw std::runtime_error("No collation for locale " + collationName + ": " + u_errorName(status));
    }
    // Secondary strength: accents count, case does not.
    FImpl->collator->setStrength(icu::Collator::SECONDARY);
}

// Defined here, where Impl is complete. A move hands over the pointer and leaves the Impl at its
// address, so the plans still point to the right separators; the moved-from object has no Impl and
// may only be destroyed or assigned to.
LocaleServices::~LocaleServices() = default;
LocaleServices::LocaleServices(LocaleServices&&) noexcept = default;
LocaleServices& LocaleServices::operator=(LocaleServices&&) noexcept = default;

const std::string& LocaleServices::ShortDatePattern() const {
    return FImpl->pattern;
}

// Uses the literals with their blanks, unlike parsing, and pads day and month to two digits and
// the year to four.
std::string LocaleServices::FormatDate(Date date) const {
    const DateLayout& layout = FImpl->layout;
    std::string out = layout.literals[0];
    for (std::size_t i = 0; i < 3; ++i) {
        switch (layout.order[i]) {
            case Field::Day:
                AppendPadded(out, date.Day(), 2);
                break;
            case Field::Month:
                AppendPadded(out, date.Month(), 2);
                break;
            case Field::Year:
                AppendPadded(out, date.Year(), 4);
                break;
        }
        out += layout.literals[i + 1];
    }
    return out;
}

std::optional<Date> LocaleServices::ParseDate(std::string_view text) const {
    return ParseDate(text, Date::Today());
}

std::optional<Date> LocaleServices::ParseDate(std::string_view text, Date today) const {
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // Tried first, so ISO dates are read the same way in every locale. An impossible ISO day is
    // not final: the text still goes through the plans.
    if (auto iso = ParseIso(trimmed)) {
        return iso;
    }
    // The order decides: the plan with a year comes first. In "1.2. 13:45" with the default layout
    // it takes 13 for the year and fails at the colon, and the plan without a year then reads a
    // date with a time.
    for (const FieldPlan& plan : FImpl->plans) {
        if (auto date = ParseWithPlan(trimmed, plan, FImpl->separators, today)) {
            return date;
        }
    }
    return std::nullopt;
}

// Returns -1, 0 or 1. At the collator's strength "a" and "A" are equal, so 0 does not mean that
// the bytes are the same.
int LocaleServices::Compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        FImpl->collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                     icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("Text comparison failed: ") + u_errorName(status));
    }
    return result == UCOL_LESS ? -1 : result == UCOL_EQUAL ? 0 : 1;
}

// Keys compared byte by byte give the same order as Compare, so a long list can be sorted with one
// key per text.
std::string LocaleServices::SortKey(std::string_view text) const {
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // A first guess at the size. getSortKey returns the length it needs even when the buffer is
    // too small, so a second call with exactly that length is enough.
    std::string key(static_cast<std::size_t>(unicode.length()) * 2 + 16, '\0');
    int32_t length =
        FImpl->collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = FImpl->collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), length);
    }
    // ICU reports failure as a length of 0; stopping here also keeps the subtraction below from
    // going under zero.
    if (length <= 0) {
        throw std::runtime_error("Sort key failed");
    }
    // ICU ends the key with a zero byte, which adds nothing to the order.
    key.resize(static_cast<std::size_t>(length) - 1);
    return key;
}

}  // namespace platform
