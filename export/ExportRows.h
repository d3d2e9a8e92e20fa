#pragma once

#include <cstdint>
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

// One record's four cell texts. The date text is the row's own: a few bytes, held without an
// allocation. The other three point into the texts they were read from, a register's records,
// which are not copied: a register holds a hundred megabytes of them. Rows read from a register
// are valid until its records change.
struct ExportRow {
    std::string datum;
    std::string_view speziell, titel, beschreibung;
    bool operator==(const ExportRow&) const = default;
};

// Reads the records in view into rows (row k-1 from position k), puts them in date order
// (earliest last, as the selection of the latest date leaves them) and restores the position.
// Only the position moves: the records stay as they are, and with them the rows' texts.
// Throws UndatedRecordError "'' is not a valid date" when two or more rows are in view and a
// record has no date; the position is restored first.
std::vector<ExportRow> CollectExportRows(reg::Register& records, const platform::LocaleServices& locale);

// The date order alone: row 0 a latest date, row n-1 an earliest one.
void SortRowsByDate(std::vector<ExportRow>& rows, const platform::LocaleServices& locale);

}  // namespace exporter
