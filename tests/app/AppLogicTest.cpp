/*
 * Exercises the application logic that works on a register or on plain values, with scripted
 * dialogs in place of real ones. The register tests share a fixture of six records, and a title
 * list read in one go is compared with a plain walk over the positions. A table of changes marks
 * the lines, alters the register, asks what changed and replays the answer on the old lines, which
 * must then equal a fresh read. The remaining tests cover the shown record, memo line breaks, the
 * position after a deletion, the file dialog's memory and the pending record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/FileDialog.h"
#include "app/MemoText.h"
#include "app/PendingRecord.h"
#include "app/RecordPositions.h"
#include "app/ShownRecord.h"
#include "app/TitleList.h"
#include "filtering/FilterTexts.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

reg::Record Titled(std::int32_t id, std::string title, std::string keywords) {
    reg::Record record;
    record.ID = id;
    record.Titel = std::move(title);
    record.Stichworte = std::move(keywords);
    return record;
}

// Opens a register with the IDs 1 to 6 in position order. "Bau" is on records 1, 3 and 5, "Fest"
// on 2 and 6, "Geld" on 4, so a filter for "Bau" leaves three records and one for "Fest" two.
// Expected counts and lines further down rest on this layout and shift if it changes.
class RegisterReadingTest : public testing::Test {
protected:
    RegisterReadingTest() {
        reg::RegisterImage image;
        const char* keywords[] = {"Bau", "Fest", "Bau", "Geld", "Bau", "Fest"};
        for (int i = 1; i <= 6; ++i) {
            image.records.push_back(Titled(i, "T" + std::to_string(i), keywords[i - 1]));
        }
        image.records[3].Titel.reset();  // a record without a title keeps its line
        // One past the highest ID given out above.
        image.autoIncValue = 7;
        cds1.Open(std::move(image));
    }

    // FillTitleList's walk, step by step by position.
    app::TitleList Walk() {
        app::TitleList list;
        const int p0 = cds1.RecNo();
        const int n = cds1.RecordCount();
        for (int k = n; k >= 1; --k) {
            cds1.SetRecNo(k);
            list.titles.push_back(cds1.FieldValues("Titel"));
            list.ids.push_back(cds1.CurrentRecord()->ID);
        }
        cds1.SetRecNo(p0);
        // With no record in the view, or a noted position beyond its end, the selected line keeps
        // the default of a fresh list.
        if (p0 <= cds1.RecordCount() && cds1.RecordCount() != 0) {
            list.selectedLine = cds1.RecordCount() - cds1.RecNo();
        }
        return list;
    }

    // Must stay declared before the register, which takes it at construction: members are built in
    // the order of declaration and destroyed in reverse.
    platform::LocaleServices locale{"de_DE"};
    reg::Register cds1{locale};
};

// Tries each position of both views, six unfiltered and three filtered.
TEST_F(RegisterReadingTest, TitleListReadsWhatTheWalkByPositionReadsAndLeavesThePosition) {
    for (const bool filtered : {false, true}) {
        cds1.SetFilter(filtering::KeywordFilter("Bau"));
        cds1.SetFiltered(filtered);
        for (int p = 1; p <= cds1.RecordCount(); ++p) {
            SCOPED_TRACE(testing::Message() << (filtered ? "filtered" : "unfiltered") << " at " << p);
            cds1.SetRecNo(p);
            const app::TitleList read = app::ReadTitleList(cds1);
            // Compared before Walk is called, since Walk moves the position itself and puts back
            // only what it finds at its start.
            EXPECT_EQ(cds1.RecNo(), p);
            EXPECT_EQ(read, Walk());
        }
    }
}

// Enough lines to be read on several cores: each core's lines land in their own place, titles
// long and short, missing or empty, in the view's order.
TEST_F(RegisterReadingTest, TitleListOfALargeRegisterReadsWhatTheWalkReads) {
    reg::RegisterImage image;
    for (int i = 1; i <= 70000; ++i) {
        // Title lengths run from 0 to 40 characters, so record 41 has an empty title, while record
        // 97 loses its title altogether below. Every third record is "Bau", which leaves 46667 of
        // the 70000 in the filter for "Fest".
        image.records.push_back(Titled(i,
                                       std::string(static_cast<std::size_t>(i % 41), static_cast<char>('a' + i % 26)),
                                       i % 3 == 0 ? "Bau" : "Fest"));
        if (i % 97 == 0) {
            image.records.back().Titel.reset();
        }
    }
    image.autoIncValue = 70001;
    cds1.Open(std::move(image));
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "unfiltered");
        cds1.SetFilter(filtering::KeywordFilter("Fest"));
        cds1.SetFiltered(filtered);
        cds1.SetRecNo(cds1.RecordCount() / 3);
        EXPECT_EQ(app::ReadTitleList(cds1), Walk());
    }
}

// No record carries this keyword, so the view is empty and the result must equal a list that was
// never filled.
TEST_F(RegisterReadingTest, TitleListOfAnEmptyViewHasNoLineSelected) {
    cds1.SetFilter(filtering::KeywordFilter("nirgends"));
    cds1.SetFiltered(true);
    EXPECT_EQ(app::ReadTitleList(cds1), app::TitleList{});
}

TEST_F(RegisterReadingTest, TitleListLinesAreTheTitlesNewestFirstWithAnEmptyLineForNoTitle) {
    cds1.SetRecNo(2);
    const app::TitleList read = app::ReadTitleList(cds1);
    const std::vector<std::string_view> expected = {"T6", "T5", "", "T3", "T2", "T1"};
    ASSERT_EQ(read.titles.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(read.titles[i], expected[i]) << "line " << i;
    }
    EXPECT_EQ(read.selectedLine, 4);
}

// The same list object is filled three times with ever fewer lines, 6, then 2, then none, so lines
// left over from an earlier read would show up as a difference.
TEST_F(RegisterReadingTest, TitleListReadAgainIntoTheSameListHoldsOnlyTheNewLines) {
    app::TitleList list;
    cds1.SetRecNo(6);
    app::ReadTitleList(cds1, list);
    ASSERT_EQ(list.titles.size(), 6);
    cds1.SetFilter(filtering::KeywordFilter("Fest"));
    cds1.SetFiltered(true);
    cds1.SetRecNo(1);
    app::ReadTitleList(cds1, list);
    EXPECT_EQ(list, Walk());
    EXPECT_EQ(list.titles.size(), 2);
    // Filtering is still switched on here, so replacing the filter text is enough to empty the
    // view.
    cds1.SetFilter(filtering::KeywordFilter("nirgends"));
    app::ReadTitleList(cds1, list);
    EXPECT_EQ(list, app::TitleList{});
}

// What a refill of the title list may keep: after each change, the lines read before with the
// change applied as TellTitleLinesChange says must be the lines read afresh.
using Note = std::optional<filtering::LeavingRecord>;
// One change made between marking the lines and asking what became of them, with the answer
// expected. The name also becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct TitleLinesChangeRow {
    const char* name;
    bool filtered;  // by the keyword "Bau"
    // Notes the record it takes out just before, as the commands do.
    std::function<void(reg::Register&, Note&)> change;
    app::TitleLinesChange expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes, so it must stay in the namespace of the row type.
void PrintTo(const TitleLinesChangeRow& row, std::ostream* os) {
    *os << row.name;
}

// The record is pending from Append until Post stores it. Once stored it is last by position and
// therefore the top line, if the filter lets it through.
void Add(reg::Register& cds1, const std::string& keywords) {
    cds1.Append();
    cds1.SetFieldValues("Titel", "Neu");
    cds1.SetFieldValues("Stichworte", keywords);
    cds1.Post();
}

// The note has to be taken while the record still stands at its old position: posting an edit
// moves the record to the end, after which its former line could no longer be read off.
void EditAt(reg::Register& cds1, int position, Note& note) {
    cds1.SetRecNo(position);
    note = filtering::NoteLeavingRecord(cds1);
    cds1.Edit();
    cds1.SetFieldValues("Titel", "Anders");
    cds1.Post();
}

// Here too the note comes first, as the record is gone after Delete.
void DeleteAt(reg::Register& cds1, int position, Note& note) {
    cds1.SetRecNo(position);
    note = filtering::NoteLeavingRecord(cds1);
    cds1.Delete();
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one the register fixture already has.
class TitleLinesChangeTest : public RegisterReadingTest, public testing::WithParamInterface<TitleLinesChangeRow> {};

TEST_P(TitleLinesChangeTest, KeepsOnlyLinesThatAFreshReadShows) {
    // The filter text is set for unfiltered rows as well, so that a row can narrow the view merely
    // by switching filtering on.
    cds1.SetFilter(filtering::KeywordFilter("Bau"));
    cds1.SetFiltered(GetParam().filtered);
    // The lines and the mark must be taken from the same state, before the change, because the
    // answer is later applied to exactly these lines.
    const app::TitleList before = app::ReadTitleList(cds1);
    const app::TitleLinesMark mark = app::MarkTitleLines(cds1);
    Note note;
    GetParam().change(cds1, note);
    const app::TitleLinesStep step = app::TellTitleLinesChange(cds1, mark, note);
    EXPECT_EQ(step.change, GetParam().expected);
    // Unknown promises nothing about the old lines, so there is nothing to replay.
    if (step.change == app::TitleLinesChange::Unknown) {
        return;
    }
    // Working copies, on which the reported change is carried out by hand.
    std::vector<std::string> titles;
    std::vector<std::int32_t> ids;
    for (std::size_t line = 0; line < before.titles.size(); ++line) {
        titles.emplace_back(before.titles[line]);
        ids.push_back(before.ids[line]);
    }
    if (step.change == app::TitleLinesChange::TakenOut || step.change == app::TitleLinesChange::MovedToTop) {
        // Fatal checks, since erasing outside the vectors would be undefined.
        ASSERT_GE(step.line, 0);
        ASSERT_LT(static_cast<std::size_t>(step.line), titles.size());
        titles.erase(titles.begin() + step.line);
        ids.erase(ids.begin() + step.line);
    }
    if (step.change == app::TitleLinesChange::AddedOnTop || step.change == app::TitleLinesChange::MovedToTop) {
        // The highest position in the view is the top line, so the new line is taken from there.
        const reg::Record* added = cds1.RecordAt(cds1.RecordCount());
        titles.emplace(titles.begin(), app::TitleLineOf(added));
        ids.insert(ids.begin(), added->ID);
    }
    const app::TitleList after = app::ReadTitleList(cds1);
    // Fatal on a difference, because the loop below indexes both lists with one counter.
    ASSERT_EQ(titles.size(), after.titles.size());
    for (std::size_t line = 0; line < titles.size(); ++line) {
        EXPECT_EQ(titles[line], after.titles[line]) << "line " << line;
    }
    EXPECT_EQ(ids, after.ids);
}

const TitleLinesChangeRow kTitleLinesChanges[] = {
    {"Nothing", false, [](reg::Register&, Note&) {}, app::TitleLinesChange::None},
    {"AnotherPosition", true, [](reg::Register& r, Note&) { r.SetRecNo(2); }, app::TitleLinesChange::None},
    {"NewRecord", false, [](reg::Register& r, Note&) { Add(r, "Fest"); }, app::TitleLinesChange::AddedOnTop},
    {"NewRecordInTheFilter", true, [](reg::Register& r, Note&) { Add(r, "Bau"); }, app::TitleLinesChange::AddedOnTop},
    {"NewRecordOutsideTheFilter", true, [](reg::Register& r, Note&) { Add(r, "Fest"); }, app::TitleLinesChange::None},
    {"NewRecordAfterTheFilterWasDropped", true,
     [](reg::Register& r, Note&) {
         // Dropping the filter also brings back the three records it had hidden, so the old lines
         // plus one on top would not be the new list.
         r.SetFiltered(false);
         Add(r, "Bau");
     },
     app::TitleLinesChange::Unknown},
    {"NewRecordAfterAFilterLettingAllThrough", false,
     [](reg::Register& r, Note&) {
         // Filtering is switched on between mark and addition, yet AddedOnTop is expected: the
         // switch alone must not turn the answer into Unknown as long as the view keeps its
         // records.
         r.SetFilter("");
         r.SetFiltered(true);
         Add(r, "Fest");
     },
     app::TitleLinesChange::AddedOnTop},
    {"FilterLettingAllThrough", false,
     [](reg::Register& r, Note&) {
         r.SetFilter("");
         r.SetFiltered(true);
     },
     app::TitleLinesChange::None},
    {"FilterSwitchedOn", false, [](reg::Register& r, Note&) { r.SetFiltered(true); }, app::TitleLinesChange::Unknown},
    {"TwoNewRecords", false,
     [](reg::Register& r, Note&) {
         // The answer can describe one added line, not two.
         Add(r, "Bau");
         Add(r, "Bau");
     },
     app::TitleLinesChange::Unknown},
    {"PendingRecordDropped", false,
     [](reg::Register& r, Note&) {
         // The record begun by Append is dropped before it was ever stored, so no line comes or
         // goes.
         r.Append();
         r.Delete();
     },
     app::TitleLinesChange::None},
    {"EditOfTheLastRecord", false, [](reg::Register& r, Note& note) { EditAt(r, 6, note); },
     app::TitleLinesChange::MovedToTop},
    {"EditInTheMiddle", false, [](reg::Register& r, Note& note) { EditAt(r, 2, note); },
     app::TitleLinesChange::MovedToTop},
    {"EditOfTheFirstRecord", false, [](reg::Register& r, Note& note) { EditAt(r, 1, note); },
     app::TitleLinesChange::MovedToTop},
    {"EditInTheFilter", true, [](reg::Register& r, Note& note) { EditAt(r, 2, note); }, app::TitleLinesChange::Unknown},
    {"EditWithoutANote", false,
     [](reg::Register& r, Note&) {
         // The note goes into a local and the row's own stays empty, so nothing tells which line
         // the edited record has left.
         Note ignored;
         EditAt(r, 2, ignored);
     },
     app::TitleLinesChange::Unknown},
    {"DeletionInTheMiddle", false, [](reg::Register& r, Note& note) { DeleteAt(r, 3, note); },
     app::TitleLinesChange::TakenOut},
    {"DeletionOfTheLastRecord", false, [](reg::Register& r, Note& note) { DeleteAt(r, 6, note); },
     app::TitleLinesChange::TakenOut},
    {"DeletionInTheFilter", true, [](reg::Register& r, Note& note) { DeleteAt(r, 1, note); },
     app::TitleLinesChange::Unknown},
    {"DeletionThenANewRecord", false,
     [](reg::Register& r, Note& note) {
         // The count is back at six, just as after an edit, and a note is there too. The answer
         // must still not be MovedToTop or None.
         DeleteAt(r, 3, note);
         Add(r, "Bau");
     },
     app::TitleLinesChange::Unknown},
    {"FilterSwitched", true, [](reg::Register& r, Note&) { r.SetFiltered(false); }, app::TitleLinesChange::Unknown},
    {"AnotherRegisterOpened", false,
     [](reg::Register& r, Note&) {
         // None of the marked lines belongs to the register now open.
         reg::RegisterImage image;
         image.records.push_back(Titled(1, "A", ""));
         r.Open(std::move(image));
     },
     app::TitleLinesChange::Unknown},
};

INSTANTIATE_TEST_SUITE_P(TitleLines, TitleLinesChangeTest, testing::ValuesIn(kTitleLinesChanges),
                         [](const testing::TestParamInfo<TitleLinesChangeRow>& info) { return info.param.name; });

TEST_F(RegisterReadingTest, PendingRecordEnablesEveryMoveAndShowsMinusOne) {
    // The pending record has no position, hence "-1", and is not counted, hence "6" and not "7".
    // It can be deleted and left in either direction.
    cds1.Append();
    const app::ShownRecord shown = app::ReadShownRecord(cds1);
    EXPECT_EQ(shown.recNo, "-1");
    EXPECT_EQ(shown.recordCount, "6");
    EXPECT_TRUE(shown.titel.empty());
    EXPECT_TRUE(shown.deleteEnabled && shown.nextLastEnabled && shown.priorFirstEnabled);
}

TEST_F(RegisterReadingTest, StoredRecordIsLastInViewUnlessTheFilterTookItOut) {
    cds1.SetFilter(filtering::KeywordFilter("Bau"));
    cds1.SetFiltered(true);
    // Posting puts the record at the end even though the title is written back unchanged, so it is
    // found at the last position afterwards.
    cds1.SetRecNo(1);
    cds1.Edit();
    cds1.SetFieldValues("Titel", "T1");
    cds1.Post();
    cds1.SetRecNo(cds1.RecordCount());
    EXPECT_TRUE(app::StoredRecordIsLastInView(cds1));

    // This time the edit takes away the keyword "Bau". The stored record drops out of the view,
    // and the last position belongs to a different record.
    cds1.SetRecNo(1);
    cds1.Edit();
    cds1.SetFieldValues("Stichworte", "Schule");
    cds1.Post();
    cds1.SetRecNo(cds1.RecordCount());
    EXPECT_FALSE(app::StoredRecordIsLastInView(cds1));
}

struct MemoRow {
    const char* name;
    std::string stored;
    std::string memo;
};

void PrintTo(const MemoRow& row, std::ostream* os) {
    *os << row.name;
}

class MemoTextTest : public testing::TestWithParam<MemoRow> {};

// Each row is checked in both directions, so a row fits only if its text survives the round trip.
// A carriage return without a line feed is kept as it is both ways.
TEST_P(MemoTextTest, StoredCrLfIsOneMemoLineBreakAndBack) {
    EXPECT_EQ(app::MemoFromStored(GetParam().stored), GetParam().memo);
    EXPECT_EQ(app::StoredFromMemo(GetParam().memo), GetParam().stored);
}

const MemoRow kMemos[] = {
    {"SingleLine", "abc", "abc"},
    {"TwoLines", "a\r\nb", "a\nb"},
    {"EmptyLineBetween", "a\r\n\r\nb", "a\n\nb"},
    {"TrailingLineBreak", "a\r\n", "a\n"},
    {"LoneCarriageReturnStays", "a\rb", "a\rb"},
};

INSTANTIATE_TEST_SUITE_P(MemoText, MemoTextTest, testing::ValuesIn(kMemos),
                         [](const testing::TestParamInfo<MemoRow>& info) { return std::string(info.param.name); });

struct DeleteRow {
    const char* name;
    int p0, n, position;
};

void PrintTo(const DeleteRow& row, std::ostream* os) {
    *os << row.name;
}

class PositionAfterDeleteTest : public testing::TestWithParam<DeleteRow> {};

// The rows agree with taking the smaller of the two arguments: 3 and 4 give 3, 5 and 4 give 4, 1
// and 0 give 0, and -1 with 3 stays -1.
TEST_P(PositionAfterDeleteTest, FollowsTheRule) {
    EXPECT_EQ(app::PositionAfterDelete(GetParam().p0, GetParam().n), GetParam().position);
}

const DeleteRow kDeletes[] = {
    {"MiddleKeepsItsNumber", 3, 4, 3},
    {"LastGoesToTheNewLast", 5, 4, 4},
    {"OnlyRecordLeavesTheEmptyView", 1, 0, 0},
    {"PendingRecordAsksForMinusOne", -1, 3, -1},
};

INSTANTIATE_TEST_SUITE_P(RecordPositions, PositionAfterDeleteTest, testing::ValuesIn(kDeletes),
                         [](const testing::TestParamInfo<DeleteRow>& info) { return std::string(info.param.name); });

TEST(FileDialogTest, OpensInTheFolderOfTheFileChosenLastAndShowsItsName) {
    testing_support::ScriptedDialogs dialogs;
    app::FileDialog dialog(platform::FileDialogKind::Save, "XML|*.xml", ".xml", false);
    dialog.SetInitialFolder("/home/nutzer");

    // The helper supplies the expected dialog, and only folder and file name are set per call. The
    // name is expected with its full path, not as the bare file name.
    auto first = testing_support::SaveDialogXml();
    first.initialFolder = "/home/nutzer";
    first.fileName = "";
    auto second = testing_support::SaveDialogXml();
    second.initialFolder = "/daten/ablage";
    second.fileName = "/daten/ablage/verzeichnis.xml";
    // One entry for each Execute below, in that order. The second and third are the same because
    // the cancelled call between them must change nothing.
    dialogs.Expect(first, "/daten/ablage/verzeichnis.xml").Expect(second, std::nullopt).Expect(second, std::nullopt);

    EXPECT_EQ(dialog.Execute(dialogs), "/daten/ablage/verzeichnis.xml");
    EXPECT_EQ(dialog.Execute(dialogs), std::nullopt);
    EXPECT_EQ(dialog.Execute(dialogs), std::nullopt) << "a cancel keeps folder and name";
}

TEST(FileDialogTest, StartsBesideAnotherFileUntilAFileIsChosenInIt) {
    testing_support::ScriptedDialogs dialogs;
    app::FileDialog dialog(platform::FileDialogKind::Save, "HTML|*.htm", ".htm", true);
    dialog.SetInitialFolder("/home/nutzer/Dokumente");
    const auto in = [](const char* folder, const char* name) {
        auto expected = testing_support::SaveDialogHtml();
        expected.initialFolder = folder;
        expected.fileName = name;
        return expected;
    };

    dialog.StartBeside("");
    dialogs.Expect(in("/home/nutzer/Dokumente", ""), std::nullopt);
    dialog.Execute(dialogs);

    // The folder of the given file replaces the initial one, but its name is not proposed. The
    // file then chosen in /srv/www sets both folder and name for later calls.
    dialog.StartBeside("/daten/verein/liste.xml");
    dialogs.Expect(in("/daten/verein", ""), "/srv/www/beschluesse.htm");
    dialog.Execute(dialogs);

    // The same file again: the folder chosen last stays.
    dialog.StartBeside("/daten/verein/liste.xml");
    dialogs.Expect(in("/srv/www", "/srv/www/beschluesse.htm"), std::nullopt);
    dialog.Execute(dialogs);

    // A different file moves the start folder again, while the name proposed is still that of the
    // file chosen last. Folder and name can thus point to different places.
    dialog.StartBeside("/daten/chor/liste.xml");
    dialogs.Expect(in("/daten/chor", "/srv/www/beschluesse.htm"), std::nullopt);
    dialog.Execute(dialogs);
    dialogs.VerifyAllUsed();
}

class KeepingPendingRecordTest : public RegisterReadingTest {};

TEST_F(KeepingPendingRecordTest, PendingRecordIsBegunAgainAfterTheStepAndAfterItsFailure) {
    cds1.Append();
    // The step moves to a stored record, and the register must be inserting again once it is done.
    app::KeepingPendingRecord(cds1, [&] { cds1.SetRecNo(1); });
    EXPECT_EQ(cds1.State(), reg::RegisterState::Inserting);

    // The exception has to reach the caller, and the pending record has to be begun again before
    // it does.
    EXPECT_THROW(app::KeepingPendingRecord(cds1,
                                           [&] {
                                               cds1.SetRecNo(1);
                                               throw std::runtime_error("kaputt");
                                           }),
                 std::runtime_error);
    EXPECT_EQ(cds1.State(), reg::RegisterState::Inserting);
    // Still six: neither the step nor its failure has stored the pending record.
    EXPECT_EQ(cds1.RecordCount(), 6);
}

// The counterpart: a register that was browsing stays so, and the position set by the step is
// kept.
TEST_F(KeepingPendingRecordTest, WithoutAPendingRecordNoneIsBegun) {
    app::KeepingPendingRecord(cds1, [&] { cds1.SetRecNo(2); });
    EXPECT_EQ(cds1.State(), reg::RegisterState::Browsing);
    EXPECT_EQ(cds1.RecNo(), 2);
}

}  // namespace
