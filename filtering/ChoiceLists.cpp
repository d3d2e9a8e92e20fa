#include "filtering/ChoiceLists.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "filtering/DayCache.h"
#include "filtering/DistinctTexts.h"
#include "filtering/SlotTable.h"
#include "filtering/SplitText.h"
#include "filtering/TextCache.h"

namespace filtering {

namespace {

// A hint to start loading memory that is needed soon; the walk over a large register waits on
// memory far more than it computes.
void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

}  // namespace

struct ChoiceListBuilder::State {
    const platform::LocaleServices* locale = nullptr;
    TextCache texts;
    DayCache days;

    // This call's values in the order met, and the records' texts copied together: the copy
    // reads each record's scattered strings in one sweep that the processor can run ahead in.
    std::vector<std::uint32_t> daysMet, categoriesMet, keywordsMet;
    std::string categoryText, keywordText;
    std::vector<std::uint32_t> categoryEnds;

    // The days of the last call in the order met and the dates list they gave. An edit seldom
    // changes that order, since a day is mostly met long before the record that moves.
    std::vector<std::uint32_t> lastDaysMet;
    std::vector<std::string> lastDates;
    bool lastDatesValid = false;

    void StartOver(const platform::LocaleServices& newLocale) {
        *this = State();
        locale = &newLocale;
    }

    // Meets the days, categories and keywords of `all`, the whole register in register order.
    //
    // With filtering off the view is the whole register in register order, so reading the
    // records directly gives what walking positions 1..count would. Dates: distinct days first,
    // in the order first met, and only those formatted. Distinct texts are then taken from them
    // in the same order, which is the order in which the walk meets each text first. The day
    // kept beside a text is the one its text reads back as.
    void Gather(const std::vector<reg::Record>& all) {
        texts.NextGeneration();
        days.NextGeneration();
        daysMet.clear();
        categoriesMet.clear();
        keywordsMet.clear();
        categoryText.clear();
        categoryEnds.clear();
        keywordText.clear();
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i + kAhead < all.size()) {
                const reg::Record& ahead = all[i + kAhead];
                if (ahead.Speziell) {
                    Prefetch(ahead.Speziell->data());
                }
                if (ahead.Stichworte) {
                    Prefetch(ahead.Stichworte->data());
                }
            }
            const reg::Record& record = all[i];
            if (record.Datum) {
                days.Meet(*record.Datum, daysMet);
            }
            if (record.Speziell && !record.Speziell->empty()) {
                categoryText += *record.Speziell;
                categoryEnds.push_back(CheckedPlace(categoryText.size(), "too much text for a choice list"));
            }
            if (record.Stichworte) {
                // A comma between the records' texts cuts no piece and adds only empty ones.
                keywordText += *record.Stichworte;
                keywordText += ',';
            }
        }
        texts.MeetCategories(
            [&](auto meet) {
                std::size_t start = 0;
                for (std::uint32_t end : categoryEnds) {
                    meet(std::string_view(categoryText).substr(start, end - start));
                    start = end;
                }
            },
            categoriesMet);
        texts.MeetKeywords([&](auto meet) { ForEachKeyword(keywordText, meet); }, keywordsMet);
    }

    // The three lists of what Gather met.
    ChoiceLists Build() {
        ChoiceLists lists;
        if (lastDatesValid && daysMet == lastDaysMet) {
            lists.dates = lastDates;
        } else {
            lastDatesValid = false;
            lists.dates = days.NewestFirst(daysMet, *locale);
            lastDates = lists.dates;
            lastDaysMet = daysMet;
            lastDatesValid = true;
        }
        lists.categories = texts.Sorted(categoriesMet, *locale);
        lists.keywords = texts.Sorted(keywordsMet, *locale);
        return lists;
    }

    // Texts and days that left the register stay for a while (a text often comes back after an
    // edit), but not beyond a few times what the register holds.
    void TrimCaches() {
        const std::size_t distinct = categoriesMet.size() + keywordsMet.size();
        if (texts.Size() > 4 * distinct + 1024) {
            std::vector<std::uint32_t> kept = categoriesMet;
            kept.insert(kept.end(), keywordsMet.begin(), keywordsMet.end());
            texts.KeepOnly(kept);
        }
        if (days.Size() > 4 * daysMet.size() + 1024) {
            days.KeepOnly(daysMet);
            lastDatesValid = false;  // the days are numbered anew
        }
    }
};

ChoiceListBuilder::ChoiceListBuilder() : FState(std::make_unique<State>()) {}
ChoiceListBuilder::~ChoiceListBuilder() = default;
ChoiceListBuilder::ChoiceListBuilder(ChoiceListBuilder&&) noexcept = default;
ChoiceListBuilder& ChoiceListBuilder::operator=(ChoiceListBuilder&&) noexcept = default;

ChoiceLists ChoiceListBuilder::Collect(reg::Register& records, const platform::LocaleServices& locale) {
    if (!FState) {
        FState = std::make_unique<State>();  // moved from
    }
    State& state = *FState;
    if (state.locale != &locale) {
        state.StartOver(locale);
    }
    const int remembered = records.RecNo();
    records.SetFiltered(false);
    state.Gather(records.AllRecords());
    ChoiceLists lists = state.Build();
    state.TrimCaches();
    records.SetFiltered(true);
    records.SetRecNo(remembered);
    return lists;
}

ChoiceLists CollectChoiceLists(reg::Register& records, const platform::LocaleServices& locale) {
    return ChoiceListBuilder().Collect(records, locale);
}

std::vector<std::string> DistinctDatesNewestFirst(const std::vector<std::string>& dateTexts,
                                                  const platform::LocaleServices& locale) {
    DistinctTexts distinct;
    for (const std::string& text : dateTexts) {
        distinct.Add(text);
    }
    std::vector<std::int32_t> serials;
    serials.reserve(distinct.Count());
    for (std::size_t i = 0; i < distinct.Count(); ++i) {
        // The register only ever yields readable date texts; any other text sorts as the
        // earliest day so that it cannot push a real date aside.
        const auto day = locale.ParseDate(distinct.TextAt(i));
        serials.push_back(day ? day->Serial() : std::numeric_limits<std::int32_t>::min());
    }
    return SortNewestFirst(distinct, serials);
}

std::vector<std::string> DistinctCategories(const std::vector<std::string>& categoryTexts,
                                            const platform::LocaleServices& locale) {
    TextCache table;
    table.NextGeneration();
    std::vector<std::uint32_t> met;
    table.MeetCategories(
        [&](auto meet) {
            for (const std::string& text : categoryTexts) {
                meet(text);
            }
        },
        met);
    return table.Sorted(met, locale);
}

std::vector<std::string> DistinctKeywords(const std::vector<std::string>& keywordTexts,
                                          const platform::LocaleServices& locale) {
    TextCache table;
    table.NextGeneration();
    std::vector<std::uint32_t> met;
    table.MeetKeywords(
        [&](auto meet) {
            for (const std::string& text : keywordTexts) {
                ForEachKeyword(text, meet);
            }
        },
        met);
    return table.Sorted(met, locale);
}

}  // namespace filtering
