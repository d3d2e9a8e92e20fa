/*
 * Reads the register into plain values for the controls: the current record with its button
 * states, and the title lines with their record IDs. Lines run from the last position to the
 * first, and the same reversal turns a line back into a guess for PositionOfRecord. Reading the
 * titles can move the register when an edit is open; the other functions take it as const. The
 * memo functions convert line breaks on the way in and out.
 */
#include "app/RecordView.h"

namespace app {

namespace {

// How many lines ahead of the current one ReadTitleList asks for a title's memory.
constexpr int kTitlesAhead = 16;

std::string Decimal(int value) {
    return std::to_string(value);
}

}  // namespace

RecordDisplay ReadRecordDisplay(const reg::Register& cds1) {
    RecordDisplay shown;
    shown.datum = cds1.Text(reg::Field::Datum);
    shown.speziell = cds1.Text(reg::Field::Speziell);
    shown.titel = cds1.Text(reg::Field::Titel);
    shown.stichworte = cds1.Text(reg::Field::Stichworte);
    shown.beschreibung = MemoFromStored(cds1.AsString(reg::Field::Beschreibung));
    const int p = cds1.RecNo();
    const int n = cds1.RecordCount();
    shown.recNo = Decimal(p);
    shown.recordCount = Decimal(n);
    // Inequalities, not order: the -1 of a pending record enables every move.
    shown.deleteEnabled = n != 0;
    // At 3 of 5 all four moves are enabled, at 1 of 1 none, and in an empty view none whatever the
    // position.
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

TitleList ReadTitleList(reg::Register& cds1) {
    TitleList list;
    ReadTitleList(cds1, list);
    return list;
}

void ReadTitleList(reg::Register& cds1, TitleList& list) {
    list.titles.clear();
    list.ids.clear();
    list.selectedLine = -1;
    const int p0 = cds1.RecNo();
    const int n = cds1.RecordCount();
    list.titles.reserve(static_cast<std::size_t>(n));
    list.ids.reserve(static_cast<std::size_t>(n));
    if (cds1.State() == reg::RegisterState::Browsing) {
        // Reading by position without moving gives what the walk by RecNo gives, only faster.
        for (int k = n; k >= 1; --k) {
            // Each title lies in its own allocation, far from the last one: ask for the
            // memory of one a few lines ahead, so that the misses overlap.
            if (k > kTitlesAhead) {
                // The test above keeps this position at 1 or higher: k = 17 asks for record 1, and
                // the last 16 lines ask for nothing.
                const reg::Record* ahead = cds1.RecordAt(k - kTitlesAhead);
                if (ahead->Titel) {
                    __builtin_prefetch(ahead->Titel->data());
                }
            }
            const reg::Record* record = cds1.RecordAt(k);
            // A missing record or title still adds an empty line, and a missing record the ID 0,
            // so titles and ids stay equally long and line i still means position n - i.
            list.titles.push_back(record != nullptr && record->Titel ? std::string_view(*record->Titel)
                                                                     : std::string_view());
            list.ids.push_back(record != nullptr ? record->ID : 0);
        }
    } else {
        // The walk leaves an open edit; only the walk itself gives that result.
        for (int k = n; k >= 1; --k) {
            cds1.SetRecNo(k);
            list.titles.push_back(cds1.FieldValues("Titel"));
            const reg::Record* record = cds1.CurrentRecord();
            list.ids.push_back(record != nullptr ? record->ID : 0);
        }
        cds1.SetRecNo(p0);
    }
    const int count = cds1.RecordCount();
    if (p0 <= count && count != 0) {
        list.selectedLine = count - cds1.RecNo();
    }
}

int PositionOfRecord(const reg::Register& cds1, std::int32_t id, int guess) {
    const int n = cds1.RecordCount();
    const auto holds = [&](int position) {
        const reg::Record* record = cds1.RecordAt(position);
        return record != nullptr && record->ID == id;
    };
    // The range test comes first, so RecordAt is not asked for a guess outside the view.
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
        // Expects bare LF breaks: a CR already before the LF is kept, and the result would be CR
        // CR LF.
        if (c == '\n') {
            stored.push_back('\r');
        }
        stored.push_back(c);
    }
    return stored;
}

bool StoredRecordIsLastInView(const reg::Register& cds1) {
    const auto& all = cds1.AllRecords();
    const int n = cds1.RecordCount();
    if (all.empty() || n == 0) {
        return false;
    }
    const reg::Record* last = cds1.RecordAt(n);
    // IDs are compared because the view and the whole register are separate sequences whose counts
    // differ under a filter.
    return last != nullptr && last->ID == all.back().ID;
}

}  // namespace app
