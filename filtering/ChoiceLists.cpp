#include "filtering/ChoiceLists.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "filtering/CheckedPlace.h"
#include "filtering/DayCache.h"
#include "filtering/DistinctTexts.h"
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

    // Which record each text in categoryText and each keyword text in keywordText came from.
    std::vector<std::uint32_t> categoryRecords, keywordEnds, keywordRecords;

    // The lists of the last call, which Collect hands out. The days of the last call in the
    // order met, which gave its dates list: an edit seldom changes that order, since a day is
    // mostly met long before the record that moves.
    ChoiceLists lists;
    std::vector<std::uint32_t> lastDaysMet;
    bool lastDatesValid = false;

    // How often each value occurs and where it was met first, as of the register's records
    // version that the last lists were collected at. The lists depend on the register only
    // through the values in the order first met (the selection sort puts equal keys by that
    // order, and a keyword is listed in the spelling met first), so these let one stored or
    // deleted record update the lists without walking the register.
    struct Origins {
        bool valid = false;
        const reg::Register* source = nullptr;
        std::uint64_t version = 0;
        std::size_t records = 0;
        std::int32_t autoIncValue = 0;
        std::vector<std::uint32_t> dayCount;       // by day
        std::vector<std::uint32_t> categoryCount;  // by text entry
        std::vector<std::uint32_t> categoryFirst;  // by text entry: the record's index
        std::vector<std::uint32_t> classCount;     // by keyword class
        std::vector<std::uint64_t> classFirst;     // by keyword class: record index << 32 | piece
        std::vector<std::uint32_t> classEntry;     // by keyword class: the spelling met first
    };
    Origins origins;
    bool daysChanged = false;

    // The categories and keywords met by the last sort of each list: the sort depends only on
    // the entries in the order met, and an edit mostly leaves that order as it was.
    struct SortedList {
        bool valid = false;
        std::vector<std::uint32_t> met;
    };
    SortedList sortedCategories, sortedKeywords;

    // The record that the next change of the register takes out (stored anew at the end, or
    // deleted), noted just before, with what stands around it to tell that it was that change.
    // Neither change moves the register's buffer; opening another register does.
    struct Leaving {
        std::uint64_t version = 0;
        const reg::Record* buffer = nullptr;
        std::size_t index = 0;
        std::int32_t id = 0;
        std::optional<std::int32_t> precedingId, followerId;
        std::optional<platform::Date> datum;
        std::optional<std::string> speziell, stichworte;
    };
    std::optional<Leaving> leaving;

    template <class T>
    static void Cover(std::vector<T>& counts, std::size_t index) {
        if (index >= counts.size()) {
            counts.resize(std::max<std::size_t>(index + 1, counts.size() + counts.size() / 2), T());
        }
    }
    void CountDay(std::uint32_t day) {
        Cover(origins.dayCount, day);
        ++origins.dayCount[day];
    }
    void CountCategory(std::uint32_t entry, std::uint32_t record) {
        Cover(origins.categoryCount, entry);
        Cover(origins.categoryFirst, entry);
        if (origins.categoryCount[entry]++ == 0) {
            origins.categoryFirst[entry] = record;
        }
    }
    void CountKeyword(std::uint32_t entry, std::uint32_t keywordClass, std::uint32_t record, std::uint32_t piece) {
        Cover(origins.classCount, keywordClass);
        Cover(origins.classFirst, keywordClass);
        Cover(origins.classEntry, keywordClass);
        if (origins.classCount[keywordClass]++ == 0) {
            origins.classFirst[keywordClass] = static_cast<std::uint64_t>(record) << 32 | piece;
            origins.classEntry[keywordClass] = entry;
        }
    }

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
        daysMet.clear();
        categoriesMet.clear();
        keywordsMet.clear();
        categoryText.clear();
        categoryEnds.clear();
        keywordText.clear();
        categoryRecords.clear();
        keywordEnds.clear();
        keywordRecords.clear();
        origins = Origins();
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
            const std::uint32_t index = CheckedPlace(i, "too many records for a choice list");
            if (record.Datum) {
                CountDay(days.Meet(*record.Datum, daysMet));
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
            categoriesMet, [&](std::uint32_t entry) { CountCategory(entry, record); });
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
            keywordsMet,
            [&](std::uint32_t entry, std::uint32_t keywordClass) { CountKeyword(entry, keywordClass, record, piece); });
    }

    static void EraseValue(std::vector<std::uint32_t>& met, std::uint32_t value) {
        met.erase(std::find(met.begin(), met.end(), value));
    }

    std::uint64_t KeywordFirst(std::uint32_t entry) { return origins.classFirst[texts.KeywordClassOf(entry)]; }

    // Counts the values of the record stored last, at `index`, the end of the register order.
    void Add(const reg::Record& record, std::uint32_t index) {
        if (record.Datum) {
            const std::uint32_t day = days.IndexOf(*record.Datum);
            Cover(origins.dayCount, day);
            if (origins.dayCount[day]++ == 0) {
                daysMet.push_back(day);
                daysChanged = true;
            }
        }
        if (record.Speziell && !record.Speziell->empty()) {
            const std::uint32_t entry = texts.EntryOf(*record.Speziell);
            Cover(origins.categoryCount, entry);
            if (origins.categoryCount[entry] == 0) {
                categoriesMet.push_back(entry);
            }
            CountCategory(entry, index);
        }
        if (record.Stichworte) {
            std::uint32_t piece = 0;
            ForEachKeyword(*record.Stichworte, [&](std::string_view text) {
                const std::uint32_t entry = texts.EntryOf(text);
                const std::uint32_t keywordClass = texts.KeywordClassOf(entry);
                Cover(origins.classCount, keywordClass);
                if (origins.classCount[keywordClass] == 0) {
                    keywordsMet.push_back(entry);
                }
                CountKeyword(entry, keywordClass, index, piece++);
            });
        }
    }

    // Takes the values of the record that left index `gone.index` out of the counts. `all` is
    // the register after the change; a value met first in that record is met first where the
    // walk over the records that were there before meets it next, below `scanEnd`. False when
    // the counts do not hold what the record had.
    bool TakeOut(const std::vector<reg::Record>& all, const Leaving& gone, std::size_t scanEnd) {
        const auto r = static_cast<std::uint32_t>(gone.index);
        if (gone.datum) {
            const std::uint32_t day = days.IndexOf(*gone.datum);
            if (day >= origins.dayCount.size() || origins.dayCount[day] == 0) {
                return false;
            }
            if (--origins.dayCount[day] == 0) {
                EraseValue(daysMet, day);
                daysChanged = true;
            }
        }
        std::uint32_t category = TextCache::kNone;  // met first in the record, still in others
        if (gone.speziell && !gone.speziell->empty()) {
            const std::uint32_t entry = texts.EntryOf(*gone.speziell);
            if (entry >= origins.categoryCount.size() || origins.categoryCount[entry] == 0) {
                return false;
            }
            if (--origins.categoryCount[entry] == 0) {
                EraseValue(categoriesMet, entry);
            } else if (origins.categoryFirst[entry] == r) {
                category = entry;
                EraseValue(categoriesMet, entry);
            }
        }
        std::vector<std::uint32_t> classes;  // of the record's keywords, each once
        bool counted = true;
        if (gone.stichworte) {
            ForEachKeyword(*gone.stichworte, [&](std::string_view text) {
                const std::uint32_t keywordClass = texts.KeywordClassOf(texts.EntryOf(text));
                if (!counted || keywordClass >= origins.classCount.size() || origins.classCount[keywordClass] == 0) {
                    counted = false;
                    return;
                }
                --origins.classCount[keywordClass];
                if (std::find(classes.begin(), classes.end(), keywordClass) == classes.end()) {
                    classes.push_back(keywordClass);
                }
            });
        }
        if (!counted) {
            return false;
        }
        std::vector<std::uint32_t> pending;  // classes met first in the record, still in others
        for (std::uint32_t keywordClass : classes) {
            if (origins.classCount[keywordClass] == 0) {
                EraseValue(keywordsMet, origins.classEntry[keywordClass]);
            } else if (origins.classFirst[keywordClass] >> 32 == r) {
                pending.push_back(keywordClass);
                EraseValue(keywordsMet, origins.classEntry[keywordClass]);
            }
        }
        // The records behind the one that left moved down by one.
        for (std::uint32_t entry : categoriesMet) {
            origins.categoryFirst[entry] -= origins.categoryFirst[entry] > r ? 1 : 0;
        }
        for (std::uint32_t entry : keywordsMet) {
            std::uint64_t& first = origins.classFirst[texts.KeywordClassOf(entry)];
            first -= (first >> 32) > r ? std::uint64_t{1} << 32 : 0;
        }
        // Where the values met first in the record are met next.
        std::size_t open = pending.size() + (category != TextCache::kNone ? 1 : 0);
        for (std::size_t i = r; i < scanEnd && open > 0; ++i) {
            const reg::Record& record = all[i];
            const auto index = static_cast<std::uint32_t>(i);
            if (category != TextCache::kNone && record.Speziell && *record.Speziell == texts.TextAt(category)) {
                origins.categoryFirst[category] = index;
                const auto at = std::lower_bound(
                    categoriesMet.begin(), categoriesMet.end(), index,
                    [&](std::uint32_t entry, std::uint32_t first) { return origins.categoryFirst[entry] < first; });
                categoriesMet.insert(at, category);
                category = TextCache::kNone;
                --open;
            }
            if (pending.empty() || !record.Stichworte) {
                continue;
            }
            std::uint32_t piece = 0;
            ForEachKeyword(*record.Stichworte, [&](std::string_view text) {
                for (std::uint32_t& keywordClass : pending) {
                    if (keywordClass != TextCache::kNone &&
                        SameText<true>(text, texts.TextAt(origins.classEntry[keywordClass]))) {
                        const std::uint64_t first = static_cast<std::uint64_t>(index) << 32 | piece;
                        origins.classFirst[keywordClass] = first;
                        origins.classEntry[keywordClass] = texts.EntryOf(text);
                        const auto at = std::lower_bound(
                            keywordsMet.begin(), keywordsMet.end(), first,
                            [&](std::uint32_t entry, std::uint64_t value) { return KeywordFirst(entry) < value; });
                        keywordsMet.insert(at, origins.classEntry[keywordClass]);
                        keywordClass = TextCache::kNone;
                        --open;
                    }
                }
                ++piece;
            });
        }
        return open == 0;
    }

    // The three lists of what Gather met, or of what Add and TakeOut left.
    void Build(bool updated) {
        if (!(lastDatesValid && (updated ? !daysChanged : daysMet == lastDaysMet))) {
            lastDatesValid = false;
            lists.dates = days.NewestFirst(daysMet, *locale);
            lastDaysMet = daysMet;
            lastDatesValid = true;
        }
        Sort(categoriesMet, sortedCategories, lists.categories);
        Sort(keywordsMet, sortedKeywords, lists.keywords);
    }

    void Sort(const std::vector<std::uint32_t>& met, SortedList& list, std::vector<std::string>& sorted) {
        if (!list.valid || met != list.met) {
            list.valid = false;
            sorted = texts.Sorted(met, *locale);
            list.met = met;
            list.valid = true;
        }
    }

    // Texts and days that left the register stay for a while (a text often comes back after an
    // edit), but not beyond a few times what the register holds. Renumbering them loses the
    // origins.
    void TrimCaches() {
        const std::size_t distinct = categoriesMet.size() + keywordsMet.size();
        if (texts.Size() > 4 * distinct + 1024) {
            std::vector<std::uint32_t> kept = categoriesMet;
            kept.insert(kept.end(), keywordsMet.begin(), keywordsMet.end());
            texts.KeepOnly(kept);
            origins.valid = false;
            sortedCategories.valid = false;  // the entries are numbered anew
            sortedKeywords.valid = false;
        }
        if (days.Size() > 4 * daysMet.size() + 1024) {
            days.KeepOnly(daysMet);
            lastDatesValid = false;  // the days are numbered anew
            origins.valid = false;
        }
    }

    // Brings the origins to the register's records by the one change since they were made, as
    // far as that change can be told: nothing, one record stored at the end, or the noted
    // record taken out (and, when it was stored anew, put at the end). False when it cannot
    // be told; the caller then collects afresh.
    bool Update(const reg::Register& records) {
        if (!origins.valid || origins.source != &records) {
            return false;
        }
        const std::vector<reg::Record>& all = records.AllRecords();
        const std::uint64_t changes = records.RecordsVersion() - origins.version;
        const std::size_t before = origins.records;
        daysChanged = false;
        if (changes == 0 && all.size() == before) {
            return true;
        }
        if (changes != 1) {
            return false;
        }
        if (all.size() == before + 1 && all.back().ID == origins.autoIncValue &&
            records.AutoIncValue() == origins.autoIncValue + 1) {
            Add(all.back(), CheckedPlace(all.size() - 1, "too many records for a choice list"));
            return true;
        }
        if (!leaving || leaving->version != origins.version || leaving->buffer != all.data()) {
            return false;
        }
        // Only the noted record left: the records that stood beside it now stand side by side
        // where it stood.
        const Leaving& gone = *leaving;
        const std::size_t rest = all.size() == before ? all.size() - 1 : all.size();
        const bool besideAsBefore =
            (!gone.precedingId || (gone.index > 0 && all[gone.index - 1].ID == *gone.precedingId)) &&
            (!gone.followerId || (gone.index < rest && all[gone.index].ID == *gone.followerId));
        if (!besideAsBefore) {
            return false;
        }
        if (all.size() == before && !all.empty() && all.back().ID == gone.id) {
            if (!TakeOut(all, gone, rest)) {
                return false;
            }
            Add(all.back(), CheckedPlace(all.size() - 1, "too many records for a choice list"));
            return true;
        }
        if (all.size() + 1 == before) {
            return TakeOut(all, gone, rest);
        }
        return false;
    }

    void MarkOrigins(const reg::Register& records) {
        origins.source = &records;
        origins.version = records.RecordsVersion();
        origins.records = records.AllRecords().size();
        origins.autoIncValue = records.AutoIncValue();
        leaving.reset();
    }
};

