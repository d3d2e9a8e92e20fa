#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Date.h"
#include "register/Register.h"

namespace filtering {

// What a register held when the choice lists were last collected from it.
struct RegisterMark {
    const reg::Register* source = nullptr;
    std::uint64_t version = 0;
    std::size_t records = 0;
    std::int32_t autoIncValue = 0;
};

RegisterMark MarkOf(const reg::Register& records);

// The record that the next change of the register takes out (stored anew at the end, or
// deleted), noted just before, with what stands around it to tell that it was that change.
// Neither change moves the register's buffer; opening another register does.
struct LeavingRecord {
    std::uint64_t version = 0;
    const reg::Record* buffer = nullptr;
    std::size_t index = 0;
    std::int32_t id = 0;
    std::optional<std::int32_t> precedingId, followerId;
    std::optional<platform::Date> datum;
    std::optional<std::string> speziell, stichworte;
};

// The note of the current record of a browsing register; none when it has no current record
// among its records.
std::optional<LeavingRecord> NoteLeavingRecord(const reg::Register& records);

enum class RecordChange {
    None,
    Stored,             // one record stored at the end
    TakenOut,           // the noted record deleted
    TakenOutAndStored,  // the noted record stored anew, so now at the end
    Unknown,
};

// The one change of `records` since `mark`, as far as it can be told from the mark and the note.
RecordChange TellChange(const reg::Register& records, const RegisterMark& mark,
                        const std::optional<LeavingRecord>& leaving);

}  // namespace filtering
