/*
 * Looks records up by ID through RecordAt, with positions counted from 1, and never moves the
 * register.
 */
#include "app/RecordPositions.h"

namespace app {

bool StoredRecordIsLastInView(const reg::Register& records) {
    const auto& all = records.AllRecords();
    const int n = records.RecordCount();
    if (all.empty() || n == 0) {
        return false;
    }
    const reg::Record* last = records.RecordAt(n);
    return last != nullptr && last->ID == all.back().ID;
}

int PositionOfRecord(const reg::Register& records, std::int32_t id, int guess) {
    const int n = records.RecordCount();
    const auto holds = [&](int position) {
        const reg::Record* record = records.RecordAt(position);
        return record != nullptr && record->ID == id;
    };
    // A right guess costs one lookup; otherwise the view is searched from its end. Positions start
    // at 1, so 0 can stand for "not found".
    if (guess >= 1 && guess <= n && holds(guess)) {
        return guess;
    }
    for (int k = n; k >= 1; --k) {
        if (holds(k)) {
            return k;
        }
    }
    return 0;
}

}  // namespace app
