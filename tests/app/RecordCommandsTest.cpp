/*
 * Drives the main window's record commands through its own buttons, boxes and title list, and
 * compares what the window shows with the register behind it. Positions count from 1 in stored
 * order, while the title list counts from 0 with the newest record on top, so position p of n
 * stands on line n - p. Tests that set the position directly call ShowRecord and FillTitleList
 * afterwards to bring the window in line. An answer to a dialog has to be registered before the
 * click that opens it. Storing a changed record moves it to the end of the register, which is why
 * many checks look at the last one.
 */
#include <QSignalSpy>

#include "tests/app/MainWindowFixture.h"

namespace app_tests {
namespace {

using testing_support::Confirmation;
using testing_support::ErrorBox;
using testing_support::PlainMessage;
using Answer = platform::MessageAnswer;

// The values are date, category, title, keywords and description, in that order. The keyword
// "Geld" occurs in the first and the last record only, so a filter on it gives a view of two whose
// positions differ from the stored ones. The delete table further down copies this vector during
// initialisation and so must stay below it.
const std::vector<Rec> kFive = {
    {"01.01.2004", "Finanzen", "Haushalt", "Geld, Plan", "Der Haushalt"},
    {"02.01.2004", "", "Feier", "Fest", ""},
    {"03.01.2004", "Bau", "Bühne", "Bau, Bühne", "Neue Bühne"},
    {"04.01.2004", "", "Helfer", "Ordner", ""},
    {"05.01.2004", "Finanzen", "Preise", "Geld", ""},
};

// --- what ShowRecord and FillTitleList show ---

struct DisplayRow {
    const char* name;
    int count;
    int position;  // 0: stays as loaded; -1: "Neu" pressed
    // Position and count as the window shows them, such as "3/5".
    const char* counters;
    bool deleteOn, nextLastOn, priorFirstOn;
    // Counted from 0 at the top; -1 means that no line is selected.
    int selectedLine;
};

void PrintTo(const DisplayRow& row, std::ostream* os) {
    *os << row.name;
}

// WithParamInterface adds the parameter to a fixture that is already a test class; TestWithParam
// would bring in a second testing::Test base.
class DisplayTest : public MainWindowTest, public testing::WithParamInterface<DisplayRow> {};

// Loading makes the last record current, so a row with position 0 checks the window just as
// loading leaves it.
TEST_P(DisplayTest, CountersButtonsAndSelectedLineFollowPositionAndCount) {
    const DisplayRow& row = GetParam();
    LoadTitles(row.count);
    if (row.position == -1) {
        Click("btnNew");
    } else if (row.position > 0) {
        cds1.SetRecNo(row.position);
        form.ShowRecord();
        form.FillTitleList();
    }
    EXPECT_EQ(Counters(), QString::fromLatin1(row.counters));
    EXPECT_EQ(Button("btnDelete")->isEnabled(), row.deleteOn);
    EXPECT_EQ(Button("btnNext")->isEnabled(), row.nextLastOn);
    EXPECT_EQ(Button("btnLast")->isEnabled(), row.nextLastOn);
    EXPECT_EQ(Button("btnPrior")->isEnabled(), row.priorFirstOn);
    EXPECT_EQ(Button("btnFirst")->isEnabled(), row.priorFirstOn);
    // "Neu" and "Übernehmen" stay available in every row, even with no record at all.
    EXPECT_TRUE(Button("btnNew")->isEnabled());
    EXPECT_TRUE(Button("btnUebernehmen")->isEnabled());
    EXPECT_EQ(TitleLines().size(), row.count);
    EXPECT_EQ(SelectedTitleLine(), row.selectedLine);
}

const DisplayRow kDisplay[] = {
    {"EmptyView", 0, 0, "0/0", false, false, false, -1},
    {"OnlyRecord", 1, 1, "1/1", true, false, false, 0},
    {"FirstOfFive", 5, 1, "1/5", true, true, false, 4},
    {"MiddleOfFive", 5, 3, "3/5", true, true, true, 2},
    {"LastOfFive", 5, 5, "5/5", true, false, true, 0},
    // The -1 of a pending record is neither 1 nor n, so every move is offered.
    {"PendingRecordInFour", 4, -1, "-1/4", true, true, true, 0},
    {"PendingRecordInEmptyRegister", 0, -1, "-1/0", false, false, false, -1},
};

INSTANTIATE_TEST_SUITE_P(RecordDisplay, DisplayTest, testing::ValuesIn(kDisplay),
                         [](const testing::TestParamInfo<DisplayRow>& info) { return std::string(info.param.name); });

using RecordDisplayTest = MainWindowTest;

// The stored "\r\n" must give two text blocks; a third would mean that each of its characters had
// counted as a break.
TEST_F(RecordDisplayTest, ShowsFieldsWithTheDateInShortFormAndCrLfAsOneLineBreak) {
    Load({{"01.02.2005", "Bau", "Bühne", "Bau, Bühne", "a\r\nb"}});
    EXPECT_EQ(Shown("ebxDatum"), QStringLiteral("01.02.2005"));
    EXPECT_EQ(Shown("ebxSpeziell"), QStringLiteral("Bau"));
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("Bühne"));
    EXPECT_EQ(Shown("ebxStichworte"), QStringLiteral("Bau, Bühne"));
    EXPECT_EQ(Memo()->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(Memo()->document()->blockCount(), 2);
}

TEST_F(RecordDisplayTest, RecordWithoutTitleKeepsItsLineSoLinesBelowMapToTheirPositions) {
    Load({{"", "", "Erster", "", ""}, {"", "", "", "", ""}, {"", "", "Dritter", "", ""}});
    EXPECT_EQ(TitleLines(), (QStringList{QStringLiteral("Dritter"), QString(), QStringLiteral("Erster")}));
    ClickTitleLine(2);
    EXPECT_EQ(cds1.RecNo(), 1);
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("Erster"));
}

TEST_F(RecordDisplayTest, HundredThousandTitlesFillTheListNewestFirst) {
    LoadTitles(100000);
    const QAbstractItemModel* model = TitleView()->model();
    ASSERT_EQ(model->rowCount(), 100000);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("T100000"));
    EXPECT_EQ(model->index(99999, 0).data().toString(), QStringLiteral("T1"));
    EXPECT_EQ(SelectedTitleLine(), 0);
    Click("btnFirst");
    EXPECT_EQ(SelectedTitleLine(), 99999);
    EXPECT_EQ(cds1.RecNo(), 1);
}

