/*
 * Checks how a register of records behaves through its public calls: moving, appending, editing,
 * deleting, filtering, and loading and saving files. The tests build on one fixture that holds a
 * locale, an open register and a scratch folder, and further fixtures add a starting state such as
 * a filter text or a failed load. Two views are compared throughout: AllRecords, the stored
 * records in register order, and the positions 1..RecordCount, which the filter narrows. Writes go
 * into an open edit or pending record and reach the stored records when Post, or an operation that
 * leaves the edit, stores them. Tables of cases run the same steps over several operations,
 * positions or texts.
 */
#include "register/Register.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/LocaleServices.h"
#include "register/Record.h"
#include "register/RegisterError.h"
#include "tests/register/RecordBuilder.h"

namespace {

using reg::Field;
using reg::Record;
using reg::RegisterState;
using regtest::Rec;

// Runs the operation and returns the message of a RegisterError, so that a test can compare the
// exact text. An exception of another type is not caught here and fails the test.
template <typename Operation>
std::string ErrorOf(Operation&& operation) {
    try {
        operation();
    } catch (const reg::RegisterError& error) {
        return error.what();
    }
    // No exception arrived. Tests that only need some error compare against this marker with
    // EXPECT_NE.
    return "<no error>";
}

std::vector<std::string> TitlesOf(const std::vector<Record>& records) {
    std::vector<std::string> titles;
    for (const Record& record : records) {
        titles.push_back(record.Titel.value_or("<none>"));
    }
    return titles;
}

// gtest builds a new fixture for each test, so no records, filter or position carry over from one
// test to the next.
class RegisterTest : public testing::Test {
protected:
    // The folder exists only if the test called FilePath. Removing a path that does not exist is
    // no error for remove_all, so tests without files need no special case.
    void TearDown() override { std::filesystem::remove_all(FFolder); }

    // Records with IDs 1..n and the counter at n + 1.
    void OpenTitles(const std::vector<std::string>& titles) {
        reg::RegisterImage image;
        for (const std::string& title : titles) {
            // The counter serves as the next ID and is raised as it is used. Three titles give the
            // IDs 1, 2 and 3 and leave the counter at 4.
            image.records.push_back(Rec(image.autoIncValue++).Titel(title));
        }
        cds1.Open(image);
    }

    // The view as the title list walks it: by position, each title as text.
    std::vector<std::string> ViewTitles() {
        std::vector<std::string> titles;
        // Walking the view moves the current record, so the start is kept and restored. In an
        // empty view it is 0, which SetRecNo ignores. SetRecNo also leaves an open edit, so call
        // this only while browsing; otherwise a written edit would be stored on the way.
        const int start = cds1.RecNo();
        for (int position = 1; position <= cds1.RecordCount(); ++position) {
            cds1.SetRecNo(position);
            titles.push_back(cds1.FieldValues("Titel"));
        }
        cds1.SetRecNo(start);
        return titles;
    }

    // Stores a record through the same calls a user of the register makes. Where it lands in the
    // view, and whether it is there at all, depends on the filter in force.
    void StoreNew(const std::string& title) {
        cds1.Append();
        cds1.SetFieldValues("Titel", title);
        cds1.Post();
    }

    // Creates the scratch folder on demand but not the file, so a path from here can also stand
    // for a file that does not exist.
    std::string FilePath(const std::string& name) {
        std::filesystem::create_directories(FFolder);
        return (FFolder / name).string();
    }

    // Declared before the register, which is constructed with it. Members are built in this order
    // and destroyed in reverse, so the locale outlives the register.
    platform::LocaleServices locale{"de_DE"};
    reg::Register cds1{locale};

private:
    static std::filesystem::path ScratchFolder() {
        // gtest sets the current test before it constructs the fixture, so this is not null even
        // though it runs from a member initialiser.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests are named "Test/Row"
        // The process ID keeps test processes that run at the same time out of each other's
        // folder, and the test name separates the tests within one process.
        return std::filesystem::temp_directory_path() / ("kolvaro-register-" + std::to_string(getpid()) + "-" + name);
    }

