/*
 * Checks calendar dates through their fields and their serial, a signed count of days from 1
 * January 1970. A table fixes which combinations of year, month and day are accepted, and a few
 * known serials anchor the count. A run over the whole range then ties both directions of the
 * conversion together.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/Date.h"

namespace {

using platform::Date;

struct YmdCase {
    const char* name;
    int year;
    int month;
    int day;
    bool valid;
};

class DateFromYmdTest : public testing::TestWithParam<YmdCase> {};

TEST_P(DateFromYmdTest, AcceptsExactlyTheCalendarDays) {
    const YmdCase& row = GetParam();
    const auto date = Date::FromYmd(row.year, row.month, row.day);
    ASSERT_EQ(date.has_value(), row.valid);
    // Refused combinations give an empty optional, which has no fields to read.
    if (date) {
        EXPECT_EQ(date->Year(), row.year);
        EXPECT_EQ(date->Month(), row.month);
        EXPECT_EQ(date->Day(), row.day);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, DateFromYmdTest,
    testing::Values(YmdCase{"OrdinaryDay", 2005, 2, 1, true}, YmdCase{"ThirtyFirstOfFebruary", 2005, 2, 31, false},
                    YmdCase{"LeapDay", 2004, 2, 29, true}, YmdCase{"LeapDayOfCommonYear", 2005, 2, 29, false},
                    YmdCase{"LeapDayOfCenturyYear", 1900, 2, 29, false},
                    YmdCase{"LeapDayOfFourHundredYear", 2000, 2, 29, true},
                    YmdCase{"ThirtyFirstOfApril", 2005, 4, 31, false}, YmdCase{"MonthZero", 2005, 0, 1, false},
                    YmdCase{"MonthThirteen", 2005, 13, 1, false}, YmdCase{"DayZero", 2005, 1, 0, false},
                    YmdCase{"FirstDayOfYearOne", 1, 1, 1, true}, YmdCase{"YearZero", 0, 12, 31, false},
                    YmdCase{"LastDayOfYear9999", 9999, 12, 31, true}, YmdCase{"Year10000", 10000, 1, 1, false}),
    [](const testing::TestParamInfo<YmdCase>& info) { return info.param.name; });

TEST(DateTest, SerialCountsDaysFrom1970) {
    EXPECT_EQ(Date::FromYmd(1970, 1, 1)->Serial(), 0);
    // From 1970 to 2004 there are 35 years of 365 days and 9 leap days, 12784 in all; January 2005
    // adds 31.
    EXPECT_EQ(Date::FromYmd(2005, 2, 1)->Serial(), 12815);
    EXPECT_EQ(Date::FromYmd(1969, 12, 31)->Serial(), -1);
    EXPECT_EQ(Date::FromYmd(1, 1, 1)->Serial(), -719162);
}

// Every day of the supported range: the serial goes up by one and the fields come back.
TEST(DateTest, EveryDayRoundTripsThroughItsSerial) {
    const std::int32_t first = Date::FromYmd(1, 1, 1)->Serial();
    const std::int32_t last = Date::FromYmd(9999, 12, 31)->Serial();
    // Both ends are included, from -719162 for the first day of year 1 to the last day of 9999.
    // The assertions stop the run at the first wrong day.
    for (std::int32_t serial = first; serial <= last; ++serial) {
        const Date date = Date::FromSerial(serial);
        const auto again = Date::FromYmd(date.Year(), date.Month(), date.Day());
        ASSERT_TRUE(again.has_value()) << serial;
        ASSERT_EQ(again->Serial(), serial);
    }
}

TEST(DateTest, OrdersLikeTheCalendar) {
    EXPECT_LT(*Date::FromYmd(2004, 12, 31), *Date::FromYmd(2005, 1, 1));
    EXPECT_EQ(*Date::FromYmd(2005, 2, 1), *Date::FromYmd(2005, 2, 1));
}

TEST(DateTest, TodayIsTheLocalCalendarDay) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const Date today = Date::Today();
    // Midnight may pass between the two readings.
    const Date expected = *Date::FromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // The clock was read for the expected day first, so Today may be one day later but not
    // earlier.
    EXPECT_LE(today.Serial() - expected.Serial(), 1);
    EXPECT_GE(today.Serial(), expected.Serial());
}

}  // namespace
