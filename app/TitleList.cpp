#include "app/TitleList.h"

#include <algorithm>

#include "platform/ParallelChunks.h"

namespace app {

namespace {

constexpr std::size_t kTitlesAhead = 16;
// Below this many lines a second core costs more than it saves.
constexpr std::size_t kTitlesPerThread = 16384;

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
        // Line i shows position n - i. The titles each lie in an allocation of their own, far
        // apart; they are read on several cores so that their cache misses overlap, first
        // their lengths and IDs, then, once every line has its place, their bytes.
        const auto lines = static_cast<std::size_t>(n);
        const auto recordOf = [&](std::size_t line) { return records.RecordAt(n - static_cast<int>(line)); };
        const auto titleOf = [](const reg::Record* record) {
            return record != nullptr && record->Titel ? std::string_view(*record->Titel) : std::string_view();
        };
        list.ids.resize(lines);
        std::size_t* lengths = list.titles.LengthsToWrite(lines);
        platform::ForEachChunk(lines, kTitlesPerThread, [&](std::size_t begin, std::size_t end) {
            for (std::size_t line = begin; line < end; ++line) {
                const reg::Record* record = recordOf(line);
                list.ids[line] = record != nullptr ? record->ID : 0;
                lengths[line] = titleOf(record).size();
            }
        });
        list.titles.PlaceLines();
        platform::ForEachChunk(lines, kTitlesPerThread, [&](std::size_t begin, std::size_t end) {
            for (std::size_t line = begin; line < end; ++line) {
                if (line + kTitlesAhead < end) {
                    __builtin_prefetch(titleOf(recordOf(line + kTitlesAhead)).data());
                }
                const std::string_view title = titleOf(recordOf(line));
                std::copy(title.begin(), title.end(), list.titles.LineBytes(line));
            }
        });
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
