#include "filtering/ChoiceLists.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "filtering/CheckedPlace.h"
#include "filtering/DayCache.h"
#include "filtering/DistinctTexts.h"
#include "filtering/RecordChange.h"
#include "filtering/SortedList.h"
#include "filtering/SplitText.h"
#include "filtering/TextCache.h"
#include "filtering/ValueOrigins.h"
#include "platform/Prefetch.h"

namespace filtering {

struct ChoiceListBuilder::State {
    const platform::LocaleServices* locale = nullptr;
    TextCache texts;
    DayCache days;

    // This call's values in the order met, and the records' texts copied together: the copy
    // reads each record's scattered strings in one sweep that the processor can run ahead in.
    ValuesMet met;
    std::string categoryText, keywordText;
    std::vector<std::uint32_t> categoryEnds;

    // Which record each text in categoryText and each keyword text in keywordText came from.
    std::vector<std::uint32_t> categoryRecords, keywordEnds, keywordRecords;

    // The lists of the last call, which Collect hands out, with what each was sorted from. The
    // dates go by the days in the order met: an edit seldom changes that order, since a day is
    // mostly met long before the record that moves.
    ChoiceLists lists;
    SortedList sortedDates, sortedCategories, sortedKeywords;

    // The counts of the register the lists were last collected from, and the note of the record
    // its next change takes out.
    ValueOrigins origins;
    std::optional<LeavingRecord> leaving;

    void StartOver(const platform::LocaleServices& newLocale) {
        *this = State();
        locale = &newLocale;
    }

    // Meets the days, categories and keywords of `all`, the whole register in register order,
    // and counts them with where each was met first.
    //
    // With filtering off the view is the whole register in register order, so reading the
    // records directly gives what walking positions 1..count would. Dates: distinct days first,
    // in the order first met, and only those formatted. Distinct texts are then taken from them
    // in the same order, which is the order in which the walk meets each text first. The day
    // kept beside a text is the one its text reads back as.
    void Gather(const std::vector<reg::Record>& all) {
        texts.NextGeneration();
        days.NextGeneration();
        met.days.clear();
        met.categories.clear();
        met.keywords.clear();
        categoryText.clear();
        categoryEnds.clear();
        keywordText.clear();
        categoryRecords.clear();
        keywordEnds.clear();
        keywordRecords.clear();
        origins = ValueOrigins();
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i + kAhead < all.size()) {
                const reg::Record& ahead = all[i + kAhead];
                if (ahead.Speziell) {
                    platform::Prefetch(ahead.Speziell->data());
                }
                if (ahead.Stichworte) {
                    platform::Prefetch(ahead.Stichworte->data());
                }
            }
            const reg::Record& record = all[i];
            const std::uint32_t index = CheckedPlace(i, "too many records for a choice list");
            if (record.Datum) {
                origins.CountDay(days.Meet(*record.Datum, met.days));
            }
            if (record.Speziell && !record.Speziell->empty()) {
                categoryText += *record.Speziell;
                categoryEnds.push_back(CheckedPlace(categoryText.size(), "too much text for a choice list"));
                categoryRecords.push_back(index);
            }
            if (record.Stichworte && !record.Stichworte->empty()) {
                keywordText += *record.Stichworte;
                keywordEnds.push_back(CheckedPlace(keywordText.size(), "too much text for a choice list"));
                keywordRecords.push_back(index);
            }
        }
        std::uint32_t record = 0;
        std::uint32_t piece = 0;
        texts.MeetCategories(
            [&](auto meet) {
                std::size_t start = 0;
                for (std::size_t n = 0; n < categoryEnds.size(); ++n) {
                    record = categoryRecords[n];
                    meet(std::string_view(categoryText).substr(start, categoryEnds[n] - start));
                    start = categoryEnds[n];
                }
            },
            met.categories, [&](std::uint32_t entry) { origins.CountCategory(entry, record); });
        texts.MeetKeywords(
            [&](auto meet) {
                std::size_t start = 0;
                for (std::size_t n = 0; n < keywordEnds.size(); ++n) {
                    record = keywordRecords[n];
                    piece = 0;
                    ForEachKeyword(std::string_view(keywordText).substr(start, keywordEnds[n] - start),
                                   [&](std::string_view text) {
                                       meet(text);
                                       ++piece;
                                   });
                    start = keywordEnds[n];
                }
            },
            met.keywords,
            [&](std::uint32_t entry, std::uint32_t keywordClass) {
                origins.CountKeyword(entry, keywordClass, record, piece);
            });
    }

    // The three lists of what Gather met, or of what the origins' update left.
    void Build(bool updated) {
        if (!(sortedDates.Valid() && (updated ? !origins.DaysChanged() : sortedDates.SortedFrom(met.days)))) {
            sortedDates.Resort(met.days, lists.dates, [&] { return days.NewestFirst(met.days, *locale); });
        }
        Sort(met.categories, sortedCategories, lists.categories);
        Sort(met.keywords, sortedKeywords, lists.keywords);
    }

    void Sort(const std::vector<std::uint32_t>& entries, SortedList& kept, std::vector<std::string>& list) {
        if (!kept.SortedFrom(entries)) {
            kept.Resort(entries, list, [&] { return texts.Sorted(entries, *locale); });
        }
    }

    // Texts and days that left the register stay for a while (a text often comes back after an
    // edit), but not beyond a few times what the register holds. Renumbering them loses the
    // origins.
    void TrimCaches() {
        const std::size_t distinct = met.categories.size() + met.keywords.size();
        if (texts.Size() > 4 * distinct + 1024) {
            std::vector<std::uint32_t> kept = met.categories;
            kept.insert(kept.end(), met.keywords.begin(), met.keywords.end());
            texts.KeepOnly(kept);
            origins.SetValid(false);
            sortedCategories.Forget();  // the entries are numbered anew
            sortedKeywords.Forget();
        }
        if (days.Size() > 4 * met.days.size() + 1024) {
            days.KeepOnly(met.days);
            sortedDates.Forget();  // the days are numbered anew
            origins.SetValid(false);
        }
    }

    void MarkOrigins(const reg::Register& records) {
        origins.Mark(records);
        leaving.reset();
    }
};

