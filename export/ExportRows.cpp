#include "export/ExportRows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>

#include "filtering/SelectionSort.h"
#include "platform/ParallelChunks.h"

namespace exporter {

namespace {

// Below this many rows a core of its own costs more than it saves.
constexpr std::size_t kRowsPerCore = 16384;

// A day list as dense as this is a table by serial; a sparser one is searched.
constexpr std::int64_t kDenseDaysSlack = 65536;

ExportError InvalidDate(const std::string& text) {
    return ExportError("'" + text + "' is not a valid date");
}

// The selection of the latest date reads row 1 first, then row 0, then rows 2, 3, ... in
// turn: the first unreadable date in that order is the one its error names.
std::size_t FirstDateRead(std::size_t visit) {
    if (visit < 2) {
        return 1 - visit;
    }
    return visit;
}

// The distinct days of the rows, each row by the number of its day. Registers hold many records
// per day, so the order is worked out on the days and each row takes its day's rank.
class RowDays {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    void Add(std::int32_t serial) {
        const auto [entry, added] = FIndex.try_emplace(serial, static_cast<std::uint32_t>(FSerials.size()));
        if (added) {
            FSerials.push_back(serial);
        }
        FOfRow.push_back(entry->second);
    }
    void AddUndated() { FOfRow.push_back(kNone); }

    // The order the selection of the latest date leaves the rows in: result[i] is the row that
    // ends at i. Throws the error of the first undated row it reads when two or more rows are
    // there; `text(row)` gives a row's date text for it.
    template <class Text>
    std::vector<std::size_t> SelectionOrder(Text text) const {
        const std::size_t n = FOfRow.size();
        if (n < 2) {
            return std::vector<std::size_t>(n, 0);
        }
        for (std::size_t visit = 0; visit < n; ++visit) {
            const std::size_t row = FirstDateRead(visit);
            if (FOfRow[row] == kNone) {
                throw InvalidDate(text(row));
            }
        }
        // Rank 0 the latest day: the selection picks the first row of the least rank left.
        std::vector<std::uint32_t> byLatest(FSerials.size());
        for (std::uint32_t day = 0; day < byLatest.size(); ++day) {
            byLatest[day] = day;
        }
        std::sort(byLatest.begin(), byLatest.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return FSerials[a] > FSerials[b]; });
        std::vector<std::uint32_t> rankOfDay(FSerials.size());
        for (std::uint32_t rank = 0; rank < byLatest.size(); ++rank) {
            rankOfDay[byLatest[rank]] = rank;
        }
        std::vector<std::uint32_t> ranks(n);
        for (std::size_t row = 0; row < n; ++row) {
            ranks[row] = rankOfDay[FOfRow[row]];
        }
        return filtering::SelectionSortOrderOfRanks(ranks, static_cast<std::uint32_t>(FSerials.size()));
    }

private:
    std::unordered_map<std::int32_t, std::uint32_t> FIndex;
    std::vector<std::int32_t> FSerials;
    std::vector<std::uint32_t> FOfRow;
};

// What the first read of the records found: the days' range and the first record without one.
struct DaysSeen {
    std::int32_t earliest = INT32_MAX, latest = INT32_MIN;
    std::size_t firstUndated = SIZE_MAX;

    void Join(const DaysSeen& other) {
        earliest = std::min(earliest, other.earliest);
        latest = std::max(latest, other.latest);
        firstUndated = std::min(firstUndated, other.firstUndated);
    }
};

// The rank of each day among the distinct days of the rows, 0 the latest, and the days by rank.
class DayRanks {
public:
    // `serials` are the rows' days, every row dated; they lie in [seen.earliest, seen.latest].
    DayRanks(std::span<const std::uint32_t> serials, const DaysSeen& seen) : FEarliest(seen.earliest) {
        const std::int64_t width = std::int64_t{seen.latest} - seen.earliest + 1;
        if (width <= 2 * static_cast<std::int64_t>(serials.size()) + kDenseDaysSlack) {
            FRankOf.assign(static_cast<std::size_t>(width), 0);
            for (std::uint32_t serial : serials) {
                FRankOf[Offset(serial)] = 1;
            }
            for (std::size_t offset = FRankOf.size(); offset-- > 0;) {
                if (FRankOf[offset] != 0) {
                    FRankOf[offset] = static_cast<std::uint32_t>(FByRank.size());
                    FByRank.push_back(static_cast<std::int32_t>(offset) + FEarliest);
                }
            }
        } else {
            for (std::uint32_t serial : serials) {
                FByRank.push_back(static_cast<std::int32_t>(serial));
            }
            std::sort(FByRank.begin(), FByRank.end(), std::greater<>());
            FByRank.erase(std::unique(FByRank.begin(), FByRank.end()), FByRank.end());
        }
    }

    std::uint32_t Rank(std::uint32_t serial) const {
        if (!FRankOf.empty()) {
            return FRankOf[Offset(serial)];
        }
        const auto found =
            std::lower_bound(FByRank.begin(), FByRank.end(), static_cast<std::int32_t>(serial), std::greater<>());
        return static_cast<std::uint32_t>(found - FByRank.begin());
    }

    // The serials of the days, the latest first.
    const std::vector<std::int32_t>& ByRank() const { return FByRank; }

private:
    std::size_t Offset(std::uint32_t serial) const {
        return static_cast<std::size_t>(std::int64_t{static_cast<std::int32_t>(serial)} - FEarliest);
    }

