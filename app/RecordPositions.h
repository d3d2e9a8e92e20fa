#pragma once

#include "register/Register.h"

namespace app {

// The position after a deletion: p0 before it, n the count afterwards.
inline int PositionAfterDelete(int p0, int n) {
    return n < p0 ? n : p0;
}

// After a Post: whether the stored record, now the last of the register order, is the last
// record in view, or the filter in force has taken it out of the view.
bool StoredRecordIsLastInView(const reg::Register& records);

}  // namespace app
