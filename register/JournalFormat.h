#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileVersion.h"
#include "register/Record.h"

namespace reg {

// What a journal of applied changes starts from: the register file (its absolute path, empty
// for a register without a file) and the version of it that the register was loaded from or
// saved as.
struct JournalHeader {
    std::string fileName;
    platform::FileVersion version;

    bool operator==(const JournalHeader&) const = default;
};

enum class JournalEntryKind : char {
    Stored = 'S',    // a record stored ("Übernehmen"): the record with all its fields
    Deleted = 'D',   // a record deleted: only its ID
    CopyNote = 'C',  // no change: the whole register was written as an emergency copy here
};

struct JournalEntry {
    JournalEntryKind kind = JournalEntryKind::Stored;
    std::int64_t timeNs = 0;        // when the command ran, wall clock
    std::int32_t autoIncValue = 1;  // the register's counter after it
    Record record;                  // Stored: the record as stored; Deleted: its ID only
    std::string copyPath;           // CopyNote: the copy's path

    bool operator==(const JournalEntry&) const = default;
};

struct JournalContent {
    JournalHeader header;
    std::vector<JournalEntry> entries;  // every whole entry, in the order written
    std::size_t wholeLength = 0;        // the bytes up to the end of the last whole entry
};

// The start of a journal: a mark of the form and the header, as one frame.
std::string EncodeJournalHeader(const JournalHeader& header);
// One entry as a frame of its own: its length, a checksum and the payload, so that a journal
// cut off in the middle of an entry, or with a torn last write, is read up to the entry before.
std::string EncodeJournalEntry(const JournalEntry& entry);
// The header and every whole entry; nullopt when not even the header is whole.
std::optional<JournalContent> DecodeJournal(std::string_view bytes);

}  // namespace reg
