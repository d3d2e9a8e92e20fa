#include "app/TitleList.h"

namespace app {

namespace {

constexpr int kTitlesAhead = 16;

}  // namespace

void PrintTo(const TitleList& list, std::ostream* os) {
    *os << list.titles.size() << " lines {";
    for (std::size_t i = 0; i < list.titles.size(); ++i) {
        *os << (i == 0 ? " \"" : ", \"") << list.titles[i] << '"';
    }
    *os << " }, line " << list.selectedLine << " selected";
}

TitleList ReadTitleList(reg::Register& records) {
    TitleList list;
    ReadTitleList(records, list);
    return list;
}

void ReadTitleList(reg::Register& records, TitleList& list) {
    list.titles.clear();
    list.ids.clear();
    list.selectedLine = -1;
    const int p0 = records.RecNo();
    const int n = records.RecordCount();
    list.titles.reserve(static_cast<std::size_t>(n));
    list.ids.reserve(static_cast<std::size_t>(n));
    if (records.State() == reg::RegisterState::Browsing) {
        // Reading by position without moving gives what the walk by RecNo gives, only faster.
        for (int k = n; k >= 1; --k) {
            // Each title lies in its own allocation, far from the last one: ask for the
            // memory of one a few lines ahead, so that the misses overlap.
            if (k > kTitlesAhead) {
                const reg::Record* ahead = records.RecordAt(k - kTitlesAhead);
                if (ahead->Titel) {
                    __builtin_prefetch(ahead->Titel->data());
                }
            }
            const reg::Record* record = records.RecordAt(k);
            list.titles.push_back(record != nullptr && record->Titel ? std::string_view(*record->Titel)
                                                                     : std::string_view());
            list.ids.push_back(record != nullptr ? record->ID : 0);
        }
    } else {
        // The walk leaves an open edit; only the walk itself gives that result.
        for (int k = n; k >= 1; --k) {
            records.SetRecNo(k);
            list.titles.push_back(records.FieldValues("Titel"));
            const reg::Record* record = records.CurrentRecord();
            list.ids.push_back(record != nullptr ? record->ID : 0);
        }
        records.SetRecNo(p0);
    }
    if (p0 <= records.RecordCount()) {
        list.selectedLine = SelectedTitleLine(records);
    }
}

int SelectedTitleLine(const reg::Register& records) {
    const int count = records.RecordCount();
    return count != 0 && records.RecNo() <= count ? count - records.RecNo() : -1;
}

}  // namespace app
