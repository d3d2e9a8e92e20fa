#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "export/ExportRows.h"
#include "register/Record.h"
#include "register/Register.h"
#include "tests/support/RowsWithTexts.h"

namespace robustness {

// A register of `count` records whose texts carry `tag`, so that two samples never share a
// byte pattern; each description is about `descriptionBytes` long.
reg::RegisterImage SampleImage(int count, std::string_view tag, std::size_t descriptionBytes = 64);

// Export rows in date order (latest first), tagged the same way.
testing_support::RowsWithTexts SampleRows(int count, std::string_view tag, std::size_t descriptionBytes = 64);

// The two ways a new version reaches a file.
enum class Entry { RegisterSave, HtmlExport };

inline void PrintTo(Entry entry, std::ostream* os) {
    *os << (entry == Entry::RegisterSave ? "Save" : "Export");
}

// Writes `records` (a save) or `rows` (an export) to `path` through the real entry point.
void WriteNewVersion(Entry entry, reg::Register& records, const std::vector<exporter::ExportRow>& rows,
                     const std::string& path);

}  // namespace robustness
