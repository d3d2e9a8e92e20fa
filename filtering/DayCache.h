#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "filtering/CheckedPlace.h"
#include "filtering/ChoiceEntries.h"
#include "filtering/DistinctTexts.h"
#include "platform/Date.h"
#include "platform/HashIndex.h"
#include "platform/LocaleServices.h"

namespace filtering {

// The days met, kept from one call to the next with their date texts, which depend on the day
// and the locale alone. Marked by generation like the TextCache.
class DayCache {
public:
    std::size_t Size() const { return FDays.size(); }

    void NextGeneration();

    // The day's index, added when new.
    std::uint32_t IndexOf(platform::Date date) {
        const std::int32_t serial = date.Serial();
        return FIndex.FindOrAdd(
            HashOf(serial), [&](std::uint32_t index) { return FDays[index].serial == serial; },
            [&] {
                const std::uint32_t index = CheckedPlace(FDays.size(), "too many days for a choice list");
                FDays.push_back({.serial = serial, .met = 0, .textPlace = kNoText, .textLength = 0});
                return index;
            });
    }

    // Appends the day's index to `met` when this call has not met the day yet; returns the index.
    std::uint32_t Meet(platform::Date date, std::vector<std::uint32_t>& met) {
        const std::uint32_t index = IndexOf(date);
        if (FDays[index].met != FGeneration) {
            FDays[index].met = FGeneration;
            met.push_back(index);
        }
        return index;
    }

    // The date texts of the days, newest first. The short date format carries a four-digit
    // year, so distinct days give distinct texts; should two ever meet, the first day met keeps
    // the text.
    ChoiceEntries NewestFirst(const std::vector<std::uint32_t>& days, const platform::LocaleServices& locale);

    // Forgets every day but those of `days`.
    void KeepOnly(const std::vector<std::uint32_t>& days);

private:
    static constexpr std::uint32_t kNoText = std::numeric_limits<std::uint32_t>::max();

    struct Day {
        std::int32_t serial;
        std::uint32_t met;
        std::uint32_t textPlace;  // in FTexts, kNoText until the day is first listed
        std::uint32_t textLength;
    };

    std::string_view TextOf(const Day& day) const {
        return std::string_view(FTexts).substr(day.textPlace, day.textLength);
    }
    void SetText(Day& day, std::string_view text);

    // Serials of nearby days differ in the low bits only; the multiplication spreads them.
    static std::uint32_t HashOf(std::int32_t serial) { return static_cast<std::uint32_t>(serial) * 0x9E3779B1U; }

    std::vector<Day> FDays;
    std::string FTexts;          // the date texts made, end to end
    platform::HashIndex FIndex;  // indices in FDays
    std::uint32_t FGeneration = 0;
};

// The texts in the order of their days, newest first, as the selection sort leaves them: only a
// strictly later day beats the pick. serials[i] is the day of texts.TextAt(i).
ChoiceEntries SortNewestFirst(const DistinctTexts& texts, const std::vector<std::int32_t>& serials);

}  // namespace filtering
