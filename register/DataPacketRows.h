#pragma once

// The ROW elements of a register file read without a parser's tree, so that pieces of ROWDATA
// can be read on several cores at once. It knows only the plain form the writer gives rows; the
// reader's parse stays the reference for everything else and for every error.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "register/Record.h"

namespace reg::datapacket {

// The highest ID a file may hold: the counter must still be able to go one beyond it.
inline constexpr long long kMaxId = std::numeric_limits<std::int32_t>::max() - 1;

// RowState bits of rows that are no record: the original of a changed record, a deleted row and
// an unused one.
inline constexpr unsigned long long kNoRecordStates = 1 | 2 | 32;

// What a piece of rows holds, found without making its records.
struct PlainRowsCheck {
    std::size_t recordCount = 0;
    long long highestId = 0;        // of every row, those that are no record included
    std::vector<std::int32_t> ids;  // of the records, in file order
};

// Checks `rows`, a piece of ROWDATA's content that begins at a row (or is blank): it must hold
// nothing but blanks and empty ROW elements whose attributes are RowState and fields, each at
// most once, and use only the five named entities and character references that XML can hold,
// with every value one the reader takes (a number as ID and RowState, a date or nothing as
// Datum, an ID in every record).
// nullopt for anything else, where the whole parse must decide (and may well accept it).
// Doubled IDs are not looked for: they may stand in different pieces.
std::optional<PlainRowsCheck> CheckPlainRows(std::string_view rows);

// Makes the records of rows that CheckPlainRows accepted into `records`, one per record it
// counted, as the whole parse would make them. The whole pages of `rows` that are read are
// given back to the system on the way, so the text and the records it becomes are not held
// at once: the rows are not there any more afterwards.
void MakePlainRecords(std::span<char> rows, std::span<Record> records);

}  // namespace reg::datapacket
