#include "export/ExportRows.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "filtering/SelectionSort.h"
#include "platform/ParallelChunks.h"

namespace exporter {

namespace {

// Below this many rows a core of its own costs more than it saves.
constexpr std::size_t kRowsPerCore = 16384;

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

    // The number of `serial`'s day, and whether it is new.
    std::pair<std::uint32_t, bool> Add(std::int32_t serial) {
        const auto [entry, added] = FIndex.try_emplace(serial, static_cast<std::uint32_t>(FSerials.size()));
        if (added) {
            FSerials.push_back(serial);
        }
        FOfRow.push_back(entry->second);
        return {entry->second, added};
    }
    void AddUndated() { FOfRow.push_back(kNone); }

    const std::vector<std::uint32_t>& OfRow() const { return FOfRow; }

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

}  // namespace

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
    const std::vector<std::size_t> order = days.SelectionOrder([&](std::size_t row) { return rows[row].datum; });
    std::vector<ExportRow> sorted;
    sorted.reserve(rows.size());
    for (std::size_t index : order) {
        sorted.push_back(std::move(rows[index]));
    }
    rows = std::move(sorted);
}

std::vector<ExportRow> CollectExportRows(reg::Register& records, const platform::LocaleServices& locale) {
    const int n = records.RecordCount();
    std::vector<ExportRow> rows;
    if (n <= 0) {
        return rows;
    }
    const int remembered = records.RecNo();
    // Walking positions 1..n would leave an open edit at the first step and the last record
    // current at the end; one jump to n does both, and the rows are then read directly.
    records.SetRecNo(n);

    // The count only changes under the jump when an edit with written fields is left, which
    // the program never does; a missing record would read as empty texts.
    static const reg::Record kNoRecord;
    const auto count = static_cast<std::size_t>(n);
    std::vector<const reg::Record*> inView(count);
    std::vector<std::optional<platform::Date>> dates(count);
    platform::ForEachChunk(count, kRowsPerCore, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const reg::Record* found = records.RecordAt(static_cast<int>(i) + 1);
            inView[i] = found != nullptr ? found : &kNoRecord;
            dates[i] = inView[i]->Datum;
        }
    });
    RowDays days;
    // Each day is formatted once. The order compares the record's own day, which is what its
    // date text reads back as.
    std::vector<std::string> dayTexts;
    for (const std::optional<platform::Date>& date : dates) {
        if (!date) {
            days.AddUndated();
        } else if (days.Add(date->Serial()).second) {
            dayTexts.push_back(locale.FormatDate(*date));
        }
    }

    // The position comes back before the rows are ordered, so a date error leaves the record
    // current that the window still shows.
    records.SetRecNo(remembered);
    std::vector<std::size_t> order;
    try {
        // Only a record without a date has a day that cannot be read, and its text is empty.
        order = days.SelectionOrder([](std::size_t) { return std::string(); });
    } catch (const ExportError& error) {
        const auto undated = std::find(days.OfRow().begin(), days.OfRow().end(), RowDays::kNone);
        const reg::Record* record = records.RecordAt(static_cast<int>(undated - days.OfRow().begin()) + 1);
        if (undated == days.OfRow().end() || record == nullptr) {
            throw;
        }
        throw UndatedRecordError(error.what(), record->ID, record->Titel.value_or(""));
    }

    // The rows are made once, in their order: moving rows of a million records costs more than
    // the order itself. Reading the records in date order is a jump in memory for each; several
    // cores wait for them side by side.
    const auto text = [](const reg::TextValue& value) { return value ? std::string_view(*value) : std::string_view(); };
    rows.resize(order.size());
    platform::ForEachChunk(order.size(), kRowsPerCore, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const reg::Record& record = *inView[order[i]];
            const std::uint32_t day = days.OfRow()[order[i]];
            ExportRow& row = rows[i];
            if (day != RowDays::kNone) {
                row.datum = dayTexts[day];
            }
            row.speziell = text(record.Speziell);
            row.titel = text(record.Titel);
            row.beschreibung = text(record.Beschreibung);
        }
    });
    return rows;
}

}  // namespace exporter
