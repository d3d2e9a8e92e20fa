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

    // This call's values in the order met.
    ValuesMet met;

    // The lists of the last call, which Collect hands out, with what each was sorted from. The
    // dates go by the days in the order met: an edit seldom changes that order, since a day is
    // mostly met long before the record that moves.
    SharedChoiceLists lists;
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
    // kept beside a text is the one its text reads back as. The texts are read where the
    // records hold them: those of a load stand close together, and a copy of them all would
    // cost as much memory as the cache itself.
    void Gather(const std::vector<reg::Record>& all) {
        texts.NextGeneration();
        days.NextGeneration();
        met.days.clear();
        met.categories.clear();
        met.keywords.clear();
        origins = ValueOrigins();
        if (!all.empty()) {
            CheckedPlace(all.size() - 1, "too many records for a choice list");
        }
        for (const reg::Record& record : all) {
            if (record.Datum) {
                origins.CountDay(days.Meet(*record.Datum, met.days));
            }
        }
        std::uint32_t record = 0;
        std::uint32_t piece = 0;
        texts.MeetCategories(
            [&](auto meet) {
                ForEachText(all, &reg::Record::Speziell, [&](std::uint32_t index, std::string_view text) {
                    record = index;
                    meet(text);
                });
            },
            met.categories, [&](std::uint32_t entry) { origins.CountCategory(entry, record); });
        texts.MeetKeywords(
            [&](auto meet) {
                ForEachText(all, &reg::Record::Stichworte, [&](std::uint32_t index, std::string_view text) {
                    record = index;
                    piece = 0;
                    ForEachKeyword(text, [&](std::string_view keyword) {
                        meet(keyword);
                        ++piece;
                    });
                });
            },
            met.keywords,
            [&](std::uint32_t entry, std::uint32_t keywordClass) {
                origins.CountKeyword(entry, keywordClass, record, piece);
            });
    }

    // Calls visit(index, text) for each record's non-empty text of `field`, in register order;
    // the texts a few records ahead are asked for, so that their misses overlap.
    template <class Visit>
    static void ForEachText(const std::vector<reg::Record>& all, reg::TextValue reg::Record::*field, Visit visit) {
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i + kAhead < all.size()) {
                if (const reg::TextValue& ahead = all[i + kAhead].*field) {
                    platform::Prefetch(ahead->data());
                }
            }
            if (const reg::TextValue& text = all[i].*field; text && !text->empty()) {
                visit(static_cast<std::uint32_t>(i), *text);
            }
        }
    }

    // The three lists of what Gather met, or of what the origins' update left.
    void Build(bool updated) {
        if (!(sortedDates.Valid() && (updated ? !origins.DaysChanged() : sortedDates.SortedFrom(met.days)))) {
            sortedDates.Resort(met.days, lists.dates, [&] { return days.NewestFirst(met.days, *locale); });
        }
        Sort(met.categories, sortedCategories, lists.categories);
        Sort(met.keywords, sortedKeywords, lists.keywords);
    }

    void Sort(const std::vector<std::uint32_t>& entries, SortedList& kept, std::shared_ptr<const ChoiceEntries>& list) {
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

SharedChoiceLists::operator ChoiceLists() const {
    const auto strings = [](const std::shared_ptr<const ChoiceEntries>& list) {
        return list ? list->ToStrings() : std::vector<std::string>();
    };
    return {.dates = strings(dates), .categories = strings(categories), .keywords = strings(keywords)};
}

ChoiceListBuilder::ChoiceListBuilder() : FState(std::make_unique<State>()) {}
ChoiceListBuilder::~ChoiceListBuilder() = default;

const SharedChoiceLists& ChoiceListBuilder::Collect(reg::Register& records, const platform::LocaleServices& locale) {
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
    return SortNewestFirst(distinct, serials).ToStrings();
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
    return table.Sorted(met, locale).ToStrings();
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