// --- navigation ---

struct NavigationRow {
    const char* name;
    const char* button;
    // Called directly when the button is disabled, because a click on a disabled button does not
    // reach the handler.
    void (TformMain::*handler)();
    int from;
    int to;
};

// Names the row in failure messages; without it GoogleTest would dump the struct's bytes, the
// member pointer among them.
void PrintTo(const NavigationRow& row, std::ostream* os) {
    *os << row.name;
}

class NavigationTest : public MainWindowTest, public testing::WithParamInterface<NavigationRow> {};

// Covers each move from the middle and at the end where it can go no further. In all rows the
// record is shown anew, even if the position stays the same.
TEST_P(NavigationTest, MovesThenShowsTheRecordAndSelectsItsLine) {
    const NavigationRow& row = GetParam();
    LoadTitles(5);
    cds1.SetRecNo(row.from);
    form.ShowRecord();
    form.FillTitleList();
    // Text typed but not applied must be replaced by the stored title after the move and must not
    // count as a modification.
    Edit("ebxTitel")->setText(QStringLiteral("getippt"));
    if (Button(row.button)->isEnabled()) {
        Click(row.button);
    } else {
        // At an end the button is disabled; the handler must still leave the position alone.
        (form.*row.handler)();
    }
    EXPECT_EQ(cds1.RecNo(), row.to);
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("T%1").arg(row.to));
    EXPECT_EQ(Counters(), QStringLiteral("%1/5").arg(row.to));
    EXPECT_EQ(SelectedTitleLine(), 5 - row.to);
    EXPECT_EQ(form.Modified(), 0);
}

