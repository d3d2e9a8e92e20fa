/*
 * Turns the days met in one pass into date texts, newest first, and keeps each day's text for
 * later passes. NextGeneration opens a pass, Meet then gathers day indices, and NewestFirst and
 * KeepOnly take those. The order comes from ranks handed to the selection sort.
 */
#include "filtering/DayCache.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "filtering/SelectionSort.h"

namespace filtering {

namespace {

// Ranks for a newest-first order: the number of distinct later days.
std::vector<std::uint32_t> RanksNewestFirst(const std::vector<std::int32_t>& serials) {
    std::vector<std::int32_t> distinct = serials;
    std::sort(distinct.begin(), distinct.end(), std::greater<std::int32_t>());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<std::uint32_t> ranks;
    ranks.reserve(serials.size());
    for (std::int32_t serial : serials) {
        // In descending order lower_bound lands on the day itself, so its offset counts the later
        // days: serials 10, 30, 20, 30 give ranks 2, 0, 1, 0.
        const auto later = std::lower_bound(distinct.begin(), distinct.end(), serial, std::greater<std::int32_t>());
        ranks.push_back(static_cast<std::uint32_t>(later - distinct.begin()));
    }
    return ranks;
}

}  // namespace

ChoiceEntries SortNewestFirst(const DistinctTexts& texts, const std::vector<std::int32_t>& serials) {
    const std::vector<std::size_t> order =
        SelectionSortOrderOfRanks(RanksNewestFirst(serials), static_cast<std::uint32_t>(serials.size()));
    std::size_t bytes = 0;
    for (std::size_t index = 0; index < texts.Count(); ++index) {
        bytes += texts.TextAt(index).size();
    }
    ChoiceEntries sorted;
    sorted.reserve(order.size(), bytes);
    for (std::size_t index : order) {
        sorted.push_back(texts.TextAt(index));
    }
    return sorted;
}

void DayCache::NextGeneration() {
    // New days carry met 0, so generation 0 would pass them off as already met. On wrap-around the
    // old marks go too, because their numbers come round again.
    if (++FGeneration == 0) {
        for (Day& day : FDays) {
            day.met = 0;
        }
        FGeneration = 1;
    }
}

ChoiceEntries DayCache::NewestFirst(const std::vector<std::uint32_t>& days, const platform::LocaleServices& locale) {
    DistinctTexts texts;
    std::vector<std::int32_t> serials;
    serials.reserve(days.size());
    for (std::uint32_t index : days) {
        Day& day = FDays[index];
        if (day.textPlace == kNoText) {
            SetText(day, locale.FormatDate(platform::Date::FromSerial(day.serial)));
        }
        // An empty or repeated text is refused and its serial left out with it, so serials[i]
        // stays the day of TextAt(i).
        if (texts.Add(TextOf(day))) {
            serials.push_back(day.serial);
        }
    }
    return SortNewestFirst(texts, serials);
}

void DayCache::KeepOnly(const std::vector<std::uint32_t>& days) {
    DayCache kept;
    kept.FGeneration = FGeneration;
    std::vector<std::uint32_t> ignored;
    // Days are renumbered in this order, so earlier indices no longer fit. Each index must come
    // once, or back() would not be the day just met.
    for (std::uint32_t index : days) {
        const Day& day = FDays[index];
        kept.Meet(platform::Date::FromSerial(day.serial), ignored);
        if (day.textPlace != kNoText) {
            kept.SetText(kept.FDays.back(), TextOf(day));
        }
    }
    *this = std::move(kept);
}

void DayCache::SetText(Day& day, std::string_view text) {
    const char* const kTooMuch = "too much date text for a choice list";
    day.textPlace = CheckedPlace(FTexts.size(), kTooMuch);
    day.textLength = CheckedPlace(text.size(), kTooMuch);
    CheckedPlace(FTexts.size() + text.size(), kTooMuch);
    FTexts.append(text);
}

}  // namespace filtering