ChoiceListBuilder::ChoiceListBuilder() : FState(std::make_unique<State>()) {}
ChoiceListBuilder::~ChoiceListBuilder() = default;

const ChoiceLists& ChoiceListBuilder::Collect(reg::Register& records, const platform::LocaleServices& locale) {
    State& state = *FState;
    if (state.locale != &locale) {
        state.StartOver(locale);
    }
    const int remembered = records.RecNo();
    records.SetFiltered(false);
    const bool updated = state.origins.Update(records, state.leaving, state.texts, state.days, state.met);
    // Counts that a failure below leaves half made must not be updated again.
    state.origins.SetValid(false);
    if (!updated) {
        state.Gather(records.AllRecords());
    }
    state.Build(updated);
    state.origins.SetValid(true);
    state.TrimCaches();
    state.MarkOrigins(records);
    records.SetFiltered(true);
    records.SetRecNo(remembered);
    return state.lists;
}

void ChoiceListBuilder::NoteLeaving(const reg::Register& records) {
    if (FState) {
        FState->leaving = NoteLeavingRecord(records);
    }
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

namespace {

// The distinct categories or keywords of `texts`, sorted, as a fresh cache finds them.
std::vector<std::string> DistinctSorted(const std::vector<std::string>& texts, bool asKeywords,
                                        const platform::LocaleServices& locale) {
    TextCache table;
    table.NextGeneration();
    std::vector<std::uint32_t> met;
    if (asKeywords) {
        table.MeetKeywords(
            [&](auto meet) {
                for (const std::string& text : texts) {
                    ForEachKeyword(text, meet);
                }
            },
            met);
    } else {
        table.MeetCategories(
            [&](auto meet) {
                for (const std::string& text : texts) {
                    meet(text);
                }
            },
            met);
    }
    return table.Sorted(met, locale);
}

}  // namespace

std::vector<std::string> DistinctCategories(const std::vector<std::string>& categoryTexts,
                                            const platform::LocaleServices& locale) {
    return DistinctSorted(categoryTexts, false, locale);
}

std::vector<std::string> DistinctKeywords(const std::vector<std::string>& keywordTexts,
                                          const platform::LocaleServices& locale) {
    return DistinctSorted(keywordTexts, true, locale);
}

}  // namespace filtering
