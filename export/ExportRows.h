#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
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
// a hundred megabytes of them. Rows read from a register point into its records and into the
// day texts their ExportRows holds, and are valid until the records change.
struct ExportRow {
    std::string_view datum, speziell, titel, beschreibung;
    bool operator==(const ExportRow&) const = default;
};

// The rows of an export, with the texts of their days. Move-only: the rows point into it.
class ExportRows {
public:
    using value_type = ExportRow;
    using const_iterator = const ExportRow*;

    ExportRows() = default;
    ExportRows(ExportRows&&) noexcept = default;
    ExportRows& operator=(ExportRows&&) noexcept = default;

    const ExportRow* begin() const { return FRows.get(); }
    const ExportRow* end() const { return FRows.get() + FCount; }
    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    const ExportRow& operator[](std::size_t row) const { return FRows[row]; }
    operator std::span<const ExportRow>() const { return {begin(), FCount}; }

private:
    friend ExportRows CollectExportRows(reg::Register& records, const platform::LocaleServices& locale);

    // Rows are only ever written once, on several cores, so their memory comes unwritten: a
    // million rows are 64 MB that one thread would otherwise clear first.
    // Room for `count` rows, not yet made; each is made in it with placement new.
    ExportRow* Allocate(std::size_t count);

    struct Release {
        void operator()(ExportRow* rows) const;
    };

    std::vector<char> FDayTexts;
    std::unique_ptr<ExportRow[], Release> FRows;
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
