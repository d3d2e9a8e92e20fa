/*
 * Keeps the value counts and the first-met lists in step with a register by applying one stored
 * record, one removed record, or a removal followed by a store. Update finds out which of these
 * happened and runs the removal before the addition. TakeOut lowers the counts and looks up the
 * next place of values first met in the removed record, while Add raises the counts and appends
 * new values. Both work on the same counts and on the caller's lists, which must describe the same
 * records on entry. A false result can leave both half changed, so neither may be used until the
 * values are collected afresh.
 */
#include "filtering/ValueOrigins.h"

#include <string_view>

#include "filtering/CheckedPlace.h"
#include "filtering/SplitText.h"
#include "filtering/TextWords.h"

namespace filtering {

namespace {

// The value must be in the list, because erasing at end() is undefined. The order of the other
// values stays as it was.
void EraseValue(std::vector<std::uint32_t>& met, std::uint32_t value) {
    met.erase(std::find(met.begin(), met.end(), value));
}

}  // namespace

bool ValueOrigins::Update(const reg::Register& records, const std::optional<LeavingRecord>& leaving, TextCache& texts,
                          DayCache& days, ValuesMet& met) {
    if (!FValid) {
        return false;
    }
    FDaysChanged = false;
    const std::vector<reg::Record>& all = records.AllRecords();
    switch (TellChange(records, FMark, leaving)) {
        case RecordChange::None:
            return true;
        case RecordChange::Stored:
            // The new record stands last, so its values can only be met first behind all others.
            // Its index has to fit 32 bits, as it becomes the upper half of a keyword's first
            // place.
            Add(all.back(), CheckedPlace(all.size() - 1, "too many records for a choice list"), texts, days, met);
            return true;
        case RecordChange::TakenOutAndStored:
            // The record stored last is not counted yet, so the scan must stop before it. With
            // five records after the change it covers at most indexes 0 to 3, and Add then counts
            // index 4.
            if (!TakeOut(all, *leaving, all.size() - 1, texts, days, met)) {
                return false;
            }
            Add(all.back(), CheckedPlace(all.size() - 1, "too many records for a choice list"), texts, days, met);
            return true;
        case RecordChange::TakenOut:
            return TakeOut(all, *leaving, all.size(), texts, days, met);
        case RecordChange::Unknown:
            break;
    }
    return false;
}

// Counts the values of the record stored last, at `index`, the end of the register order.
void ValueOrigins::Add(const reg::Record& record, std::uint32_t index, TextCache& texts, DayCache& days,
                       ValuesMet& met) {
    if (record.Datum) {
        const std::uint32_t day = days.IndexOf(*record.Datum);
        Cover(FDayCount, day);
        // Days keep no first place, so the list changes only when a count leaves or reaches zero.
        if (FDayCount[day]++ == 0) {
            met.days.push_back(day);
            FDaysChanged = true;
        }
    }
    if (record.Speziell && !record.Speziell->empty()) {
        const std::uint32_t entry = texts.EntryOf(*record.Speziell);
        Cover(FCategoryCount, entry);
        // Tested before CountCategory, which raises the count and would hide that the entry is
        // new.
        if (FCategoryCount[entry] == 0) {
            met.categories.push_back(entry);
        }
        CountCategory(entry, index);
    }
    if (record.Stichworte) {
        std::uint32_t piece = 0;
        ForEachKeyword(*record.Stichworte, [&](std::string_view text) {
            const std::uint32_t entry = texts.EntryOf(text);
            const std::uint32_t keywordClass = texts.KeywordClassOf(entry);
            Cover(FClassCount, keywordClass);
            // The list holds one spelling per class: if "Geld" is listed, a later "GELD" raises
            // the count and leaves the list alone.
            if (FClassCount[keywordClass] == 0) {
                met.keywords.push_back(entry);
            }
            // The piece number advances for known keywords too, so that it agrees with the
            // numbering in TakeOut's scan.
            CountKeyword(entry, keywordClass, index, piece++);
        });
    }
}

// Takes the values of the record that left index `gone.index` out of the counts. `all` is the
// register after the change; a value met first in that record is met first where the walk over
// the records that were there before meets it next, below `scanEnd`. False when the counts do
// not hold what the record had.
bool ValueOrigins::TakeOut(const std::vector<reg::Record>& all, const LeavingRecord& gone, std::size_t scanEnd,
                           TextCache& texts, DayCache& days, ValuesMet& met) {
    // After the removal, index r holds the record that followed the one that left, if there was
    // one.
    const auto r = static_cast<std::uint32_t>(gone.index);
    if (gone.datum) {
        const std::uint32_t day = days.IndexOf(*gone.datum);
        // A day numbered after the counts were made can lie beyond their end, so the size is
        // checked before the count is read.
        if (day >= FDayCount.size() || FDayCount[day] == 0) {
            return false;
        }
        if (--FDayCount[day] == 0) {
            EraseValue(met.days, day);
            FDaysChanged = true;
        }
    }
    std::uint32_t category = TextCache::kNone;  // met first in the record, still in others
    if (gone.speziell && !gone.speziell->empty()) {
        const std::uint32_t entry = texts.EntryOf(*gone.speziell);
        if (entry >= FCategoryCount.size() || FCategoryCount[entry] == 0) {
            return false;
        }
        if (--FCategoryCount[entry] == 0) {
            EraseValue(met.categories, entry);
        } else if (FCategoryFirst[entry] == r) {
            category = entry;
            // Taken off the list for now, so that the list holds only entries whose first place is
            // still right; the scan below puts it back.
            EraseValue(met.categories, entry);
        }
    }
    std::vector<std::uint32_t> classes;  // of the record's keywords, each once
    bool counted = true;
    if (gone.stichworte) {
        ForEachKeyword(*gone.stichworte, [&](std::string_view text) {
            const std::uint32_t keywordClass = texts.KeywordClassOf(texts.EntryOf(text));
            // The callback cannot end the walk over the keywords, so after a mismatch the flag
            // turns the remaining calls into no-ops.
            if (!counted || keywordClass >= FClassCount.size() || FClassCount[keywordClass] == 0) {
                counted = false;
                return;
            }
            // Each occurrence was counted, so each is taken off: "Geld" and "GELD" in one record
            // lower their class by two, but the class is noted once and so erased at most once.
            --FClassCount[keywordClass];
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
        // Judged only after all keywords are counted down; halfway through, a class repeated
        // within the record would look as if other records still held it.
        if (FClassCount[keywordClass] == 0) {
            EraseValue(met.keywords, FClassEntry[keywordClass]);
        } else if (FClassFirst[keywordClass] >> 32 == r) {
            pending.push_back(keywordClass);
            EraseValue(met.keywords, FClassEntry[keywordClass]);
        }
    }
    // The records behind the one that left moved down by one.
    for (std::uint32_t entry : met.categories) {
        // With r = 3, a first place of 5 becomes 4 and one of 2 stays. Entries first met at r
        // itself are no longer in the list.
        FCategoryFirst[entry] -= FCategoryFirst[entry] > r ? 1 : 0;
    }
    for (std::uint32_t entry : met.keywords) {
        std::uint64_t& first = FClassFirst[texts.KeywordClassOf(entry)];
        // Only the record index in the upper half drops by one; the piece in the lower half is
        // kept.
        first -= (first >> 32) > r ? std::uint64_t{1} << 32 : 0;
    }
    // Where the values met first in the record are met next.
    std::size_t open = pending.size() + (category != TextCache::kNone ? 1 : 0);
    // A value met first in the removed record cannot occur before r, so the scan starts there and
    // ends once every open value is placed.
    for (std::size_t i = r; i < scanEnd && open > 0; ++i) {
        const reg::Record& record = all[i];
        const auto index = static_cast<std::uint32_t>(i);
        if (category != TextCache::kNone && record.Speziell && *record.Speziell == texts.TextAt(category)) {
            FCategoryFirst[category] = index;
            // The list is sorted by first place, so a binary search finds the spot that keeps it
            // so.
            const auto at = std::lower_bound(
                met.categories.begin(), met.categories.end(), index,
                [&](std::uint32_t entry, std::uint32_t first) { return FCategoryFirst[entry] < first; });
            met.categories.insert(at, category);
            category = TextCache::kNone;
            --open;
        }
        if (pending.empty() || !record.Stichworte) {
            continue;
        }
        std::uint32_t piece = 0;
        ForEachKeyword(*record.Stichworte, [&](std::string_view text) {
            for (std::uint32_t& keywordClass : pending) {
                if (keywordClass != TextCache::kNone && SameText<true>(text, texts.TextAt(FClassEntry[keywordClass]))) {
                    const std::uint64_t first = static_cast<std::uint64_t>(index) << 32 | piece;
                    FClassFirst[keywordClass] = first;
                    // The listed spelling follows the new first place: if "Geld" left and "GELD"
                    // comes next, "GELD" is listed. The old entry is needed for the comparison
                    // above, so it is replaced only now.
                    FClassEntry[keywordClass] = texts.EntryOf(text);
                    const auto at = std::lower_bound(met.keywords.begin(), met.keywords.end(), first,
                                                     [&](std::uint32_t entry, std::uint64_t value) {
                                                         return FClassFirst[texts.KeywordClassOf(entry)] < value;
                                                     });
                    met.keywords.insert(at, FClassEntry[keywordClass]);
                    // Marks the class as placed, so that a later occurrence does not overwrite its
                    // first place.
                    keywordClass = TextCache::kNone;
                    --open;
                }
            }
            ++piece;
        });
    }
    // A value with a count left must turn up in the scan; if one did not, the counts disagree with
    // the register.
    return open == 0;
}

}  // namespace filtering
