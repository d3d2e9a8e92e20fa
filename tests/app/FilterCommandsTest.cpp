/*
 * Tests the filter commands at two levels. The first part calls MarkFilterPanel directly and
 * checks which panel is framed and which inputs are emptied. The second part triggers each command
 * as a user would, by button, list or search box, and follows it from the filter text in the
 * register to the title list, counter and record shown. The remaining tests cover pending records,
 * the Enter key, the opened list and refilling. Throughout, a change the program makes to an input
 * must not be mistaken for a user's pick.
 */
#include "filtering/FilterTexts.h"
#include "tests/app/MainWindowFixture.h"

namespace app_tests {
namespace {

// The tests go through all of these panels, so a frame left on a former panel is noticed as well
// as one missing from the new panel.
const char* const kPanels[] = {"panAlle",  "panAllgemein", "panSpeziell", "panDatum",
                               "panTitel", "panStichwort", "panSuchen"};

// --- MarkFilterPanel ---

struct MarkRow {
    const char* name;
    const char* key;
    const char* framed;     // nullptr: no panel
    const char* keptInput;  // the one input that keeps its text, or nullptr
};

void PrintTo(const MarkRow& row, std::ostream* os) {
    *os << row.name;
}

// MainWindowTest already brings the GoogleTest base class, so just the parameter interface is
// added. TestWithParam would bring in that base a second time.
class MarkFilterPanelTest : public MainWindowTest, public testing::WithParamInterface<MarkRow> {};

TEST_P(MarkFilterPanelTest, FramesThePanelOfTheKeyAndEmptiesEveryOtherInput) {
    const MarkRow& row = GetParam();
    Load({{"01.01.2004", "Bau", "Titel", "Plan", ""}});
    // Every input gets a value first, or there would be nothing to empty. The loaded record has a
    // category, a date and a keyword, so those lists have an entry to select.
    for (const char* list : {"cbxSpeziell", "cbxDatum", "cbxBuchstabe", "cbxStichwort"}) {
        List(list)->setCurrentIndex(0);
    }
    Edit("ebxSuchen")->setText(QStringLiteral("Suchtext"));
    // Remembered after the inputs were set, so a difference later can come only from
    // MarkFilterPanel.
    const bool filtered = cds1.Filtered();
    const std::string filter = cds1.Filter();

    form.MarkFilterPanel(row.key);

    for (const char* panel : kPanels) {
        EXPECT_EQ(Framed(panel), row.framed != nullptr && std::string(panel) == row.framed) << panel;
    }
    for (const char* list : {"cbxSpeziell", "cbxDatum", "cbxBuchstabe", "cbxStichwort"}) {
        const bool kept = row.keptInput != nullptr && std::string(list) == row.keptInput;
        // Index -1 means that nothing is selected. The line count is checked separately, since
        // clearing the whole list would give the same index but leave the user nothing to pick.
        EXPECT_EQ(List(list)->currentIndex(), kept ? 0 : -1) << list;
        EXPECT_GT(List(list)->count(), 0) << list << " keeps its lines";
    }
    const bool searchKept = row.keptInput != nullptr && std::string(row.keptInput) == "ebxSuchen";
    EXPECT_EQ(Shown("ebxSuchen"), searchKept ? QStringLiteral("Suchtext") : QString());
    EXPECT_EQ(cds1.Filtered(), filtered) << "emptying an input starts no filter command";
    EXPECT_EQ(cds1.Filter(), filter) << "emptying an input starts no filter command";
}

// Keys are compared with their case: datum frames panDatum and keeps the chosen date, while Datum
// frames no panel and empties all five inputs.
const MarkRow kMarks[] = {
    {"Alle", "alle", "panAlle", nullptr},
    {"Allgemein", "allgemein", "panAllgemein", nullptr},
    {"SpeziellKeepsTheCategory", "speziell", "panSpeziell", "cbxSpeziell"},
    {"DatumKeepsTheDate", "datum", "panDatum", "cbxDatum"},
    {"TitelKeepsTheLetter", "titel", "panTitel", "cbxBuchstabe"},
    {"StichwortKeepsTheKeyword", "stichwort", "panStichwort", "cbxStichwort"},
    {"SuchenKeepsTheSearchText", "suchen", "panSuchen", "ebxSuchen"},
    {"CapitalisedKeyFramesNothing", "Datum", nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(MainWindow, MarkFilterPanelTest, testing::ValuesIn(kMarks),
                         [](const testing::TestParamInfo<MarkRow>& info) { return std::string(info.param.name); });

// --- the seven filter commands ---

const std::vector<Rec> kRegister = {
    {"01.01.2004", "Finanzen", "Abfall", "Neubau, Schule", "Müll"},
    {"02.01.2004", "finanzen", "apfel", "Bau, Finanzen", ""},
    {"01.01.2004", "FINANZEN", "Ärger", "bau,Finanzen", "O'Neil sagt"},
    {"03.01.2004", "", "2005 Haushalt", "Plan", ""},
    {"03.01.2004", "", "Zebra", "", ""},
};

enum class Trigger { Button, List, Search };

// One command with its expected outcome. The filter text and the lines are both needed: the text
// shows that the right filter was set, the lines that it lets the right records through.
struct FilterRow {
    const char* name;
    Trigger trigger;
    const char* control;  // the button or the list
    const char* entry;    // the entry picked or the text searched for
    const char* panel;
    std::string filter;  // empty: filtering off
    QStringList lines;   // the title list afterwards, newest first
};

void PrintTo(const FilterRow& row, std::ostream* os) {
    *os << row.name;
}

// Reads the text as UTF-8, so the umlauts in the tables compare equal to those on screen.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

class FilterCommandTest : public MainWindowTest, public testing::WithParamInterface<FilterRow> {};

TEST_P(FilterCommandTest, SetsItsFilterFramesItsPanelAndShowsTheLastRecordInView) {
    const FilterRow& row = GetParam();
    Load(kRegister);
    // Start from another filter, so each command shows that it replaces it.
    Pick("cbxDatum", QStringLiteral("03.01.2004"));
    switch (row.trigger) {
        case Trigger::Button:
            Click(row.control);
            break;
        case Trigger::List:
            Pick(row.control, U(row.entry));
            break;
        // A search takes two steps, typing and then the button, so this case addresses both
        // controls by name.
        case Trigger::Search:
            Type("ebxSuchen", U(row.entry));
            Click("btnSuchen");
            break;
    }

    // An empty expected text means that filtering is off altogether, not that a filter without
    // conditions is active.
    EXPECT_EQ(cds1.Filtered(), !row.filter.empty());
    EXPECT_EQ(cds1.Filter(), row.filter);
    for (const char* panel : kPanels) {
        EXPECT_EQ(Framed(panel), std::string(panel) == row.panel) << panel;
    }
    EXPECT_EQ(TitleLines(), row.lines);
    const int n = static_cast<int>(row.lines.size());
    EXPECT_EQ(cds1.RecNo(), n);
    EXPECT_EQ(Counters(), QStringLiteral("%1/%1").arg(n));
    EXPECT_EQ(SelectedTitleLine(), n == 0 ? -1 : 0);
    EXPECT_EQ(Shown("ebxTitel"), n == 0 ? QString() : row.lines.front());
    if (row.trigger == Trigger::List) {
        EXPECT_EQ(List(row.control)->currentText(), U(row.entry)) << "the pick stays shown";
    }
    EXPECT_EQ(form.Modified(), 0);
}

// The lines are in reverse order of storage, not of date: Ärger stands above apfel although its
// date is earlier. Keywords are searched for as plain parts of the text without regard to case, so
// Bau finds "Neubau, Schule", "Bau, Finanzen" and "bau,Finanzen". The entry with a leading blank
// finds just apfel, because the third record has no blank after its comma. The last search finds
// nothing and covers the empty view.
const FilterRow kFilters[] = {
    {"AlleSwitchesFilteringOff",
     Trigger::Button,
     "btnAlle",
     "",
     "panAlle",
     "",
     {U("Zebra"), U("2005 Haushalt"), U("Ärger"), U("apfel"), U("Abfall")}},
    {"AllgemeineShowsTheEmptyCategories",
     Trigger::Button,
     "btnAllgemein",
     "",
     "panAllgemein",
     filtering::GeneralFilter(),
     {U("Zebra"), U("2005 Haushalt")}},
    {"CategoryIgnoresCase",
     Trigger::List,
     "cbxSpeziell",
     "Finanzen",
     "panSpeziell",
     filtering::CategoryFilter("Finanzen"),
     {U("Ärger"), U("apfel"), U("Abfall")}},
    {"DateShowsThatDay",
     Trigger::List,
     "cbxDatum",
     "01.01.2004",
     "panDatum",
     filtering::DateFilter("01.01.2004"),
     {U("Ärger"), U("Abfall")}},
    {"TitleInitialAIncludesTheUmlaut",
     Trigger::List,
     "cbxBuchstabe",
     "A",
     "panTitel",
     filtering::TitleInitialFilter("A"),
     {U("Ärger"), U("apfel"), U("Abfall")}},
    {"TitleInitialHashShowsTitlesWithoutALetter",
     Trigger::List,
     "cbxBuchstabe",
     "#",
     "panTitel",
     filtering::TitleInitialFilter("#"),
     {U("2005 Haushalt")}},
    {"TitleInitialWithoutTitlesLeavesAnEmptyView",
     Trigger::List,
     "cbxBuchstabe",
     "Q",
     "panTitel",
     filtering::TitleInitialFilter("Q"),
     {}},
    {"KeywordMatchesInsideWords",
     Trigger::List,
     "cbxStichwort",
     "Bau",
     "panStichwort",
     filtering::KeywordFilter("Bau"),
     {U("Ärger"), U("apfel"), U("Abfall")}},
    {"KeywordKeepsItsLeadingBlank",
     Trigger::List,
     "cbxStichwort",
     " Finanzen",
     "panStichwort",
     filtering::KeywordFilter(" Finanzen"),
     {U("apfel")}},
    {"SearchTextWithAQuote",
     Trigger::Search,
     "btnSuchen",
     "o'neil",
     "panSuchen",
     filtering::SearchFilter("o'neil"),
     {U("Ärger")}},
    {"EmptySearchShowsEveryTitledRecord",
     Trigger::Search,
     "btnSuchen",
     "",
     "panSuchen",
     filtering::SearchFilter(""),
     {U("Zebra"), U("2005 Haushalt"), U("Ärger"), U("apfel"), U("Abfall")}},
    {"SearchWithoutHitsLeavesAnEmptyView",
     Trigger::Search,
     "btnSuchen",
     "xyz",
     "panSuchen",
     filtering::SearchFilter("xyz"),
     {}},
};

INSTANTIATE_TEST_SUITE_P(FilterCommands, FilterCommandTest, testing::ValuesIn(kFilters),
                         [](const testing::TestParamInfo<FilterRow>& info) { return std::string(info.param.name); });

using FilterCommandsTest = MainWindowTest;

TEST_F(FilterCommandsTest, FilterAfterNewDropsThePendingRecord) {
    Load(kRegister);
    Click("btnNew");
    Click("btnAllgemein");
    // The record begun by btnNew is discarded without a question. The count of five shows that it
    // was not stored on the way.
    EXPECT_EQ(cds1.State(), reg::RegisterState::Browsing);
    EXPECT_EQ(cds1.AllRecords().size(), 5u);
    EXPECT_EQ(Counters(), QStringLiteral("2/2"));
    EXPECT_EQ(Shown("ebxTitel"), QStringLiteral("Zebra"));
}

TEST_F(FilterCommandsTest, EnterInTheSearchBoxDoesNotSearch) {
    Load(kRegister);
    Type("ebxSuchen", QStringLiteral("Zebra"));
    // The typed text alone must not filter, and Return must not act as a click on btnSuchen, so
    // all five titles stay listed.
    QTest::keyClick(Edit("ebxSuchen"), Qt::Key_Return);
    EXPECT_TRUE(cds1.Filter().empty());
    EXPECT_TRUE(Framed("panAlle"));
    EXPECT_EQ(TitleLines().size(), 5);
}

TEST_F(FilterCommandsTest, EntryChosenInTheOpenedListFiltersByItsText) {
    Load(kRegister);
    QComboBox* keywords = List("cbxStichwort");
    // Works on the opened list itself, the way a user at the keyboard would, to show that the
    // selection made there reaches the filter command.
    keywords->showPopup();
    QAbstractItemView* popup = keywords->view();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(popup->model()->rowCount(), keywords->count());
    // The match has to be exact, as the leading blank is part of the keyword and decides which
    // records are found.
    const int entry = keywords->findText(QStringLiteral(" Finanzen"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findText gives -1 when there is no such entry, and the steps below would then work with an
    // invalid index.
    ASSERT_GE(entry, 0);
    // This only moves the highlight. The choice is made by the Return key that follows.
    popup->setCurrentIndex(popup->model()->index(entry, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(keywords->currentText(), QStringLiteral(" Finanzen"));
    EXPECT_EQ(cds1.Filter(), filtering::KeywordFilter(" Finanzen"));
    EXPECT_TRUE(Framed("panStichwort"));
    EXPECT_EQ(TitleLines(), QStringList{QStringLiteral("apfel")});
}

TEST_F(FilterCommandsTest, RefillingTheListsUnderAFilterRunsNoFilterCommand) {
    Load(kRegister);
    Pick("cbxSpeziell", QStringLiteral("Finanzen"));
    const std::string filter = cds1.Filter();
    // Filling the lists anew resets their selection to -1. If that were taken for a pick, the
    // filter in force would be replaced, so the filter text and the frame are checked to be
    // unchanged.
    form.FillChoiceLists();
    EXPECT_EQ(List("cbxSpeziell")->currentIndex(), -1);
    EXPECT_EQ(cds1.Filter(), filter);
    EXPECT_TRUE(Framed("panSpeziell"));
}

}  // namespace
}  // namespace app_tests
