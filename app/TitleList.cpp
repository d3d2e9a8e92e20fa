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

TitleList ReadTitleList(const reg::Register& records) {
    TitleList list;
    ReadTitleList(records, list);
    return list;
}

void ReadTitleList(const reg::Register& records, TitleList& list) {
    list.titles.clear();
    list.ids.clear();
    // Line i shows position n - i. The titles each lie in an allocation of their own, far apart;
    // they are read on several cores so that their cache misses overlap, first their lengths and
    // IDs, then, once every line has its place, their bytes.
    const auto lines = static_cast<std::size_t>(records.RecordCount());
    const auto recordOf = [&](std::size_t line) { return records.RecordAt(static_cast<int>(lines - line)); };
    list.ids.resize(lines);
    std::size_t* lengths = list.titles.LengthsToWrite(lines);
    platform::ForEachChunk(lines, kTitlesPerThread, [&](std::size_t begin, std::size_t end) {
        for (std::size_t line = begin; line < end; ++line) {
            const reg::Record* record = recordOf(line);
            list.ids[line] = record != nullptr ? record->ID : 0;
            lengths[line] = TitleLineOf(record).size();
        }
    });
    list.titles.PlaceLines();
    platform::ForEachChunk(lines, kTitlesPerThread, [&](std::size_t begin, std::size_t end) {
        for (std::size_t line = begin; line < end; ++line) {
            if (line + kTitlesAhead < end) {
                __builtin_prefetch(TitleLineOf(recordOf(line + kTitlesAhead)).data());
            }
            const std::string_view title = TitleLineOf(recordOf(line));
            std::copy(title.begin(), title.end(), list.titles.LineBytes(line));
        }
    });
    list.selectedLine = SelectedTitleLine(records);
}

TitleLinesMark MarkTitleLines(const reg::Register& records) {
    return {
        .records = filtering::MarkOf(records), .viewVersion = records.ViewVersion(), .lines = records.RecordCount()};
}

TitleLinesStep TellTitleLinesChange(const reg::Register& records, const TitleLinesMark& mark,
                                    const std::optional<filtering::LeavingRecord>& leaving) {
    if (mark.records.source != &records) {
        return {};
    }
    if (records.ViewVersion() == mark.viewVersion) {
        return {.change = TitleLinesChange::None};
    }
    const filtering::RecordChange change = filtering::TellChange(records, mark.records, leaving);
    const int count = records.RecordCount();
    // A view of every record is the register order whatever filter let them all through, so
    // refilters between do not matter ("Neu" refilters with the empty filter). Line i then
    // shows the record at index n - 1 - i.
    const bool everyRecordBefore = static_cast<std::size_t>(mark.lines) == mark.records.records;
    if (everyRecordBefore && static_cast<std::size_t>(count) == records.AllRecords().size()) {
        const auto lineOfLeaving = [&] { return mark.lines - 1 - static_cast<int>(leaving->index); };
        switch (change) {
            case filtering::RecordChange::None:
                return {.change = TitleLinesChange::None};
            case filtering::RecordChange::Stored:
                return {.change = TitleLinesChange::AddedOnTop};
            case filtering::RecordChange::TakenOut:
                return {.change = TitleLinesChange::TakenOut, .line = lineOfLeaving()};
            case filtering::RecordChange::TakenOutAndStored:
                return {.change = TitleLinesChange::MovedToTop, .line = lineOfLeaving()};
            default:
                return {};
        }
    }
    // Otherwise only without a refilter: storing a new record moves the view's version once.
    if (records.ViewVersion() != mark.viewVersion + 1 || change != filtering::RecordChange::Stored) {
        return {};
    }
    if (count == mark.lines) {
        return {.change = TitleLinesChange::None};  // the filter in force kept the new record out of view
    }
    if (count == mark.lines + 1 && records.RecordAt(count) == &records.AllRecords().back()) {
        return {.change = TitleLinesChange::AddedOnTop};
    }
    return {};
}

int SelectedTitleLine(const reg::Register& records) {
    const int count = records.RecordCount();
    const int position = records.RecNo();
    return count != 0 && position >= 1 && position <= count ? count - position : -1;
}

}  // namespace app
