#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/LocaleServices.h"
#include "register/Register.h"

namespace exporter {

// The export's errors: an unreadable date text and the output file's I/O errors.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ExportRow {
    std::string datum, speziell, titel, beschreibung;
    bool operator==(const ExportRow&) const = default;
};

// Reads the records in view into rows (row k-1 from position k), puts them in date order
// (earliest last, as the selection of the latest date leaves them) and restores the position.
// Throws ExportError "'<text>' is not a valid date" when two or more rows are in view and a
// date text cannot be read; the position is restored first.
std::vector<ExportRow> CollectExportRows(reg::Register& records, const platform::LocaleServices& locale);

// The date order alone: row 0 a latest date, row n-1 an earliest one.
void SortRowsByDate(std::vector<ExportRow>& rows, const platform::LocaleServices& locale);

}  // namespace exporter
