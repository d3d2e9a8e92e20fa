#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/Register.h"

namespace exporter {

// The export's errors: an unreadable date text and the output file's I/O errors.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The date order's error when a record in view has no date. Its text is the window's; the
// command line, which cannot show the record, also names the first such record in view.
class UndatedRecordError : public ExportError {
public:
    UndatedRecordError(const std::string& text, std::int32_t id, std::string title)
        : ExportError(text), FId(id), FTitle(std::move(title)) {}

    std::int32_t Id() const { return FId; }
    const std::string& Title() const { return FTitle; }

private:
    std::int32_t FId;
    std::string FTitle;
};

// One record's four cell texts, each pointing into texts that are not copied: a register holds
// a hundred megabytes of them.
struct ExportRow {
    std::string_view datum, speziell, titel, beschreibung;
    bool operator==(const ExportRow&) const = default;
};

// The rows of an export read from a register: for each row its record and its day, 16 bytes, the
// cell texts read from the record when the row is asked for, and the day texts the dates point
// into. Valid until the records change. Move-only: the dates point into it.
class ExportRows {
public:
    ExportRows() = default;
    ExportRows(ExportRows&&) noexcept = default;
    ExportRows& operator=(ExportRows&&) noexcept = default;

    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    ExportRow Row(std::size_t row) const;
    // Asks for the memory row `row` reads, ahead of reading it; the record first, its texts once
    // the record has come.
    void PrefetchRecord(std::size_t row) const { __builtin_prefetch(FRows[row].record); }
    void PrefetchTexts(std::size_t row) const;

private:
    friend ExportRows CollectExportRows(reg::Register& records, const platform::LocaleServices& locale);

    static constexpr std::uint32_t kNoDay = UINT32_MAX;

    // Without member initialisers, so that a million of them come unwritten: they are written
    // once, on several cores.
    struct Compact {
        const reg::Record* record;
        std::uint32_t day;
    };

    std::vector<char> FDayTexts;
    std::vector<std::size_t> FDayStarts;
    std::unique_ptr<Compact[]> FRows;
    std::size_t FCount = 0;
};

// Reads the records in view into rows (row k-1 from position k), puts them in date order
// (earliest last, as the selection of the latest date leaves them) and restores the position.
// Only the position moves: the records stay as they are, and with them the rows' texts.
// Throws UndatedRecordError "'' is not a valid date" when two or more rows are in view and a
// record has no date; the position is restored first.
ExportRows CollectExportRows(reg::Register& records, const platform::LocaleServices& locale);

// The date order alone: row 0 a latest date, row n-1 an earliest one.
void SortRowsByDate(std::vector<ExportRow>& rows, const platform::LocaleServices& locale);

}  // namespace exporter
