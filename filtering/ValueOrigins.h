#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "filtering/DayCache.h"
#include "filtering/RecordChange.h"
#include "filtering/TextCache.h"
#include "register/Register.h"

namespace filtering {

// The values a walk over the register meets, each list in the order first met: days, category
// entries, and per keyword class the entry of the spelling met first.
struct ValuesMet {
    std::vector<std::uint32_t> days, categories, keywords;
};

// How often each value occurs and where it was met first, as of the register's records version
// that they were marked at. The lists depend on the register only through the values in the
// order first met (the selection sort puts equal keys by that order, and a keyword is listed in
// the spelling met first), so these let one stored or deleted record update the lists without
// walking the register.
class ValueOrigins {
public:
    // The counting of a walk over the register in register order; `record` is the record's
    // index, `piece` the keyword's place among the record's keywords.
    void CountDay(std::uint32_t day) {
        Cover(FDayCount, day);
        ++FDayCount[day];
    }
    void CountCategory(std::uint32_t entry, std::uint32_t record) {
        Cover(FCategoryCount, entry);
        Cover(FCategoryFirst, entry);
        if (FCategoryCount[entry]++ == 0) {
            FCategoryFirst[entry] = record;
        }
    }
    void CountKeyword(std::uint32_t entry, std::uint32_t keywordClass, std::uint32_t record, std::uint32_t piece) {
        Cover(FClassCount, keywordClass);
        Cover(FClassFirst, keywordClass);
        Cover(FClassEntry, keywordClass);
        if (FClassCount[keywordClass]++ == 0) {
            FClassFirst[keywordClass] = static_cast<std::uint64_t>(record) << 32 | piece;
            FClassEntry[keywordClass] = entry;
        }
    }

    // Whether the counts hold what `met` holds; counts that a failure leaves half made, or whose
    // texts or days were numbered anew, must not be updated.
    void SetValid(bool valid) { FValid = valid; }

    // The counts are those of `records` as it stands now.
    void Mark(const reg::Register& records) { FMark = MarkOf(records); }

    // Brings the counts and `met` to the register's records by the one change since Mark (see
    // TellChange); `leaving` is the note taken before it. False when the change cannot be told
    // or the counts do not hold what the record had; the caller then collects afresh.
    bool Update(const reg::Register& records, const std::optional<LeavingRecord>& leaving, TextCache& texts,
                DayCache& days, ValuesMet& met);

    // Whether the last Update added a day or took one out.
    bool DaysChanged() const { return FDaysChanged; }

private:
    template <class T>
    static void Cover(std::vector<T>& counts, std::size_t index) {
        if (index >= counts.size()) {
            counts.resize(std::max<std::size_t>(index + 1, counts.size() + counts.size() / 2), T());
        }
    }

    void Add(const reg::Record& record, std::uint32_t index, TextCache& texts, DayCache& days, ValuesMet& met);
    bool TakeOut(const std::vector<reg::Record>& all, const LeavingRecord& gone, std::size_t scanEnd, TextCache& texts,
                 DayCache& days, ValuesMet& met);

    bool FValid = false;
    RegisterMark FMark;
    bool FDaysChanged = false;
    std::vector<std::uint32_t> FDayCount;       // by day
    std::vector<std::uint32_t> FCategoryCount;  // by text entry
    std::vector<std::uint32_t> FCategoryFirst;  // by text entry: the record's index
    std::vector<std::uint32_t> FClassCount;     // by keyword class
    std::vector<std::uint64_t> FClassFirst;     // by keyword class: record index << 32 | piece
    std::vector<std::uint32_t> FClassEntry;     // by keyword class: the spelling met first
};

}  // namespace filtering
