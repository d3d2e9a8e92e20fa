/*
 * Rebuilds a register by running journal entries over a starting image, and counts the entries
 * that are changes. The replay appends stored records and marks superseded ones through a map from
 * ID to index, then closes the gaps in one order-keeping pass.
 */
#include "register/JournalReplay.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace reg {

RegisterImage ReplayJournal(RegisterImage start, const std::vector<JournalEntry>& entries) {
    // A record replaced or deleted is only marked and the survivors are moved together once at
    // the end, so each entry costs the same whatever the register's size.
    std::vector<Record>& records = start.records;
    std::vector<bool> gone(records.size(), false);
    std::unordered_map<std::int32_t, std::size_t> placeOf;
    placeOf.reserve(records.size() + entries.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        placeOf[records[i].ID] = i;
    }
    for (const JournalEntry& entry : entries) {
        if (entry.kind == JournalEntryKind::CopyNote) {
            continue;
        }
        // With IDs 1, 2, 3, storing 2 marks index 1 and appends at index 3, which leaves 1, 3, 2.
        // A deletion only marks.
        if (const auto found = placeOf.find(entry.record.ID); found != placeOf.end()) {
            gone[found->second] = true;
            placeOf.erase(found);
        }
        if (entry.kind == JournalEntryKind::Stored) {
            // Read before the push, while the size is still the new record's index.
            placeOf[entry.record.ID] = records.size();
            records.push_back(entry.record);
            gone.push_back(false);
        }
        start.autoIncValue = entry.autoIncValue;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!gone[i]) {
            // Moving a record onto itself could lose its texts.
            if (kept != i) {
                records[kept] = std::move(records[i]);
            }
            ++kept;
        }
    }
    records.resize(kept);
    return start;
}

int ChangeCount(const std::vector<JournalEntry>& entries) {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const JournalEntry& entry) {
        return entry.kind != JournalEntryKind::CopyNote;
    }));
}

}  // namespace reg