ChoiceListBuilder::ChoiceListBuilder() : FState(std::make_unique<State>()) {}
ChoiceListBuilder::~ChoiceListBuilder() = default;
ChoiceListBuilder::ChoiceListBuilder(ChoiceListBuilder&&) noexcept = default;
ChoiceListBuilder& ChoiceListBuilder::operator=(ChoiceListBuilder&&) noexcept = default;

const ChoiceLists& ChoiceListBuilder::Collect(reg::Register& records, const platform::LocaleServices& locale) {
    if (!FState) {
        FState = std::make_unique<State>();  // moved from
    }
    State& state = *FState;
    if (state.locale != &locale) {
        state.StartOver(locale);
    }
    const int remembered = records.RecNo();
    records.SetFiltered(false);
    const bool updated = state.Update(records);
    // Counts that a failure below leaves half made must not be updated again.
    state.origins.valid = false;
    if (!updated) {
        state.Gather(records.AllRecords());
    }
    state.Build(updated);
    state.origins.valid = true;
    state.TrimCaches();
    state.MarkOrigins(records);
    records.SetFiltered(true);
    records.SetRecNo(remembered);
    return state.lists;
}

void ChoiceListBuilder::NoteLeaving(const reg::Register& records) {
    if (!FState) {
        return;
    }
    State& state = *FState;
    state.leaving.reset();
    const reg::Record* current = records.State() == reg::RegisterState::Browsing ? records.CurrentRecord() : nullptr;
    const std::vector<reg::Record>& all = records.AllRecords();
    if (current == nullptr || all.empty() || current < all.data() || current >= all.data() + all.size()) {
        return;
    }
    const auto index = static_cast<std::size_t>(current - all.data());
    state.leaving = State::Leaving{
        .version = records.RecordsVersion(),
        .buffer = all.data(),
        .index = index,
        .id = current->ID,
        .precedingId = index > 0 ? std::optional(all[index - 1].ID) : std::nullopt,
        .followerId = index + 1 < all.size() ? std::optional(all[index + 1].ID) : std::nullopt,
        .datum = current->Datum,
        .speziell = current->Speziell,
        .stichworte = current->Stichworte,
    };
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