    // Computed once per fixture, so FilePath and TearDown work on the same folder.
    std::filesystem::path FFolder = ScratchFolder();
};

// --- states, position and count ---

TEST_F(RegisterTest, EmptyRegisterAtStartIgnoresMovesAndReadsEmptyTexts) {
    // Nothing was opened or loaded, yet a new register is browsing rather than closed. The moves
    // are therefore ignored here, while after a failed load the same calls raise an error.
    cds1.First();
    cds1.Last();
    cds1.Prior();
    cds1.Next();
    cds1.SetRecNo(0);
    EXPECT_EQ(cds1.RecordCount(), 0);
    EXPECT_EQ(cds1.RecNo(), 0);
    EXPECT_EQ(cds1.State(), RegisterState::Browsing);
    for (Field field : reg::kAllFields) {
        EXPECT_EQ(cds1.FieldValues(reg::FieldName(field)), "") << reg::FieldName(field);
        EXPECT_EQ(cds1.Text(field), "");
    }
    EXPECT_EQ(cds1.CurrentRecord(), nullptr);
}

// A pending record has no position, so RecNo gives -1 and the count stays at 4. First drops it
// because nothing was written to it; a written one would be stored.
TEST_F(RegisterTest, AppendBeginsUncountedPendingRecordThatFirstDiscards) {
    OpenTitles({"A", "B", "C", "D"});
    cds1.Append();
    EXPECT_EQ(cds1.RecordCount(), 4);
    EXPECT_EQ(cds1.RecNo(), -1);
    EXPECT_EQ(cds1.State(), RegisterState::Inserting);
    for (Field field : reg::kAllFields) {
        EXPECT_EQ(cds1.Text(field), "") << reg::FieldName(field);
    }
    cds1.First();
    EXPECT_EQ(cds1.RecordCount(), 4);
    EXPECT_EQ(cds1.RecNo(), 1);
    EXPECT_EQ(cds1.State(), RegisterState::Browsing);
}

// With no record to edit, Edit acts like Append. The IDs come from the counter: 1 for the first
// stored record, 2 for the second, which leaves 3 as the next.
TEST_F(RegisterTest, EditOnEmptyRegisterBeginsNewRecordAndCounterGivesIds) {
    cds1.Edit();
    EXPECT_EQ(cds1.State(), RegisterState::Inserting);
    cds1.SetFieldValues("Titel", "Erster");
    cds1.Post();
    ASSERT_EQ(cds1.RecordCount(), 1);
    EXPECT_EQ(cds1.FieldValues("ID"), "1");
    StoreNew("Zweiter");
    EXPECT_EQ(cds1.FieldValues("ID"), "2");
    EXPECT_EQ(cds1.AutoIncValue(), 3);
}

// Edit must not count as leaving the pending record. If it did, the first Edit would drop the
// unwritten record and open B, and RecNo would be 2 instead of -1.
TEST_F(RegisterTest, EditWhilePendingKeepsWritingIntoPendingRecord) {
    OpenTitles({"A", "B"});
    cds1.Append();
    cds1.Edit();
    EXPECT_EQ(cds1.RecNo(), -1);
    cds1.SetFieldValues("Titel", "Neu");
    cds1.Edit();
    cds1.SetFieldValues("Speziell", "Bau");
    cds1.Post();
    EXPECT_EQ(TitlesOf(cds1.AllRecords()), (std::vector<std::string>{"A", "B", "Neu"}));
    EXPECT_EQ(cds1.FieldValues("Speziell"), "Bau");
    EXPECT_EQ(cds1.FieldValues("ID"), "3");
}

// Field reads show the open edit while AllRecords still shows the stored record. Anything that
// lists the stored records therefore sees "B" until the edit is stored.
TEST_F(RegisterTest, OpenEditShowsWrittenValuesButStoresNothingBeforePost) {
    OpenTitles({"A", "B", "C"});
    cds1.SetRecNo(2);
    cds1.Edit();
    EXPECT_EQ(cds1.RecNo(), 2);
    EXPECT_EQ(cds1.RecordCount(), 3);
    cds1.SetFieldValues("Titel", "B2");
    EXPECT_EQ(cds1.FieldValues("Titel"), "B2");
    EXPECT_EQ(TitlesOf(cds1.AllRecords()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(RegisterTest, PriorAtFirstAndNextAtLastKeepPosition) {
    OpenTitles({"A", "B", "C"});
    cds1.Prior();
    EXPECT_EQ(cds1.RecNo(), 1);
    cds1.Next();
    cds1.Next();
    EXPECT_EQ(cds1.FieldValues("Titel"), "C");
    cds1.Next();
    EXPECT_EQ(cds1.RecNo(), 3);
    cds1.Prior();
    EXPECT_EQ(cds1.FieldValues("Titel"), "B");
    cds1.Last();
    EXPECT_EQ(cds1.RecNo(), 3);
}

// Positions outside 1..count are ignored: the current record stays and nothing is reported.
class OutOfRangeRecNoTest : public RegisterTest, public testing::WithParamInterface<int> {};

// The move to 3 first makes the check meaningful: an ignored position must leave C current, not
// reset to the first record or clamp to the nearest end.
TEST_P(OutOfRangeRecNoTest, LeavesCurrentRecord) {
    OpenTitles({"A", "B", "C", "D", "E"});
    cds1.SetRecNo(3);
    cds1.SetRecNo(GetParam());
    EXPECT_EQ(cds1.RecNo(), 3);
    EXPECT_EQ(cds1.FieldValues("Titel"), "C");
    EXPECT_EQ(cds1.RecordCount(), 5);
}

// With five records, 0 and 6 lie directly outside the range, -1 is also the value RecNo gives for
// a pending record, and the two extremes would expose arithmetic that overflows before the range
// check.
INSTANTIATE_TEST_SUITE_P(Positions, OutOfRangeRecNoTest, testing::Values(0, -1, 6, INT_MIN, INT_MAX),
                         [](const testing::TestParamInfo<int>& info) {
                             // gtest allows only letters, digits and underscores in a test name,
                             // so -1 cannot be printed as it is. A value added to the list needs
                             // its own case here, or it would share the name "IntMax" and gtest
                             // rejects duplicates.
                             switch (info.param) {
                                 case 0:
                                     return std::string("Zero");
                                 case -1:
                                     return std::string("MinusOne");
                                 case 6:
                                     return std::string("OnePastCount");
                                 case INT_MIN:
                                     return std::string("IntMin");
                                 default:
                                     return std::string("IntMax");
                             }
                         });

// -1 is what RecNo reports here, but it is no position to move to. The call still leaves the
// pending record, which is dropped as unwritten, and the move itself is ignored, so the current
// record is C at 3.
TEST_F(RegisterTest, RecNoMinusOneWhilePendingDropsItAndKeepsLastRecordCurrent) {
    OpenTitles({"A", "B", "C"});
    cds1.Append();
    cds1.SetRecNo(-1);
    EXPECT_EQ(cds1.State(), RegisterState::Browsing);
    EXPECT_EQ(cds1.RecordCount(), 3);
    EXPECT_EQ(cds1.RecNo(), 3);
}

// --- writing fields ---

struct FieldWriteCase {
    // Becomes the end of the test name, so it may hold only letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    const char* field;
    std::string text;
    std::string stored;  // what the field reads afterwards
};

// gtest finds this overload through the namespace of the type, so it has to stay beside the
// struct. Failures then show the row's name instead of the bytes of the object.
void PrintTo(const FieldWriteCase& row, std::ostream* os) {
    *os << row.name;
}

class FieldWriteTest : public RegisterTest, public testing::WithParamInterface<FieldWriteCase> {};

// The value is read back after Post, from the stored record that has become current, not from the
// open edit.
TEST_P(FieldWriteTest, StoresConvertedText) {
    cds1.Append();
    cds1.SetFieldValues(GetParam().field, GetParam().text);
    cds1.Post();
    EXPECT_EQ(cds1.FieldValues(GetParam().field), GetParam().stored);
}

std::string Repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Widths count characters, not bytes. 49 letters and "€uro" are 53 characters and are cut after
// the euro sign, which makes 50 characters but 52 bytes in UTF-8. The 24 pieces of "abc, " are 120
// characters; the first 99 are 19 whole pieces (95) and "abc,". Beschreibung has no such limit and
// keeps its line breaks.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldWriteTest,
    testing::Values(
        FieldWriteCase{"TitelCutTo50Characters", "Titel", Repeat("0123456789", 6), Repeat("0123456789", 5)},
        FieldWriteCase{"SpeziellCutTo50Characters", "Speziell", Repeat("x", 51), Repeat("x", 50)},
        FieldWriteCase{"StichworteCutTo99Characters", "Stichworte", Repeat("abc, ", 24),
                       Repeat("abc, ", 24).substr(0, 99)},
        FieldWriteCase{"UmlautsCountAsOneCharacter", "Titel", Repeat("ä", 60), Repeat("ä", 50)},
        FieldWriteCase{"CutNeverSplitsACharacter", "Titel", Repeat("a", 49) + "€uro", Repeat("a", 49) + "€"},
        FieldWriteCase{"TextOfExactWidthKeptWhole", "Stichworte", Repeat("k", 99), Repeat("k", 99)},
        FieldWriteCase{"DescriptionOfSeveralLinesKeptWhole", "Beschreibung",
                       "Zeile 1\r\nZeile 2\r\n" + Repeat("z", 500), "Zeile 1\r\nZeile 2\r\n" + Repeat("z", 500)},
        FieldWriteCase{"DateReadsBackInShortDateFormat", "Datum", "1.2.2005", "01.02.2005"},
        FieldWriteCase{"DateDropsTimeOfDay", "Datum", "24.12.2004 18:30", "24.12.2004"}),
    [](const testing::TestParamInfo<FieldWriteCase>& info) { return std::string(info.param.name); });

// Looks at the optional values of the record itself, because FieldValues reads as empty text in
// both cases and could not tell them apart.
TEST_F(RegisterTest, EmptyTextIsAValueNotAMissingOne) {
    cds1.Append();
    cds1.SetFieldValues("Speziell", "");
    cds1.Post();
    ASSERT_NE(cds1.CurrentRecord(), nullptr);
    EXPECT_EQ(cds1.CurrentRecord()->Speziell, std::optional<std::string>(""));
    EXPECT_EQ(cds1.CurrentRecord()->Titel, std::nullopt);
}

// The first text of the pair names the test and the second is the date text to be refused.
class InvalidDateTest : public RegisterTest, public testing::WithParamInterface<std::pair<const char*, const char*>> {};

// A valid date is written first, so that a refused write can be seen to keep it rather than clear
// the field. The edit stays open and the user can try again.
TEST_P(InvalidDateTest, IsRefusedAndRecordStaysOpenUnchanged) {
    OpenTitles({"A"});
    cds1.Edit();
    cds1.SetFieldValues("Datum", "24.12.2004");
    EXPECT_EQ(ErrorOf([&] { cds1.SetFieldValues("Datum", GetParam().second); }), "Invalid value for field 'Datum'");
    EXPECT_EQ(cds1.State(), RegisterState::Editing);
    EXPECT_EQ(cds1.FieldValues("Datum"), "24.12.2004");
}

// Empty text is refused here although text fields take it as a value. "31.02.2005" has the right
// form but names no day of the calendar, so checking the form alone would not be enough.
INSTANTIATE_TEST_SUITE_P(Texts, InvalidDateTest,
                         testing::Values(std::pair{"Letters", "abc"}, std::pair{"EmptyText", ""},
                                         std::pair{"Blanks", "   "}, std::pair{"ImpossibleDay", "31.02.2005"}),
                         [](const auto& info) { return std::string(info.param.first); });

// While browsing, a write is refused for the state even though the field is valid. Once an edit is
// open the field decides: ID cannot be written, and names must match exactly, so "titel" is not
// found even for reading.
TEST_F(RegisterTest, WritesOutsideAnEditAndToIdOrUnknownFieldsAreRefused) {
    OpenTitles({"A"});
    EXPECT_EQ(ErrorOf([&] { cds1.SetFieldValues("Titel", "x"); }), "cds1: Dataset not in edit or insert mode");
    cds1.Edit();
    EXPECT_EQ(ErrorOf([&] { cds1.SetFieldValues("ID", "7"); }), "Field 'ID' cannot be modified");
    EXPECT_EQ(ErrorOf([&] { cds1.SetFieldValues("Titl", "x"); }), "cds1: Field 'Titl' not found");
    EXPECT_EQ(ErrorOf([&] { cds1.FieldValues("titel"); }), "cds1: Field 'titel' not found");
    cds1.Post();
    EXPECT_EQ(cds1.FieldValues("ID"), "1");
}

// The name given at construction is the prefix of the messages. The second register is open but
// empty, so Delete reports an empty dataset and not a closed one.
TEST_F(RegisterTest, ErrorsCarryTheRegistersName) {
    reg::Register other(locale, "cds2");
    EXPECT_EQ(ErrorOf([&] { other.Delete(); }), "cds2: Cannot perform this operation on an empty dataset");
}

// --- register order and leaving an open edit ---

TEST_F(RegisterTest, PostMovesRecordToEndEvenWhenUnchanged) {
    // The order goes from A, B, C to B, C, A, because writing the text a field already holds still
    // counts as a write. The record keeps its ID 1 and the counter stays at 4, since only new
    // records take an ID.
    OpenTitles({"A", "B", "C"});
    cds1.SetRecNo(1);
    cds1.Edit();
    cds1.SetFieldValues("Titel", "A");
    cds1.Post();
    EXPECT_EQ(ViewTitles(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(cds1.RecNo(), 3);
    EXPECT_EQ(cds1.FieldValues("ID"), "1");
    EXPECT_EQ(cds1.AutoIncValue(), 4);
}

// Without an open edit there is nothing to store, so the current record must not move to the end
// as it does after a real edit.
TEST_F(RegisterTest, PostWhileBrowsingDoesNothing) {
    OpenTitles({"A", "B"});
    cds1.Post();
    EXPECT_EQ(TitlesOf(cds1.AllRecords()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(cds1.RecNo(), 1);
}

// One way of leaving an open edit. The file path is passed to each row but used only by the one
// that saves, and stateAfter differs only for Append, which opens a new pending record straight
// away.
struct LeaveCase {
    const char* name;
    std::function<void(reg::Register&, const std::string& file)> leave;
    RegisterState stateAfter = RegisterState::Browsing;
};

// Every operation that leaves an open edit: written → stored at the end, else dropped.
void PrintTo(const LeaveCase& row, std::ostream* os) {
    *os << row.name;
}

class LeaveEditTest : public RegisterTest, public testing::WithParamInterface<LeaveCase> {
protected:
    // The current record is A, the first of three. No filter text is set, so the view holds all
    // three although filtering is on.
    void SetUp() override {
        OpenTitles({"A", "B", "C"});
        cds1.SetFiltered(true);  // so that setting the filter text leaves the edit too
    }
    void Leave() { GetParam().leave(cds1, FilePath("leave.xml")); }
};

// The edited record moves from the front to the end, giving B, C, A2. In the Append row the edit
// is stored before the new pending record begins, and that one does not show in AllRecords.
TEST_P(LeaveEditTest, StoresWrittenEdit) {
    cds1.Edit();
    cds1.SetFieldValues("Titel", "A2");
    Leave();
    EXPECT_EQ(cds1.State(), GetParam().stateAfter);
    EXPECT_EQ(TitlesOf(cds1.AllRecords()), (std::vector<std::string>{"B", "C", "A2"}));
}

// The unchanged order is the proof here: had the edit been stored, A would stand at the end.
TEST_P(LeaveEditTest, DropsUnwrittenEdit) {
    cds1.Edit();
    Leave();
    EXPECT_EQ(cds1.State(), GetParam().stateAfter);
    EXPECT_EQ(TitlesOf(cds1.AllRecords()), (std::vector<std::string>{"A", "B", "C"}));
}

// The counter must still be 4, so a discarded record uses up no ID. In the Append row one
// unwritten pending record simply replaces the other.
TEST_P(LeaveEditTest, DiscardsUnwrittenPendingRecord) {
    cds1.Append();
    Leave();
    EXPECT_EQ(cds1.State(), GetParam().stateAfter);
    EXPECT_EQ(cds1.AllRecords().size(), 3u);
    EXPECT_EQ(cds1.AutoIncValue(), 4);
}

// The IDs 1 to 3 are taken, so the stored record gets 4, the counter's value when the test began.
TEST_P(LeaveEditTest, StoresWrittenPendingRecordWithNextId) {
    cds1.Append();
    cds1.SetFieldValues("Titel", "D");
    Leave();
    ASSERT_EQ(cds1.AllRecords().size(), 4u);
    EXPECT_EQ(cds1.AllRecords().back().ID, 4);
    EXPECT_EQ(cds1.AllRecords().back().Titel, "D");
}

// Prior is run on the first record and SetFiltered(true) with filtering already on. Neither has
// anything to change, yet both must still leave the edit.
INSTANTIATE_TEST_SUITE_P(
    Operations, LeaveEditTest,
    testing::Values(
        LeaveCase{"First", [](reg::Register& r, const std::string&) { r.First(); }},
        LeaveCase{"Last", [](reg::Register& r, const std::string&) { r.Last(); }},
        LeaveCase{"Prior", [](reg::Register& r, const std::string&) { r.Prior(); }},
        LeaveCase{"Next", [](reg::Register& r, const std::string&) { r.Next(); }},
        LeaveCase{"SetRecNo", [](reg::Register& r, const std::string&) { r.SetRecNo(2); }},
        LeaveCase{"Append", [](reg::Register& r, const std::string&) { r.Append(); }, RegisterState::Inserting},
        LeaveCase{"SetFilterWhileFiltered", [](reg::Register& r, const std::string&) { r.SetFilter(""); }},
        LeaveCase{"SetFilteredUnchanged", [](reg::Register& r, const std::string&) { r.SetFiltered(true); }},
        LeaveCase{"SetFilteredOff", [](reg::Register& r, const std::string&) { r.SetFiltered(false); }},
        LeaveCase{"SaveToFile", [](reg::Register& r, const std::string& file) { r.SaveToFile(file); }}),
    [](const testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// --- delete ---

struct DeleteCase {
    const char* name;
    // The position to delete among A to E. The two fields after it describe the record that must
    // be current afterwards.
    int position;
    int expectedRecNo;
    std::string expectedTitle;
};

void PrintTo(const DeleteCase& row, std::ostream* os) {
    *os << row.name;
}

class DeleteTest : public RegisterTest, public testing::WithParamInterface<DeleteCase> {};

// Deleting position 3 moves D from 4 to 3, so the number stays and the record changes. Deleting
// position 5 leaves nothing to follow, so the number drops to 4, again D.
TEST_P(DeleteTest, NeighbourBecomesCurrent) {
    OpenTitles({"A", "B", "C", "D", "E"});
    cds1.SetRecNo(GetParam().position);
    cds1.Delete();
    EXPECT_EQ(cds1.RecordCount(), 4);
    EXPECT_EQ(cds1.RecNo(), GetParam().expectedRecNo);
    EXPECT_EQ(cds1.FieldValues("Titel"), GetParam().expectedTitle);
}

INSTANTIATE_TEST_SUITE_P(Positions, DeleteTest,
                         testing::Values(DeleteCase{"FirstRecordFollowerTakesItsPlace", 1, 1, "B"},
                                         DeleteCase{"MiddleRecordFollowerTakesItsPlace", 3, 3, "D"},
                                         DeleteCase{"LastRecordNewLastBecomesCurrent", 5, 4, "D"}),
                         [](const testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// An open register without records refuses with the message for an empty dataset; the one for a
// closed dataset is kept for a failed load.
TEST_F(RegisterTest, DeletingOnlyRecordLeavesEmptyViewAndThenRefuses) {
    OpenTitles({"A"});
    cds1.Delete();
    EXPECT_EQ(cds1.RecordCount(), 0);
    EXPECT_EQ(cds1.RecNo(), 0);
    EXPECT_EQ(ErrorOf([&] { cds1.Delete(); }), "cds1: Cannot perform this operation on an empty dataset");
}

// Delete applies to the pending record and not to B, the last stored one. It also differs from the
// operations that leave an edit, which would store the written record.
TEST_F(RegisterTest, DeleteOfPendingRecordRemovesNothing) {
    OpenTitles({"A", "B"});
    cds1.Append();
    cds1.Delete();
    EXPECT_EQ(cds1.RecordCount(), 2);
    EXPECT_EQ(cds1.State(), RegisterState::Browsing);
    EXPECT_EQ(cds1.AutoIncValue(), 3);
    cds1.Append();
    cds1.SetFieldValues("Titel", "written");
    cds1.Delete();  // written or not, a pending record is only dropped
    EXPECT_EQ(TitlesOf(cds1.AllRecords()), (std::vector<std::string>{"A", "B"}));
}

// Delete must not store the open edit first, or the written values would move to the end as a
// stored record. It removes B itself, and C takes over position 2.
TEST_F(RegisterTest, DeleteDuringEditRemovesRecordAndLosesWrittenValues) {
    OpenTitles({"A", "B", "C"});
    cds1.SetRecNo(2);
    cds1.Edit();
    cds1.SetFieldValues("Titel", "B2");
    cds1.Delete();
    EXPECT_EQ(TitlesOf(cds1.AllRecords()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(cds1.FieldValues("Titel"), "C");
}

// The view is x1, x2, x3, so position 2 means x2, although the second record of the register is
// y1. A position has to be translated through the view before anything is removed from the
// register.
TEST_F(RegisterTest, DeleteInFilteredViewCountsWithinView) {
    OpenTitles({"x1", "y1", "x2", "y2", "x3"});
    cds1.SetFilter("Titel = 'x*'");
    cds1.SetFiltered(true);
    cds1.SetRecNo(2);
    cds1.Delete();
    EXPECT_EQ(ViewTitles(), (std::vector<std::string>{"x1", "x3"}));
    EXPECT_EQ(cds1.FieldValues("Titel"), "x3");
    EXPECT_EQ(TitlesOf(cds1.AllRecords()), (std::vector<std::string>{"x1", "y1", "y2", "x3"}));
}

// --- filter and view ---

class FilteredRegisterTest : public RegisterTest {
protected:
    // The filter text is set while filtering is off, so each test starts with all five records
    // visible and chooses when to switch the filter on.
    void SetUp() override {
        OpenTitles({"Bau 1", "Haushalt", "Bau 2", "Schule", "Feier"});
        cds1.SetFilter("Titel = 'bau*'");
    }
};

TEST_F(FilteredRegisterTest, ViewHoldsPassingRecordsAndSwitchingOffShowsAllFromFirst) {
    cds1.SetFiltered(true);
    EXPECT_EQ(cds1.RecordCount(), 2);
    EXPECT_EQ(ViewTitles(), (std::vector<std::string>{"Bau 1", "Bau 2"}));
    cds1.Last();
    cds1.SetFiltered(false);
    EXPECT_EQ(cds1.RecordCount(), 5);
    EXPECT_EQ(cds1.RecNo(), 1);
    cds1.SetRecNo(4);
    // Filtering is already off, yet the call still goes back to the first record.
    cds1.SetFiltered(false);
    EXPECT_EQ(cds1.RecNo(), 1);
}

TEST_F(FilteredRegisterTest, FilterTextSetWhileOffChangesNothing) {
    cds1.SetRecNo(4);
    cds1.SetFilter("Titel = 'Schule'");
    EXPECT_EQ(cds1.Filter(), "Titel = 'Schule'");
    EXPECT_EQ(cds1.RecordCount(), 5);
    EXPECT_EQ(cds1.RecNo(), 4);
}

// Feier is the only title without a "u", so four of five pass. The old position 2 is not carried
// over to the new view, and with an empty text every record passes while filtering stays on.
TEST_F(FilteredRegisterTest, FilterTextSetWhileOnAppliesAtOnceFromFirst) {
    cds1.SetFiltered(true);
    cds1.Last();
    cds1.SetFilter("Titel like '%u%'");
    EXPECT_EQ(ViewTitles(), (std::vector<std::string>{"Bau 1", "Haushalt", "Bau 2", "Schule"}));
    EXPECT_EQ(cds1.RecNo(), 1);
    cds1.SetFilter("");
    EXPECT_EQ(cds1.RecordCount(), 5);
}

// Post moves the record to the end and tests it again. The register is then Haushalt, Bau 2,
// Schule, Feier, Abriss, and the view shrinks to Bau 2.
TEST_F(FilteredRegisterTest, PostedRecordIsEvaluatedAgainWithItsNewTexts) {
    cds1.SetFiltered(true);
    cds1.SetRecNo(1);
    cds1.Edit();
    cds1.SetFieldValues("Titel", "Abriss");
    cds1.Post();
    EXPECT_EQ(ViewTitles(), (std::vector<std::string>{"Bau 2"}));
    EXPECT_EQ(cds1.RecNo(), 1);  // the record that took its place

    // With the filter off, positions count through the whole register, so 3 is Schule. Renamed and
    // stored it goes to the end, behind Bau 2, and joins the view when the filter is switched on
    // again.
    cds1.SetFiltered(false);
    cds1.SetRecNo(3);  // "Schule"
    cds1.Edit();
    cds1.SetFieldValues("Titel", "Bauhof");
    cds1.Post();
    cds1.SetFiltered(true);
    EXPECT_EQ(ViewTitles(), (std::vector<std::string>{"Bau 2", "Bauhof"}));
}

TEST_F(FilteredRegisterTest, StoredRecordThatPassesIsLastInViewAndOneThatFailsLeavesIt) {
    cds1.SetFiltered(true);
    StoreNew("Baustelle");
    EXPECT_EQ(cds1.RecNo(), 3);
    EXPECT_EQ(cds1.FieldValues("Titel"), "Baustelle");
    // The record is stored at the end of the register but fails the filter, so it cannot become
    // current. The last record of the view, Baustelle at 3, is current instead.
    StoreNew("Garten");
    EXPECT_EQ(cds1.RecordCount(), 3);
    EXPECT_EQ(cds1.RecNo(), 3);
    EXPECT_EQ(cds1.AllRecords().back().Titel, "Garten");
}

// While filtering is on, a new text must be readable before anything is replaced. The quote left
// open raises an error, and the old text, view and position all stay.
TEST_F(FilteredRegisterTest, FilterThatCannotBeReadLeavesEverythingAsItWas) {
    cds1.SetFiltered(true);
    cds1.SetRecNo(2);
    EXPECT_NE(ErrorOf([&] { cds1.SetFilter("Titel = 'offen"); }), "<no error>");
    EXPECT_EQ(cds1.Filter(), "Titel = 'bau*'");
    EXPECT_EQ(cds1.RecNo(), 2);
    EXPECT_EQ(cds1.RecordCount(), 2);

    cds1.SetFiltered(false);
    cds1.SetFilter("Titel == 'x'");  // only kept while filtering is off
    // The unreadable text was accepted while filtering was off and is reported only now. Switching
    // on then fails as a whole: filtering stays off and all records remain visible.
    EXPECT_NE(ErrorOf([&] { cds1.SetFiltered(true); }), "<no error>");
    EXPECT_FALSE(cds1.Filtered());
    EXPECT_EQ(cds1.RecordCount(), 5);
}

TEST_F(FilteredRegisterTest, NewFilterOnAnotherFieldSeesThatFieldsTexts) {
    // The first filter folds only titles; the next ones must not read stale or missing folds.
    cds1.SetFiltered(true);
    cds1.SetFiltered(false);
    // Position 4 is Schule. Storing it moves it behind Feier to the end, which is why it comes
    // last in the combined filter below. Its new keyword was written after the first view was
    // built and matches regardless of case.
    cds1.SetRecNo(4);
    cds1.Edit();
    cds1.SetFieldValues("Stichworte", "Neubau");
    cds1.Post();
    cds1.SetFiltered(true);
    cds1.SetFilter("Stichworte like '%BAU%'");
    EXPECT_EQ(ViewTitles(), (std::vector<std::string>{"Schule"}));
    cds1.SetFilter("Titel like '%BAU%' or Stichworte like '%BAU%'");
    EXPECT_EQ(ViewTitles(), (std::vector<std::string>{"Bau 1", "Bau 2", "Schule"}));
}

// The register still holds five records, but what counts is the view. With no current record in
// it, Edit begins a new one, as it does on an empty register.
TEST_F(FilteredRegisterTest, EditOnEmptyViewBeginsNewRecord) {
    cds1.SetFilter("Titel = 'nichts'");
    cds1.SetFiltered(true);
    ASSERT_EQ(cds1.RecordCount(), 0);
    cds1.Edit();
    EXPECT_EQ(cds1.State(), RegisterState::Inserting);
    EXPECT_EQ(cds1.RecNo(), -1);
}

// --- closed register after a failed load ---

class ClosedRegisterTest : public RegisterTest {
protected:
    // Two records are open before the load fails, so an empty register afterwards shows that the
    // old contents were given up and not kept.
    void SetUp() override {
        OpenTitles({"A", "B"});
        FMissing = FilePath("fehlt.xml");
        FLoadError = ErrorOf([&] { cds1.LoadFromFile(FMissing); });
    }
    std::string FMissing;
    // Kept from SetUp because ErrorOf consumes the exception; the test for the message compares it
    // later.
    std::string FLoadError;
};

// CurrentRecord and RecordAt answer with null on a closed register, so callers can ask without
// catching an error. RecordCount and RecNo raise one.
TEST_F(ClosedRegisterTest, MissingFileIsReportedAndLeavesRegisterClosedAndEmpty) {
    EXPECT_EQ(FLoadError, "Cannot open file " + FMissing);
    EXPECT_EQ(cds1.State(), RegisterState::Closed);
    EXPECT_FALSE(cds1.Active());
    EXPECT_TRUE(cds1.AllRecords().empty());
    EXPECT_EQ(cds1.CurrentRecord(), nullptr);
    EXPECT_EQ(cds1.RecordAt(1), nullptr);
}

// A write is refused for not being in an edit, the same message as while browsing, and not for the
// closed dataset.
TEST_F(ClosedRegisterTest, FieldReadsGiveEmptyTextAndPostDoesNothing) {
    EXPECT_EQ(cds1.FieldValues("Titel"), "");
    EXPECT_EQ(cds1.AsString(Field::Beschreibung), "");
    cds1.Post();
    EXPECT_EQ(ErrorOf([&] { cds1.SetFieldValues("Titel", "x"); }), "cds1: Dataset not in edit or insert mode");
}

// An open register without records does write a file, a closed one does not. Saving after a failed
// load therefore leaves no empty register file behind.
TEST_F(ClosedRegisterTest, SaveWritesNoFileAndReportsNothing) {
    const std::string file = FilePath("nicht.xml");
    cds1.SaveToFile(file);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A second register writes the file to load, since the one under test is closed and would save
// nothing.
TEST_F(ClosedRegisterTest, FilterSettingsAreKeptAndApplyToNextGoodLoad) {
    reg::Register source(locale);
    source.Open(reg::RegisterImage{{Rec(1).Titel("Bau"), Rec(2).Titel("Feier")}, 3});
    const std::string good = FilePath("gut.xml");
    source.SaveToFile(good);

    cds1.SetFilter("Titel = 'Feier'");
    // Unlike moves and edits, the filter calls raise nothing on a closed register. The settings
    // wait for the next load, which here shows only Feier, at position 1 of the view although it
    // is second in the file.
    cds1.SetFiltered(true);
    EXPECT_EQ(cds1.Filter(), "Titel = 'Feier'");
    EXPECT_TRUE(cds1.Filtered());

    cds1.LoadFromFile(good);
    EXPECT_EQ(cds1.State(), RegisterState::Browsing);
    EXPECT_EQ(cds1.RecordCount(), 1);
    EXPECT_EQ(cds1.RecNo(), 1);
    EXPECT_EQ(cds1.FieldValues("Titel"), "Feier");
    EXPECT_EQ(cds1.AutoIncValue(), 3);
}

TEST_F(ClosedRegisterTest, FileThatIsNoRegisterFileAlsoLeavesItClosed) {
    const std::string file = FilePath("kaputt.xml");
    {
        reg::Register source(locale);
        source.SaveToFile(file);
    }
    // Cutting the file in half leaves its beginning intact but the document unfinished, so the
    // load fails while reading and not on opening the file.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    reg::Register other(locale);
    EXPECT_NE(ErrorOf([&] { other.LoadFromFile(file); }), "<no error>");
    EXPECT_EQ(other.State(), RegisterState::Closed);
}

struct ClosedOperation {
    const char* name;
    std::function<void(reg::Register&)> run;
};

void PrintTo(const ClosedOperation& row, std::ostream* os) {
    *os << row.name;
}

// Inherits the failed load from ClosedRegisterTest, so each operation meets a register that is
// already closed.
class ClosedRegisterRefusalTest : public ClosedRegisterTest, public testing::WithParamInterface<ClosedOperation> {};

TEST_P(ClosedRegisterRefusalTest, ReportsClosedDataset) {
    EXPECT_EQ(ErrorOf([&] { GetParam().run(cds1); }), "cds1: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(cds1.State(), RegisterState::Closed);
}

// These operations need an open dataset, the two plain queries RecordCount and RecNo included.
// Field reads, Post, saving and the filter calls are left out because they raise no such error, as
// the tests above show.
INSTANTIATE_TEST_SUITE_P(Operations, ClosedRegisterRefusalTest,
                         testing::Values(ClosedOperation{"RecordCount", [](reg::Register& r) { r.RecordCount(); }},
                                         ClosedOperation{"RecNo", [](reg::Register& r) { r.RecNo(); }},
                                         ClosedOperation{"SetRecNo", [](reg::Register& r) { r.SetRecNo(1); }},
                                         ClosedOperation{"First", [](reg::Register& r) { r.First(); }},
                                         ClosedOperation{"Last", [](reg::Register& r) { r.Last(); }},
                                         ClosedOperation{"Prior", [](reg::Register& r) { r.Prior(); }},
                                         ClosedOperation{"Next", [](reg::Register& r) { r.Next(); }},
                                         ClosedOperation{"Append", [](reg::Register& r) { r.Append(); }},
                                         ClosedOperation{"Edit", [](reg::Register& r) { r.Edit(); }},
                                         ClosedOperation{"Delete", [](reg::Register& r) { r.Delete(); }}),
                         [](const testing::TestParamInfo<ClosedOperation>& info) {
                             return std::string(info.param.name);
                         });

// --- file ---

TEST_F(RegisterTest, SaveAndLoadGiveBackRecordsIdsOrderAndCounter) {
    // The IDs 3, 1, 7 are out of order and the counter 9 is more than the highest ID plus one, so
    // a load that sorted the records or worked the counter out again would fail. The texts hold
    // XML markup, quotes, umlauts, a tab and CR LF, which have to survive the file, and one record
    // has an empty Speziell where another has none.
    const reg::RegisterImage image{{Rec(3)
                                        .Speziell("Vorstand")
                                        .Datum(2004, 12, 24)
                                        .Titel("Übergabe \"Schlüssel\" <&>")
                                        .Stichworte("Ärger, Öl")
                                        .Beschreibung("Zeile 1\r\nZeile 2\tTab 'Zitat'"),
                                    Rec(1).Speziell("").Titel("Ohne Datum"), Rec(7)},
                                   9};
    cds1.Open(image);
    cds1.SetFilter("Titel = 'Ohne*'");
    cds1.SetFiltered(true);  // records filtered out of the view are saved all the same
    cds1.Append();           // a pending record with nothing written is not saved
    const std::string file = FilePath("register.xml");
    cds1.SaveToFile(file);
    EXPECT_EQ(cds1.State(), RegisterState::Browsing);
    EXPECT_EQ(cds1.RecordCount(), 1);

    // The second register has no filter of its own, so its view starts with the first record of
    // the file, ID 3, and not with the one that was visible when saving.
    reg::Register loaded(locale);
    loaded.LoadFromFile(file);
    EXPECT_EQ(loaded.AllRecords(), image.records);
    EXPECT_EQ(loaded.AutoIncValue(), 9);
    EXPECT_EQ(loaded.RecNo(), 1);
    EXPECT_EQ(loaded.FieldValues("ID"), "3");
}

TEST_F(RegisterTest, SaveToFolderThatDoesNotExistFailsAndKeepsRegister) {
    OpenTitles({"A", "B"});
    cds1.SetRecNo(2);
    // FilePath creates the scratch folder but not "fehlt" inside it, so the file has no folder to
    // go into. A failed save must leave the register open, with its records and position as they
    // were.
    const std::string file = FilePath("fehlt") + "/register.xml";
    EXPECT_EQ(ErrorOf([&] { cds1.SaveToFile(file); }), "Cannot create file " + file);
    EXPECT_EQ(cds1.State(), RegisterState::Browsing);
    EXPECT_EQ(cds1.RecNo(), 2);
    EXPECT_EQ(cds1.AllRecords().size(), 2u);
}

}  // namespace
