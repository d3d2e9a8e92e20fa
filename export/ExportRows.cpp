#include "export/ExportRows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "filtering/SelectionSort.h"

namespace exporter {

namespace {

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

// Puts rows in the order the selection of the latest date leaves them: at each place the first
// row with the latest day of the rest, then the exchange. `days` holds each row's day.
void OrderByDays(std::vector<ExportRow>& rows, const std::vector<std::optional<std::int32_t>>& days) {
    const std::size_t n = rows.size();
    if (n < 2) {
        return;
    }
    std::vector<std::int32_t> serials(n);
    for (std::size_t visit = 0; visit < n; ++visit) {
        const std::size_t row = FirstDateRead(visit);
        if (!days[row]) {
            throw InvalidDate(rows[row].datum);
        }
        serials[row] = *days[row];
    }
    const std::vector<std::size_t> order = filtering::SelectionSortOrder(serials, std::greater<std::int32_t>());
    std::vector<ExportRow> sorted;
    sorted.reserve(n);
    for (std::size_t index : order) {
        sorted.push_back(std::move(rows[index]));
    }
    rows = std::move(sorted);
}

}  // namespace

void SortRowsByDate(std::vector<ExportRow>& rows, const platform::LocaleServices& locale) {
    if (rows.size() < 2) {
        return;
    }
    std::vector<std::optional<std::int32_t>> days;
    days.reserve(rows.size());
    for (const ExportRow& row : rows) {
        const auto day = locale.ParseDate(row.datum);
        days.push_back(day ? std::optional(day->Serial()) : std::nullopt);
    }
    OrderByDays(rows, days);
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

    rows.reserve(static_cast<std::size_t>(n));
    std::vector<std::optional<std::int32_t>> days;
    days.reserve(static_cast<std::size_t>(n));
    // Registers hold many records per day; each day is formatted once. The order compares the
    // record's own day, which is what its date text reads back as.
    std::unordered_map<std::int32_t, std::string> dayTexts;
    auto text = [](const reg::TextValue& value) { return value ? std::string_view(*value) : std::string_view(); };
    // The count only changes under the jump when an edit with written fields is left, which
    // the program never does; a missing record would read as empty texts.
    static const reg::Record kNoRecord;
    for (int position = 1; position <= n; ++position) {
        const reg::Record* found = records.RecordAt(position);
        const reg::Record* record = found != nullptr ? found : &kNoRecord;
        ExportRow row{{}, text(record->Speziell), text(record->Titel), text(record->Beschreibung)};
        if (record->Datum) {
            const std::int32_t serial = record->Datum->Serial();
            auto [entry, added] = dayTexts.try_emplace(serial);
            if (added) {
                entry->second = locale.FormatDate(*record->Datum);
            }
            row.datum = entry->second;
            days.push_back(serial);
        } else {
            days.push_back(std::nullopt);
        }
        rows.push_back(std::move(row));
    }

    // The position comes back before the rows are ordered, so a date error leaves the record
    // current that the window still shows.
    records.SetRecNo(remembered);
    try {
        OrderByDays(rows, days);
    } catch (const ExportError& error) {
        // Only a record without a date has a day that cannot be read.
        const auto undated = std::find(days.begin(), days.end(), std::nullopt);
        const reg::Record* record = records.RecordAt(static_cast<int>(undated - days.begin()) + 1);
        if (undated == days.end() || record == nullptr) {
            throw;
        }
        throw UndatedRecordError(error.what(), record->ID, record->Titel.value_or(""));
    }
    return rows;
}

}  // namespace exporter
