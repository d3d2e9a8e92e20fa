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

}  // namespace app
