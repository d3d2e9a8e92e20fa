#pragma once

#include <cstdint>

#include "register/Register.h"

namespace app {

// The position after a deletion: p0 before it, n the count afterwards.
inline int PositionAfterDelete(int p0, int n) {
    return n < p0 ? n : p0;
}

// After a Post: whether the stored record, now the last of the register order, is the last
// record in view, or the filter in force has taken it out of the view.
bool StoredRecordIsLastInView(const reg::Register& records);

// The position in view of the record with this ID, or 0 when it is not in view. `guess` is
// tried first: while the lines and the view agree, it is the record's position.
int PositionOfRecord(const reg::Register& records, std::int32_t id, int guess);

}  // namespace app