// The rows at either end expect the position they started from. Their check on the title still
// requires the typed text to be gone.
const NavigationRow kNavigation[] = {
    {"FirstFromMiddle", "btnFirst", &TformMain::btnFirstClick, 3, 1},
    {"PriorFromMiddle", "btnPrior", &TformMain::btnPriorClick, 3, 2},
    {"NextFromMiddle", "btnNext", &TformMain::btnNextClick, 3, 4},
    {"LastFromMiddle", "btnLast", &TformMain::btnLastClick, 3, 5},
    {"FirstAtFirstStaysAndRefreshes", "btnFirst", &TformMain::btnFirstClick, 1, 1},
    {"PriorAtFirstStays", "btnPrior", &TformMain::btnPriorClick, 1, 1},
    {"NextAtLastStays", "btnNext", &TformMain::btnNextClick, 5, 5},
    {"LastAtLastStaysAndRefreshes", "btnLast", &TformMain::btnLastClick, 5, 5},
};

INSTANTIATE_TEST_SUITE_P(RecordCommands, NavigationTest, testing::ValuesIn(kNavigation),
                         [](const testing::TestParamInfo<NavigationRow>& info) {
                             return std::string(info.param.name);
                         });

// --- the title list ---

using TitleListTest = MainWindowTest;

TEST_F(TitleListTest, ClickedLineMakesItsRecordCurrent) {
    LoadTitles(6);
    ClickTitleLine(5);
    EXPECT_EQ(cds1.RecNo(), 1);
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("T1"));
    EXPECT_EQ(Counters(), QStringLiteral("1/6"));
    EXPECT_EQ(SelectedTitleLine(), 5);
    ClickTitleLine(0);
    EXPECT_EQ(cds1.RecNo(), 6);
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("T6"));
}

TEST_F(TitleListTest, ArrowKeysMoveTheRecordLikeClicks) {
    LoadTitles(6);
    TitleView()->setFocus();
    QTest::keyClick(TitleView(), Qt::Key_Down);
    EXPECT_EQ(cds1.RecNo(), 5);
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("T5"));
    QTest::keyClick(TitleView(), Qt::Key_Down);
    EXPECT_EQ(cds1.RecNo(), 4);
    EXPECT_EQ(SelectedTitleLine(), 2);
    QTest::keyClick(TitleView(), Qt::Key_Up);
    EXPECT_EQ(cds1.RecNo(), 5);
}

TEST_F(TitleListTest, TheSelectedLineIsScrolledIntoView) {
    LoadTitles(1000);
    QListView* view = TitleView();
    // The whole line has to lie within the viewport; one that is cut off at the edge does not
    // count as visible.
    const auto lineIsVisible = [&](int line) {
        return view->viewport()->rect().contains(view->visualRect(view->model()->index(line, 0)));
    };
    EXPECT_TRUE(lineIsVisible(0));
    Click("btnFirst");
    ASSERT_EQ(SelectedTitleLine(), 999);
    EXPECT_TRUE(lineIsVisible(999));
    // Shows that the list really scrolled. If all lines fitted at once, the check before this one
    // would prove nothing.
    EXPECT_FALSE(lineIsVisible(0));
    cds1.SetRecNo(500);
    form.ShowRecord();
    form.FillTitleList();
    ASSERT_EQ(SelectedTitleLine(), 500);
    EXPECT_TRUE(lineIsVisible(500));
}

// The list is filled three times with titles of different length and with characters that take
// several bytes in UTF-8. Each fill must show whole titles, with the empty one still on a line of
// its own.
TEST_F(TitleListTest, RefillReplacesLongerLinesWithoutLeftovers) {
    Load({{"", "", "Überschrift mit Umlauten äöü", "Bau", ""},
          {"", "", "", "Bau", ""},
          {"", "", "Zweite – lang „genug“", "", ""},
          {"", "", "ß", "Bau", ""}});
    EXPECT_EQ(TitleLines(), (QStringList{QStringLiteral("ß"), QStringLiteral("Zweite – lang „genug“"), QString(),
                                         QStringLiteral("Überschrift mit Umlauten äöü")}));
    // Three of the four records have the keyword; the third record has none and drops out.
    Pick("cbxStichwort", QStringLiteral("Bau"));
    EXPECT_EQ(TitleLines(),
              (QStringList{QStringLiteral("ß"), QString(), QStringLiteral("Überschrift mit Umlauten äöü")}));
    Click("btnAlle");
    EXPECT_EQ(TitleLines().size(), 4);
    EXPECT_EQ(TitleLines()[1], QStringLiteral("Zweite – lang „genug“"));
}

