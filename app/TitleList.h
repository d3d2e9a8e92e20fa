#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "app/TextLines.h"
#include "filtering/RecordChange.h"
#include "register/Register.h"

namespace app {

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

// Reads the stored records in view by position, so the register stays as it is. The commands
// refresh the list only after leaving an open edit, so that the lines are what a walk by RecNo
// through the records would read.
TitleList ReadTitleList(const reg::Register& records);
// The same into `list`, whose earlier lines are replaced.
void ReadTitleList(const reg::Register& records, TitleList& list);
// Only the line that ReadTitleList would select, for lines that are still those of the view.
int SelectedTitleLine(const reg::Register& records);
// The title a line shows for a record: empty for none or no title. Inline: the read calls it
// for every line.
inline std::string_view TitleLineOf(const reg::Record* record) {
    return record != nullptr && record->Titel ? std::string_view(*record->Titel) : std::string_view();
}

// What the register was when the title list's lines were last made equal to its view.
struct TitleLinesMark {
    filtering::RegisterMark records;
    std::uint64_t viewVersion = 0;
    int lines = 0;
};
TitleLinesMark MarkTitleLines(const reg::Register& records);

enum class TitleLinesChange {
    None,        // the lines are still those of the view
    AddedOnTop,  // one record was stored at the end of the view; its line goes on top
    TakenOut,    // the record of one line was deleted; the line goes
    MovedToTop,  // the record of one line was stored anew; the line goes and its new one on top
    Unknown,     // the lines must be read anew
};
struct TitleLinesStep {
    TitleLinesChange change = TitleLinesChange::Unknown;
    int line = -1;  // the line that goes
};
// How the view changed since `mark`, as far as the lines are concerned. `leaving` is the note
// of the record that the change took out, made just before it.
TitleLinesStep TellTitleLinesChange(const reg::Register& records, const TitleLinesMark& mark,
                                    const std::optional<filtering::LeavingRecord>& leaving = std::nullopt);

}  // namespace app