    std::int32_t FEarliest;
    std::vector<std::uint32_t> FRankOf;
    std::vector<std::int32_t> FByRank;
};

std::string_view Text(const reg::TextValue& value) {
    return value ? *value : std::string_view();
}

}  // namespace

ExportRow ExportRows::Row(std::size_t row) const {
    const Compact& compact = FRows[row];
    std::string_view datum;
    if (compact.day != kNoDay) {
        datum = {FDayTexts.data() + FDayStarts[compact.day], FDayStarts[compact.day + 1] - FDayStarts[compact.day]};
    }
    const reg::Record& record = *compact.record;
    return {datum, Text(record.Speziell), Text(record.Titel), Text(record.Beschreibung)};
}

void ExportRows::PrefetchTexts(std::size_t row) const {
    const reg::Record& record = *FRows[row].record;
    for (const reg::TextValue* value : {&record.Speziell, &record.Titel, &record.Beschreibung}) {
        if (*value) {
            __builtin_prefetch((**value).data());
        }
    }
}

void SortRowsByDate(std::vector<ExportRow>& rows, const platform::LocaleServices& locale) {
    if (rows.size() < 2) {
        return;
    }
    RowDays days;
    for (const ExportRow& row : rows) {
        if (const auto day = locale.ParseDate(row.datum)) {
            days.Add(day->Serial());
        } else {
            days.AddUndated();
        }
    }
    const std::vector<std::size_t> order =
        days.SelectionOrder([&](std::size_t row) { return std::string(rows[row].datum); });
    std::vector<ExportRow> sorted;
    sorted.reserve(rows.size());
    for (std::size_t index : order) {
        sorted.push_back(rows[index]);
    }
    rows = std::move(sorted);
}

ExportRows CollectExportRows(reg::Register& records, const platform::LocaleServices& locale) {
    const int n = records.RecordCount();
    ExportRows result;
    if (n <= 0) {
        return result;
    }
    const int remembered = records.RecNo();
    // Walking positions 1..n would leave an open edit at the first step and the last record
    // current at the end; one jump to n does both, and the rows are then read directly.
    records.SetRecNo(n);

    // One read of the records in view: where each is and its day. The count only changes under
    // the jump when an edit with written fields is left, which the program never does; a
    // missing record would read as empty texts.
    static const reg::Record kNoRecord;
    const auto count = static_cast<std::size_t>(n);
    const auto inView = std::make_unique_for_overwrite<const reg::Record*[]>(count);
    // Each row's day as its serial, then as its day's rank.
    std::vector<std::uint32_t> keys(count);
    DaysSeen seen;
    std::mutex seenMutex;
    platform::ForEachChunk(count, kRowsPerCore, [&](std::size_t begin, std::size_t end) {
        DaysSeen chunk;
        for (std::size_t i = begin; i < end; ++i) {
            const reg::Record* found = records.RecordAt(static_cast<int>(i) + 1);
            const reg::Record& record = found != nullptr ? *found : kNoRecord;
            inView[i] = &record;
            if (record.Datum) {
                const std::int32_t serial = record.Datum->Serial();
                keys[i] = static_cast<std::uint32_t>(serial);
                chunk.earliest = std::min(chunk.earliest, serial);
                chunk.latest = std::max(chunk.latest, serial);
            } else {
                chunk.firstUndated = std::min(chunk.firstUndated, i);
            }
        }
        const std::lock_guard lock(seenMutex);
        seen.Join(chunk);
    });

    // The position comes back before the rows are ordered, so a date error leaves the record
    // current that the window still shows.
    records.SetRecNo(remembered);
    if (seen.firstUndated != SIZE_MAX) {
        // Only a record without a date has a day that cannot be read, and its text is empty.
        if (count >= 2) {
            const reg::Record* record = records.RecordAt(static_cast<int>(seen.firstUndated) + 1);
            if (record == nullptr) {
                throw InvalidDate("");
            }
            throw UndatedRecordError(InvalidDate("").what(), record->ID, record->Titel.value_or(""));
        }
        result.FRows = std::make_unique_for_overwrite<ExportRows::Compact[]>(1);
        result.FRows[0] = {inView[0], ExportRows::kNoDay};
        result.FCount = 1;
        return result;
    }

    const DayRanks days(keys, seen);
    platform::ForEachChunk(count, kRowsPerCore, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            keys[i] = days.Rank(keys[i]);
        }
    });
    // Each day is formatted once; the rows' dates point into these texts. The order compares the
    // record's own day, which is what its date text reads back as.
    for (const std::int32_t serial : days.ByRank()) {
        result.FDayStarts.push_back(result.FDayTexts.size());
        const std::string text = locale.FormatDate(platform::Date::FromSerial(serial));
        result.FDayTexts.insert(result.FDayTexts.end(), text.begin(), text.end());
    }
    result.FDayStarts.push_back(result.FDayTexts.size());

    const std::vector<std::size_t> order =
        filtering::SelectionSortOrderOfRanks(keys, static_cast<std::uint32_t>(days.ByRank().size()));

    // The rows are made once, in their order, each where it stays; the document reads the
    // records' texts as it writes them, on several cores.
    result.FRows = std::make_unique_for_overwrite<ExportRows::Compact[]>(count);
    result.FCount = count;
    platform::ForEachChunk(count, kRowsPerCore, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            result.FRows[i] = {inView[order[i]], keys[order[i]]};
        }
    });
    return result;
}

}  // namespace exporter