TEST_F(TitleListTest, ClickBelowTheLastLineKeepsTheCurrentRecordsLineSelected) {
    LoadTitles(3);
    ClickTitleLine(1);
    ASSERT_EQ(SelectedTitleLine(), 1);
    QListView* view = TitleView();
    const QRect lastLine = view->visualRect(view->model()->index(2, 0));
    const QPoint below(lastLine.center().x(), lastLine.bottom() + 20);
    // Makes sure the point hits no line, or the click would test an ordinary selection.
    ASSERT_FALSE(view->indexAt(below).isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(SelectedTitleLine(), 1);
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("T2"));
    EXPECT_EQ(cds1.RecNo(), 2);
    // A Ctrl click on the selected line would take its highlight away just the same.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualRect(view->model()->index(1, 0)).center());
    EXPECT_EQ(SelectedTitleLine(), 1);
    EXPECT_EQ(cds1.RecNo(), 2);
}

// --- "Neu" ---

using NewTest = MainWindowTest;

// The new record is stored last and therefore appears on the top line, and its values join the
// choice lists.
TEST_F(NewTest, NewThenApplyAddsTheRecordAtTheEndAndLeavesTheCountersAlone) {
    Load(std::vector<Rec>(kFive.begin(), kFive.begin() + 4));
    Click("btnNew");
    EXPECT_EQ(Counters(), QStringLiteral("-1/4"));
    EXPECT_TRUE(Shown("ebxTitel").isEmpty());
    Type("ebxDatum", QStringLiteral("24.12.2004"));
    Type("ebxSpeziell", QStringLiteral("Vorstand"));
    Type("ebxTitel", QStringLiteral("Weihnachten"));
    Type("ebxStichworte", QStringLiteral("Fest, Winter"));
    Click("btnUebernehmen");

    EXPECT_EQ(cds1.RecordCount(), 5);
    EXPECT_EQ(cds1.RecNo(), 5);
    EXPECT_EQ(cds1.CurrentRecord()->Titel, "Weihnachten");
    EXPECT_EQ(TitleLines().front(), QStringLiteral("Weihnachten"));
    EXPECT_EQ(SelectedTitleLine(), 0);
    EXPECT_TRUE(Entries("cbxDatum").contains(QStringLiteral("24.12.2004")));
    EXPECT_TRUE(Entries("cbxSpeziell").contains(QStringLiteral("Vorstand")));
    // Keywords are split at the comma and the blank after it stays, so the entry is " Winter" with
    // a leading blank.
    EXPECT_TRUE(Entries("cbxStichwort").contains(QStringLiteral(" Winter")));
    EXPECT_EQ(form.Modified(), 1);
    // No ShowRecord after "Übernehmen": the counters are still those that "Neu" showed.
    EXPECT_EQ(Counters(), QStringLiteral("-1/4"));
}

// At a million records reading every title again and resetting the list froze the window.
TEST_F(NewTest, NewThenApplyPutsOneLineOnTopInsteadOfRefillingTheList) {
    // The signals of the model tell whether one line was added or the whole list was rebuilt; the
    // titles alone would look the same either way.
    Load(kFive);
    Click("btnLast");
    const QStringList before = TitleLines();
    QAbstractItemModel* model = TitleView()->model();
    // Both spies have to exist before the commands run, as they record only signals sent after
    // they were created.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    Click("btnNew");
    Type("ebxTitel", QStringLiteral("Weihnachten"));
    Click("btnUebernehmen");
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row. Both being 0 means a
    // single line at the top.
    EXPECT_EQ(inserted.front().at(1).toInt(), 0);
    EXPECT_EQ(inserted.front().at(2).toInt(), 0);
    EXPECT_EQ(TitleLines(), QStringList{QStringLiteral("Weihnachten")} + before);
    EXPECT_EQ(SelectedTitleLine(), 0);
    ClickTitleLine(1);
    EXPECT_EQ(Shown("ebxTitel"), before.front());
}

