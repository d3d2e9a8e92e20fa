/*
 * Writes a date by walking the layout: the leading literal, then three times a field followed by
 * the literal behind it. Numbers are padded with zeros but never cut.
 */
#include "platform/DateFormatting.h"

namespace platform {

namespace {

// Digits are collected from the last to the first and then appended backwards: 7 at width 2 gives
// "07". The do loop gives 0 its one digit.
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

std::string FormatDate(const DateLayout& layout, Date date) {
    std::string out = layout.literals[0];
    for (std::size_t i = 0; i < 3; ++i) {
        switch (layout.order[i]) {
            case DateField::Day:
                AppendPadded(out, date.Day(), 2);
                break;
            case DateField::Month:
                AppendPadded(out, date.Month(), 2);
                break;
            case DateField::Year:
                AppendPadded(out, date.Year(), 4);
                break;
        }
        out += layout.literals[i + 1];
    }
    return out;
}

}  // namespace platform
