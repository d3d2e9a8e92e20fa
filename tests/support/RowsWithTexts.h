#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/ExportRows.h"

namespace testing_support {

// Export rows with texts of their own, for rows that a test makes rather than reads from a
// register. The rows point into `texts`, a deque, which leaves each text where it is while more
// are added and when the whole is moved. Not copyable: copied rows would point into the original.
struct RowsWithTexts {
    std::vector<exporter::ExportRow> rows;
    std::deque<std::string> texts;

    RowsWithTexts() = default;
    RowsWithTexts(RowsWithTexts&&) = default;
    RowsWithTexts& operator=(RowsWithTexts&&) = default;
    RowsWithTexts(const RowsWithTexts&) = delete;
    RowsWithTexts& operator=(const RowsWithTexts&) = delete;

    std::string_view Keep(std::string text) { return texts.emplace_back(std::move(text)); }

    exporter::ExportRow Row(std::string datum, std::string speziell, std::string titel, std::string beschreibung) {
        return {Keep(std::move(datum)), Keep(std::move(speziell)), Keep(std::move(titel)),
                Keep(std::move(beschreibung))};
    }
    void Add(std::string datum, std::string speziell, std::string titel, std::string beschreibung) {
        rows.push_back(Row(std::move(datum), std::move(speziell), std::move(titel), std::move(beschreibung)));
    }
};

// The rows read from a register, each with its texts as they are read.
inline std::vector<exporter::ExportRow> AllRows(const exporter::ExportRows& rows) {
    std::vector<exporter::ExportRow> all;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        all.push_back(rows.Row(row));
    }
    return all;
}

}  // namespace testing_support
