/*
 * Converts between a calendar date and a single day count, in which 0 is 1970-01-01 and earlier
 * days are negative. FromYmd checks its input before counting, while Today counts straight from
 * the local clock's date. Year, Month and Day each work their part out again from the stored
 * count.
 */
#include "platform/Date.h"

#include <ctime>

namespace platform {

namespace {

// Civil-calendar conversions after H. Hinnant's algorithms: eras of 400 years starting on 1 March,
// so the leap day is the last day of the shifted year.
std::int32_t DaysFromCivil(int year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // Months count from March as 0, so (153 * m + 2) / 5 gives the days before each: 0, 31, 61 for
    // March, April, May.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

Civil CivilFromDays(std::int32_t serial) {
    const int z = serial + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int dayOfEra = z - era * 146097;
    // Leap days are taken out first, so day 1460, the 29 February that ends the fourth year, gives
    // 1459 / 365 = 3 and not 4.
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) {
        return 29;
    }
    return kDays[month - 1];
}

}  // namespace

std::optional<Date> Date::FromYmd(int year, int month, int day) {
    // The month test must come before DaysInMonth, which indexes its table with month - 1.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    return Date(DaysFromCivil(year, month, day));
}

Date Date::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Date(DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

int Date::Year() const {
    return CivilFromDays(FSerial).year;
}
int Date::Month() const {
    return CivilFromDays(FSerial).month;
}
int Date::Day() const {
    return CivilFromDays(FSerial).day;
}

}  // namespace platform
