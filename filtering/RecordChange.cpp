/*
 * Tells which single change a register went through between two collections, so that one record
 * can be accounted for instead of all. MarkOf captures the state at a collection,
 * NoteLeavingRecord copies the current record and its neighbours' IDs before a change, and
 * TellChange compares both with the register afterwards. Whatever does not fit exactly comes out
 * as Unknown.
 */
#include "filtering/RecordChange.h"

#include <vector>

namespace filtering {

RegisterMark MarkOf(const reg::Register& records) {
    return RegisterMark{
        .source = &records,
        .version = records.RecordsVersion(),
        .records = records.AllRecords().size(),
        .autoIncValue = records.AutoIncValue(),
    };
}

std::optional<LeavingRecord> NoteLeavingRecord(const reg::Register& records) {
    const reg::Record* current = records.State() == reg::RegisterState::Browsing ? records.CurrentRecord() : nullptr;
    const std::vector<reg::Record>& all = records.AllRecords();
    // The index below comes from pointer subtraction, which has a meaning only for a record inside
    // this vector.
    if (current == nullptr || all.empty() || current < all.data() || current >= all.data() + all.size()) {
        return std::nullopt;
    }
    const auto index = static_cast<std::size_t>(current - all.data());
    return LeavingRecord{
        .version = records.RecordsVersion(),
        .buffer = all.data(),
        .index = index,
        .id = current->ID,
        .precedingId = index > 0 ? std::optional(all[index - 1].ID) : std::nullopt,
        .followerId = index + 1 < all.size() ? std::optional(all[index + 1].ID) : std::nullopt,
        .datum = current->Datum,
        .speziell = current->Speziell.ToOptionalString(),
        .stichworte = current->Stichworte.ToOptionalString(),
    };
}

RecordChange TellChange(const reg::Register& records, const RegisterMark& mark,
                        const std::optional<LeavingRecord>& leaving) {
    if (mark.source != &records) {
        return RecordChange::Unknown;
    }
    const std::vector<reg::Record>& all = records.AllRecords();
    const std::uint64_t changes = records.RecordsVersion() - mark.version;
    const std::size_t before = mark.records;
    if (changes == 0 && all.size() == before) {
        return RecordChange::None;
    }
    if (changes != 1) {
        return RecordChange::Unknown;
    }
    // With 5 records and counter 9 at the mark, this needs 6 records, the last with ID 9, and
    // counter 10. No note is needed.
    if (all.size() == before + 1 && all.back().ID == mark.autoIncValue &&
        records.AutoIncValue() == mark.autoIncValue + 1) {
        return RecordChange::Stored;
    }
    // The note must date from the very version marked, or its index and neighbours describe
    // another state.
    if (!leaving || leaving->version != mark.version || leaving->buffer != all.data()) {
        return RecordChange::Unknown;
    }
    // Only the noted record left: the records that stood beside it now stand side by side
    // where it stood.
    const LeavingRecord& gone = *leaving;
    // Leaves out a record stored anew at the end. From IDs 1, 2, 3, 4 with 2 noted at index 1,
    // deleting gives 1, 3, 4 and storing anew gives 1, 3, 4, 2; rest is 3 both times, with 1 and 3
    // side by side.
    const std::size_t rest = all.size() == before ? all.size() - 1 : all.size();
    const bool besideAsBefore =
        (!gone.precedingId || (gone.index > 0 && all[gone.index - 1].ID == *gone.precedingId)) &&
        (!gone.followerId || (gone.index < rest && all[gone.index].ID == *gone.followerId));
    if (!besideAsBefore) {
        return RecordChange::Unknown;
    }
    // An unchanged count alone proves nothing; the noted ID must now be last.
    if (all.size() == before && !all.empty() && all.back().ID == gone.id) {
        return RecordChange::TakenOutAndStored;
    }
    if (all.size() + 1 == before) {
        return RecordChange::TakenOut;
    }
    return RecordChange::Unknown;
}

}  // namespace filtering
