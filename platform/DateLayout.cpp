/*
 * Finds out how a locale writes a numeric date, as an order of day, month and year with four
 * literals around them. LayoutForLocale has ICU choose a pattern and parses it; when ICU fails or
 * the pattern is no plain numeric date, the default DateLayout is returned. PatternFromLayout goes
 * the other way and quotes literals where pattern syntax requires it.
 */
#include "platform/DateLayout.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <string_view>

namespace platform {

namespace {

std::string ToUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Literal text gathers until a field closes it, so "dd.MM.yyyy" gives Day, Month, Year with the
// literals "", ".", "." and "".
std::optional<DateLayout> LayoutFromPattern(const icu::UnicodeString& pattern) {
    DateLayout layout;
    layout.literals = {};
    std::array<bool, 3> seen{};
    std::size_t fieldCount = 0;
    icu::UnicodeString literal;
    bool quoted = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'') {
            // A doubled quote stands for one apostrophe, inside quoted text and outside, so it
            // must be tested before a single quote switches quoting.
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
        // A run of one letter is a single field. Its length is dropped, so "d" and "dd" give the
        // same layout.
        while (i + 1 < pattern.length() && pattern.charAt(i + 1) == c) {
            ++i;
        }
        DateField field;
        if (c == u'd') {
            field = DateField::Day;
        } else if (c == u'M' || c == u'L') {
            field = DateField::Month;
        } else if (c == u'y' || c == u'u') {
            field = DateField::Year;
        } else {
            return std::nullopt;  // an era, a week year or text: not a plain numeric date
        }
        // The enum value indexes `seen`, so the values of DateField must stay within 0 to 2.
        const auto index = static_cast<std::size_t>(field);
        if (seen[index] || fieldCount == 3) {
            return std::nullopt;
        }
        seen[index] = true;
        layout.literals[fieldCount] = ToUtf8(literal);
        literal.remove();
        layout.order[fieldCount++] = field;
    }
    if (fieldCount != 3) {
        return std::nullopt;
    }
    // What follows the last field, such as the final dot of "yyyy. MM. dd.", or an empty text.
    layout.literals[3] = ToUtf8(literal);
    return layout;
}

}  // namespace

DateLayout LayoutForLocale(const std::string& localeName) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(localeName.c_str());
    // Dates are Gregorian whatever calendar the locale prefers.
    locale.setKeywordValue("calendar", "gregorian", status);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // The generator may be null after a failure, so the status is checked before it is used.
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

namespace {

// Letters would be read as fields, so a literal holding a letter or an apostrophe is quoted as a
// whole, with apostrophes doubled: " de " becomes "' de '".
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

}  // namespace

std::string PatternFromLayout(const DateLayout& layout) {
    std::string pattern = QuoteLiteral(layout.literals[0]);
    for (std::size_t i = 0; i < 3; ++i) {
        switch (layout.order[i]) {
            case DateField::Day:
                pattern += "dd";
                break;
            case DateField::Month:
                pattern += "MM";
                break;
            case DateField::Year:
                pattern += "yyyy";
                break;
        }
        pattern += QuoteLiteral(layout.literals[i + 1]);
    }
    return pattern;
}

}  // namespace platform
