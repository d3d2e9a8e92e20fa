#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/TextLines.h"
#include "register/Register.h"

namespace app {

// What ShowRecord puts into the controls, read from the register.
struct RecordDisplay {
    std::string datum;
    std::string speziell;
    std::string titel;
    std::string stichworte;
    std::string beschreibung;  // memo text: a stored CR LF is one LF
    std::string recNo;         // decimal, "-1" while a new record is pending
    std::string recordCount;
    bool deleteEnabled = false;
    bool nextLastEnabled = false;
    bool priorFirstEnabled = false;

    bool operator==(const RecordDisplay&) const = default;
};

RecordDisplay ReadRecordDisplay(const reg::Register& cds1);

// What FillTitleList puts into the title list: line i is the title at position n - i.
struct TitleList {
    TextLines titles;
    // ids[i]: the ID of the record that line i shows. A line keeps naming its record after the
    // view changes under the list ("Neu" drops the filter without a rebuild).
    std::vector<std::int32_t> ids;
    int selectedLine = -1;  // -1: no line selected

    bool operator==(const TitleList&) const = default;
};

void PrintTo(const TitleList& list, std::ostream* os);

// Leaves the register at the position it had on entry.
TitleList ReadTitleList(reg::Register& cds1);
// The same into `list`, whose earlier lines are replaced.
void ReadTitleList(reg::Register& cds1, TitleList& list);

// The position in view of the record with this ID, or 0 when it is not in view. `guess` is
// tried first: while the lines and the view agree, it is the record's position.
int PositionOfRecord(const reg::Register& cds1, std::int32_t id, int guess);

// The register keeps a line break as CR LF; the memo works with LF.
std::string MemoFromStored(std::string_view stored);
std::string StoredFromMemo(std::string_view memo);

// The position after a deletion: p0 before it, n the count afterwards.
inline int PositionAfterDelete(int p0, int n) {
    return n < p0 ? n : p0;
}

// After a Post: whether the stored record, now the last of the register order, is the last
// record in view, or the filter in force has taken it out of the view.
bool StoredRecordIsLastInView(const reg::Register& cds1);

}  // namespace app
