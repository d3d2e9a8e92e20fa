#include "app/RecordView.h"

namespace app {

namespace {

constexpr int kTitlesAhead = 16;

std::string Decimal(int value) {
    return std::to_string(value);
}

}  // namespace

RecordDisplay ReadRecordDisplay(const reg::Register& records) {
    RecordDisplay shown;
    shown.datum = records.Text(reg::Field::Datum);
    shown.speziell = records.Text(reg::Field::Speziell);
    shown.titel = records.Text(reg::Field::Titel);
    shown.stichworte = records.Text(reg::Field::Stichworte);
    shown.beschreibung = MemoFromStored(records.AsString(reg::Field::Beschreibung));
    const int p = records.RecNo();
    const int n = records.RecordCount();
    shown.recNo = Decimal(p);
    shown.recordCount = Decimal(n);
    // Inequalities, not order: the -1 of a pending record enables every move.
    shown.deleteEnabled = n != 0;
    shown.nextLastEnabled = p != n && n != 0;
    shown.priorFirstEnabled = p != 1 && n != 0;
    return shown;
}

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
    list.selectedLine = -1;
    const int p0 = records.RecNo();
    const int n = records.RecordCount();
    list.titles.reserve(static_cast<std::size_t>(n));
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
        }
    } else {
        // The walk leaves an open edit; only the walk itself gives that result.
        for (int k = n; k >= 1; --k) {
            records.SetRecNo(k);
            list.titles.push_back(records.FieldValues("Titel"));
        }
        records.SetRecNo(p0);
    }
    const int count = records.RecordCount();
    if (p0 <= count && count != 0) {
        list.selectedLine = count - records.RecNo();
    }
}

std::string MemoFromStored(std::string_view stored) {
    std::string memo;
    memo.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') {
            continue;
        }
        memo.push_back(stored[i]);
    }
    return memo;
}

std::string StoredFromMemo(std::string_view memo) {
    std::string stored;
    stored.reserve(memo.size() + memo.size() / 16);
    for (const char c : memo) {
        if (c == '\n') {
            stored.push_back('\r');
        }
        stored.push_back(c);
    }
    return stored;
}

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