// Storing a record anew and deleting one change only their lines, as a fresh read shows them.
TEST_F(NewTest, ApplyAndDeleteMoveAndTakeOutOneLineInsteadOfRefillingTheList) {
    Load(kFive);
    const QStringList before = TitleLines();
    QAbstractItemModel* model = TitleView()->model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    ClickTitleLine(2);
    Type("ebxTitel", QStringLiteral("Geändert"));
    Click("btnUebernehmen");
    EXPECT_EQ(TitleLines(), (QStringList{QStringLiteral("Geändert"), before[0], before[1], before[3], before[4]}));
    EXPECT_EQ(SelectedTitleLine(), 0);
    ClickTitleLine(3);
    dialogs.Expect(Confirmation("Den Eintrag wirklich löschen?"), Answer::Yes);
    Click("btnDelete");
    EXPECT_EQ(TitleLines(), (QStringList{QStringLiteral("Geändert"), before[0], before[1], before[4]}));
    EXPECT_EQ(SelectedTitleLine(), 2);
    EXPECT_EQ(resets.count(), 0);
    // One removal comes from the moved line, which is taken out and put in again, and one from the
    // deletion.
    EXPECT_EQ(removed.count(), 2);
    ClickTitleLine(2);
    EXPECT_EQ(Shown("ebxTitel"), before[1]);
}

// After "Neu" the counters refer to all five records while the list still shows the two filtered
// lines, so list and view differ until the list is filled again.
TEST_F(NewTest, NewDropsTheFilterButKeepsTheFilteredTitleList) {
    Load(kFive);
    Pick("cbxStichwort", QStringLiteral("Geld"));
    const QStringList filteredLines = TitleLines();
    ASSERT_EQ(filteredLines.size(), 2);
    Click("btnNew");
    EXPECT_FALSE(cds1.Filtered());
    EXPECT_TRUE(cds1.Filter().empty());
    EXPECT_TRUE(Framed("panAlle"));
    EXPECT_FALSE(Framed("panStichwort"));
    EXPECT_EQ(List("cbxStichwort")->currentIndex(), -1);
    EXPECT_EQ(Counters(), QStringLiteral("-1/5"));
    EXPECT_EQ(TitleLines(), filteredLines);
}

TEST_F(NewTest, AfterNewALineOfTheFilteredListShowsTheRecordItNames) {
    Load({{"", "", "Alpha", "Bau", ""},
          {"", "", "Beta", "", ""},
          {"", "", "Gamma", "Bau", ""},
          {"", "", "Delta", "", ""},
          {"", "", "Epsilon", "Bau", ""},
          {"", "", "Zeta", "", ""},
          {"", "", "Eta", "", ""}});
    Pick("cbxStichwort", QStringLiteral("Bau"));
    ASSERT_EQ(TitleLines(), (QStringList{QStringLiteral("Epsilon"), QStringLiteral("Gamma"), QStringLiteral("Alpha")}));
    Click("btnNew");
    ASSERT_EQ(TitleLines().size(), 3) << "Neu keeps the filtered lines";
    ClickTitleLine(2);
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("Alpha"));
    EXPECT_EQ(Counters(), QStringLiteral("1/7"));
    EXPECT_EQ(TitleLines().size(), 7);
    EXPECT_EQ(SelectedTitleLine(), 6);
}

// --- "Übernehmen" ---

using ApplyTest = MainWindowTest;

// The title is checked before anything is written: the stored keywords stay "Geld", the register
// is not left in an editing state, and the typed keywords remain in the box for another try.
TEST_F(ApplyTest, EmptyTitleOnlyShowsTheMessage) {
    Load(kFive);
    Type("ebxTitel", QString());
    Type("ebxStichworte", QStringLiteral("neu"));
    const QStringList lines = TitleLines();
    dialogs.Expect(PlainMessage("Du musst einen Titel eingeben"), Answer::Ok);
    Click("btnUebernehmen");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(cds1.State(), reg::RegisterState::Browsing);
    EXPECT_EQ(cds1.CurrentRecord()->Stichworte, "Geld");
    EXPECT_EQ(Shown("ebxStichworte"), QStringLiteral("neu"));
    EXPECT_EQ(TitleLines(), lines);
    EXPECT_EQ(form.Modified(), 0);
}

// The memo holds a plain line feed between lines and the register "\r\n", so the text is converted
// on the way in and back again on display.
TEST_F(ApplyTest, TwoLinesTypedIntoTheMemoReachTheRegisterWithCrLf) {
    Load(kFive);
    QPlainTextEdit* memo = Memo();
    memo->setFocus();
    memo->selectAll();
    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("b"));
    Click("btnUebernehmen");
    EXPECT_EQ(cds1.AllRecords().back().Beschreibung, "a\r\nb");
    // Leaving the record and coming back fills the memo from the register instead of from what was
    // typed.
    Click("btnFirst");
    Click("btnLast");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));
}

