#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace platform {

// A calendar day of the proleptic Gregorian calendar, without time of day.
class Date {
public:
    // Refuses impossible days (31.02.2005) and years outside 1..9999.
    static std::optional<Date> FromYmd(int year, int month, int day);
    static Date FromSerial(std::int32_t daysSince1970) { return Date(daysSince1970); }
    // Today in the local time zone.
    static Date Today();

    int Year() const;
    int Month() const;
    int Day() const;
    // Days since 1970-01-01; orders days like the calendar.
    std::int32_t Serial() const { return FSerial; }

    auto operator<=>(const Date&) const = default;

private:
    explicit Date(std::int32_t serial) : FSerial(serial) {}
    std::int32_t FSerial = 0;
};

}  // namespace platform