// An empty box means "leave as it is" for date, keywords and description. The category is the
// exception, because being empty is a meaningful value there.
TEST_F(ApplyTest, EmptiedBoxesKeepTheStoredValuesExceptTheCategory) {
    Load(kFive);
    cds1.SetRecNo(1);
    form.ShowRecord();
    Type("ebxDatum", QString());
    Type("ebxSpeziell", QString());
    Type("ebxStichworte", QString());
    Memo()->clear();
    Click("btnUebernehmen");
    // The record was first, but storing it moved it to the end.
    const reg::Record& stored = cds1.AllRecords().back();
    EXPECT_EQ(stored.Titel, "Haushalt");
    EXPECT_EQ(stored.Datum, platform::Date::FromYmd(2004, 1, 1));
    EXPECT_EQ(stored.Stichworte, "Geld, Plan");
    EXPECT_EQ(stored.Beschreibung, "Der Haushalt");
    EXPECT_EQ(cds1.Text(reg::Field::Speziell), "") << "an emptied category makes a general resolution";
    EXPECT_TRUE(Shown("ebxStichworte").isEmpty()) << "the boxes keep what was typed until the next display";
    // The buttons still reflect position 1, so Next is enabled although the record is now the
    // last. The move stays in place and only shows the stored values again.
    Click("btnNext");
    EXPECT_EQ(Shown("ebxStichworte"), QStringLiteral("Geld, Plan"));
    EXPECT_EQ(Shown("ebxDatum"), QStringLiteral("01.01.2004"));
}

// The box keeps "1.2.2005" as typed until the record is shown again; the register already holds 1
// February 2005.
TEST_F(ApplyTest, DateTypedShortIsStoredAndShownInShortFormAfterTheNextDisplay) {
    Load(kFive);
    Type("ebxDatum", QStringLiteral("1.2.2005"));
    Click("btnUebernehmen");
    EXPECT_EQ(cds1.AllRecords().back().Datum, platform::Date::FromYmd(2005, 2, 1));
    EXPECT_EQ(Shown("ebxDatum"), QStringLiteral("1.2.2005"));
    Click("btnFirst");
    Click("btnLast");
    EXPECT_EQ(Shown("ebxDatum"), QStringLiteral("01.02.2005"));
}

TEST_F(ApplyTest, UnreadableDateStopsBeforeAnythingIsWrittenAndASecondTryCarriesOn) {
    Load(kFive);
    const QStringList lines = TitleLines();
    // A blank is not the same as an emptied box: empty keeps the stored date, while a blank is
    // read as a date and fails.
    Type("ebxDatum", QStringLiteral(" "));
    Type("ebxTitel", QStringLiteral("Geändert"));
    // The text ends in an apostrophe, so the error box adds no full stop.
    dialogs.Expect(ErrorBox("Invalid value for field 'Datum'"), Answer::Ok);
    Click("btnUebernehmen");
    dialogs.VerifyAllUsed();
    // The title was changed along with the date, yet the old one is still stored, so no field is
    // written before the date has been read.
    EXPECT_EQ(StoredTitles().back(), "Preise");
    EXPECT_EQ(TitleLines(), lines);
    EXPECT_EQ(form.Modified(), 0);

    // The failed attempt left the typed title in its box, so correcting the date is enough. The
    // count of five shows that the second try changed the same record and added none.
    Type("ebxDatum", QStringLiteral("06.01.2004"));
    Click("btnUebernehmen");
    EXPECT_EQ(StoredTitles().back(), "Geändert");
    EXPECT_EQ(cds1.RecordCount(), 5);
    EXPECT_EQ(form.Modified(), 1);
}

// Nothing is loaded, so there is no current record to change and applying creates one. Its ID is 1
// in an empty register.
TEST_F(ApplyTest, TitleWithoutAnyRecordInViewAddsANewRecord) {
    Type("ebxTitel", QStringLiteral("Erster"));
    Click("btnUebernehmen");
    ASSERT_EQ(cds1.RecordCount(), 1);
    EXPECT_EQ(cds1.AllRecords().front().ID, 1);
    EXPECT_EQ(TitleLines(), QStringList{QStringLiteral("Erster")});
    EXPECT_EQ(form.Modified(), 1);
}

// The view under "Bau" holds A and B, with B current. Giving B another keyword takes it out of the
// view and makes A current, so the boxes must switch to A. If they still showed B, the next apply
// would write B's values into A.
TEST_F(ApplyTest, RecordThatLeavesTheFilterIsNoLongerShownSoTheNextApplyCannotOverwriteAnother) {
    Load({{"", "", "A", "Bau", ""}, {"", "", "B", "Bau", ""}, {"", "", "C", "Schule", ""}});
    Pick("cbxStichwort", QStringLiteral("Bau"));
    ASSERT_EQ(Shown("ebxTitel"), QStringLiteral("B"));
    Type("ebxStichworte", QStringLiteral("Schule"));
    Click("btnUebernehmen");

    // The count is that of the filtered view; all three records are still stored.
    EXPECT_EQ(cds1.RecordCount(), 1);
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("A")) << "the boxes must show the record now current";
    EXPECT_EQ(Shown("ebxStichworte"), QStringLiteral("Bau"));
    EXPECT_EQ(Counters(), QStringLiteral("1/1"));
    EXPECT_EQ(TitleLines(), QStringList{QStringLiteral("A")});

    Click("btnUebernehmen");
    // Each apply moves its record to the end: A, B, C becomes A, C, B and then C, B, A.
    EXPECT_EQ(StoredTitles(), (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(cds1.AllRecords()[1].Stichworte, "Schule");
}

// Refilling the choice list clears its chosen entry, but the filter itself, its frame and the
// filtered titles must stay. The list again offers all five dates, not just the one in view.
TEST_F(ApplyTest, UnderADateFilterTheListsAreRefilledWithoutAChosenEntryAndTheFilterStays) {
    Load(kFive);
    Pick("cbxDatum", QStringLiteral("03.01.2004"));
    const std::string filter = cds1.Filter();
    Type("ebxTitel", QStringLiteral("Große Bühne"));
    Click("btnUebernehmen");
    EXPECT_EQ(List("cbxDatum")->currentIndex(), -1);
    EXPECT_EQ(List("cbxDatum")->count(), 5);
    EXPECT_TRUE(Framed("panDatum"));
    EXPECT_TRUE(cds1.Filtered());
    EXPECT_EQ(cds1.Filter(), filter);
    EXPECT_EQ(TitleLines(), QStringList{QStringLiteral("Große Bühne")});
}

// --- "Löschen" ---

struct DeleteRow {
    const char* name;
    std::vector<Rec> records;
    const char* keyword;  // a keyword filter in force, or nullptr
    // Counted within the filtered view when a keyword is given, not in the whole register.
    int position;
    int countAfter;
    int positionAfter;
    // All titles left in the register in stored order, including those that the filter hides.
    std::vector<std::string> titlesLeft;
};

void PrintTo(const DeleteRow& row, std::ostream* os) {
    *os << row.name;
}

class DeleteTest : public MainWindowTest, public testing::WithParamInterface<DeleteRow> {};

// After a deletion the same position stays current, now held by the next record. If the last one
// was deleted, the position drops to the new last, and to 0 when nothing is left.
TEST_P(DeleteTest, RemovesTheRecordAndShowsTheOneAtThePositionRule) {
    const DeleteRow& row = GetParam();
    Load(row.records);
    if (row.keyword != nullptr) {
        Pick("cbxStichwort", QString::fromUtf8(row.keyword));
    }
    const std::string filter = cds1.Filter();
    cds1.SetRecNo(row.position);
    form.ShowRecord();
    form.FillTitleList();

    dialogs.Expect(Confirmation("Den Eintrag wirklich löschen?"), Answer::Yes);
    Click("btnDelete");
    dialogs.VerifyAllUsed();

    EXPECT_EQ(StoredTitles(), row.titlesLeft);
    EXPECT_EQ(cds1.RecordCount(), row.countAfter);
    EXPECT_EQ(cds1.RecNo(), row.positionAfter);
    EXPECT_EQ(Counters(), QStringLiteral("%1/%2").arg(row.positionAfter).arg(row.countAfter));
    EXPECT_EQ(Shown("ebxTitel"), Q(cds1.Text(reg::Field::Titel)));
    // An empty view has no line to select; otherwise the usual n - p applies.
    EXPECT_EQ(SelectedTitleLine(), row.countAfter == 0 ? -1 : row.countAfter - row.positionAfter);
    // Expected in the rows without a keyword too; there the filter text just has to be the same as
    // before the deletion.
    EXPECT_TRUE(cds1.Filtered());
    EXPECT_EQ(cds1.Filter(), filter);
    EXPECT_EQ(form.Modified(), 1);
}

// Deleting 3 of 5 leaves position 3, deleting 5 of 5 gives 4. Under "Geld" the view holds
// "Haushalt" and "Preise", so position 2 is "Preise", the fifth stored record: one remains in view
// and four in the register.
const DeleteRow kDeletes[] = {
    {"MiddleOfFiveTheNextTakesItsPlace", kFive, nullptr, 3, 4, 3, {"Haushalt", "Feier", "Helfer", "Preise"}},
    {"LastOfFiveTheNewLastIsCurrent", kFive, nullptr, 5, 4, 4, {"Haushalt", "Feier", "Bühne", "Helfer"}},
    {"OnlyRecordLeavesAnEmptyView", {{"01.01.2004", "Bau", "Allein", "Solo", ""}}, nullptr, 1, 0, 0, {}},
    {"WithAFilterThePositionCountsInTheView", kFive, "Geld", 2, 1, 1, {"Haushalt", "Feier", "Bühne", "Helfer"}},
};

INSTANTIATE_TEST_SUITE_P(RecordCommands, DeleteTest, testing::ValuesIn(kDeletes),
                         [](const testing::TestParamInfo<DeleteRow>& info) { return std::string(info.param.name); });

using DeleteCommandTest = MainWindowTest;

// The choice lists are built from the stored records, so values that no record has any more must
// disappear from them.
TEST_F(DeleteCommandTest, TheLastRecordsValuesLeaveTheChoiceLists) {
    Load({{"01.01.2004", "Bau", "Allein", "Solo", ""}});
    dialogs.Expect(Confirmation("Den Eintrag wirklich löschen?"), Answer::Yes);
    Click("btnDelete");
    EXPECT_EQ(List("cbxDatum")->count(), 0);
    EXPECT_EQ(List("cbxSpeziell")->count(), 0);
    EXPECT_EQ(List("cbxStichwort")->count(), 0);
    EXPECT_TRUE(TitleLines().isEmpty());
    EXPECT_TRUE(Shown("ebxTitel").isEmpty());
    EXPECT_FALSE(Button("btnDelete")->isEnabled());
}

// The question comes before any change, so after "No" the count, the position and the modified
// state are as they were.
TEST_F(DeleteCommandTest, AnswerNoChangesNothing) {
    Load(kFive);
    dialogs.Expect(Confirmation("Den Eintrag wirklich löschen?"), Answer::No);
    Click("btnDelete");
    EXPECT_EQ(cds1.RecordCount(), 5);
    EXPECT_EQ(cds1.RecNo(), 5);
    EXPECT_EQ(form.Modified(), 0);
}

// Deleting while a new record is pending discards that record and leaves the three stored ones
// alone. The question is asked all the same, and the register counts as modified afterwards.
TEST_F(DeleteCommandTest, PendingNewRecordIsDroppedAndNothingStoredIsRemovedYetTheRegisterCountsAsModified) {
    Load(std::vector<Rec>(kFive.begin(), kFive.begin() + 3));
    Click("btnNew");
    dialogs.Expect(Confirmation("Den Eintrag wirklich löschen?"), Answer::Yes);
    Click("btnDelete");
    dialogs.VerifyAllUsed();
    EXPECT_EQ(cds1.RecordCount(), 3);
    EXPECT_EQ(cds1.State(), reg::RegisterState::Browsing);
    EXPECT_EQ(form.Modified(), 1);
    // Position -1 is outside the view and changes nothing; the first record stays current.
    EXPECT_EQ(Counters(), QStringLiteral("1/3"));
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("Haushalt"));
    EXPECT_EQ(SelectedTitleLine(), 2);
}

}  // namespace
}  // namespace app_tests
