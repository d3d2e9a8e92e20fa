// The title list and the choice lists keep what they can from one command to the next; after any
// sequence of commands they must still show what reading the register afresh shows.

#include <QCoreApplication>
#include <QScrollBar>

#include <array>
#include <random>

#include "app/TitleList.h"
#include "app/TitleListModel.h"
#include "filtering/ChoiceLists.h"
#include "tests/app/MainWindowFixture.h"

namespace app_tests {
namespace {

using testing_support::Confirmation;

// Few values, so that commands often meet values of other records: spellings that differ only
// in case (of A to Z or of umlauts), blanks around keywords, empty pieces, one day written two
// ways.
const std::array kDates = {"", "01.02.2004", "1.2.2004", "15.03.2003", "20.12.2004", "07.07.1999"};
const std::array kCategories = {"", "Finanzen", "finanzen", "FINANZEN", "Bau", " Bau", "Öl", "öl", "Vorstand"};
const std::array kKeywords = {"",     "Bau, Finanzen", "bau,Finanzen", "Bau,,Finanzen,", "Öl, öl", ",",
                              "Fest", "FEST, Winter",  "winter,bau",   "a,b,c",          "C, B, A"};

class RefreshAgreementTest : public MainWindowTest {
protected:
    template <std::size_t N>
    const char* Any(const std::array<const char*, N>& values) {
        return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
    }
    int Below(int limit) { return std::uniform_int_distribution<int>(0, std::max(0, limit - 1))(random); }

    void FillBoxes() {
        Edit("ebxDatum")->setText(QString::fromUtf8(Any(kDates)));
        Edit("ebxSpeziell")->setText(QString::fromUtf8(Any(kCategories)));
        Edit("ebxStichworte")->setText(QString::fromUtf8(Any(kKeywords)));
        Edit("ebxTitel")->setText(Below(40) == 0 ? QString() : QStringLiteral("T%1").arg(Below(1000)));
        Memo()->setPlainText(Below(2) == 0 ? QString() : QStringLiteral("Text"));
    }

    // Picks an entry of a drop-down list and runs its filter command, as a user's pick does.
    template <class Command>
    void PickAny(const char* list, Command command) {
        QComboBox* combo = List(list);
        if (combo->count() == 0) {
            return;
        }
        combo->setCurrentIndex(Below(combo->count()));
        (form.*command)();
    }

    // Runs one command; false when it leaves the title list as "Neu" does, unrefreshed.
    bool RunAnyCommand() {
        switch (Below(15)) {
            case 0:
                form.btnFirstClick();
                break;
            case 1:
                form.btnPriorClick();
                break;
            case 2:
                form.btnNextClick();
                break;
            case 3:
                form.btnLastClick();
                break;
            case 4:
                if (TitleView()->model()->rowCount() > 0) {
                    ClickTitleLine(Below(TitleView()->model()->rowCount()));
                }
                break;
            case 5:
                form.btnNewClick();
                return false;
            case 6:
            case 7:
            case 8:
                FillBoxes();
                if (Edit("ebxTitel")->text().isEmpty()) {
                    dialogs.Expect(testing_support::PlainMessage("Du musst einen Titel eingeben"),
                                   platform::MessageAnswer::Ok);
                }
                form.btnUebernehmenClick();
                break;
            case 9:
                dialogs.Expect(Confirmation("Den Eintrag wirklich löschen?"), platform::MessageAnswer::Yes);
                form.btnDeleteClick();
                break;
            case 10:
                form.btnAlleClick();
                break;
            case 11:
                PickAny("cbxSpeziell", &TformMain::cbxSpeziellChange);
                break;
            case 12:
                PickAny("cbxStichwort", &TformMain::cbxStichwortChange);
                break;
            case 13:
                // Adding a record: "Neu", the boxes filled, "Übernehmen".
                form.btnNewClick();
                FillBoxes();
                if (Edit("ebxTitel")->text().isEmpty()) {
                    Edit("ebxTitel")->setText(QStringLiteral("Neu"));
                }
                form.btnUebernehmenClick();
                break;
            default:
                PickAny("cbxDatum", &TformMain::cbxDatumChange);
                break;
        }
        return true;
    }

    QStringList FreshEntries(const std::vector<std::string>& texts) {
        QStringList entries;
        for (const std::string& text : texts) {
            entries << Q(text);
        }
        return entries;
    }

    void ExpectChoiceListsAsFreshlyCollected() {
        reg::Register copy(locale);
        copy.Open({.records = cds1.AllRecords(), .autoIncValue = cds1.AutoIncValue()});
        const filtering::ChoiceLists fresh = filtering::CollectChoiceLists(copy, locale);
        EXPECT_EQ(Entries("cbxDatum"), FreshEntries(fresh.dates));
        EXPECT_EQ(Entries("cbxSpeziell"), FreshEntries(fresh.categories));
        EXPECT_EQ(Entries("cbxStichwort"), FreshEntries(fresh.keywords));
    }

    struct ShownTitles {
        QStringList lines;
        int selected;
        int scrolled;
        bool operator==(const ShownTitles&) const = default;
    };
    ShownTitles Titles() {
        QCoreApplication::processEvents();
        return {TitleLines(), SelectedTitleLine(), TitleView()->verticalScrollBar()->value()};
    }

    // What the title list shows once it is read anew from the same view at the same position.
    ShownTitles TitlesReadAfresh() {
        const int position = cds1.RecNo();
        const bool filtered = cds1.Filtered();
        cds1.SetFiltered(!filtered);
        cds1.SetFiltered(filtered);
        cds1.SetRecNo(position);
        form.FillTitleList();
        return Titles();
    }

    std::mt19937 random{20261222};
};

TEST_F(RefreshAgreementTest, AfterEveryCommandTheListsShowWhatAFreshReadShows) {
    std::vector<Rec> records;
    for (int i = 0; i < 40; ++i) {
        const std::string date = Any(kDates);
        records.push_back(
            {date == "1.2.2004" ? "01.02.2004" : date, Any(kCategories), "T" + std::to_string(i), Any(kKeywords), ""});
    }
    Load(records);
    bool titlesRefreshed = true;
    for (int step = 0; step < 2000 && !HasFailure(); ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const bool refreshed = RunAnyCommand();
        // A refused "Übernehmen" leaves the list as the command before left it.
        titlesRefreshed = refreshed && (titlesRefreshed || !Edit("ebxTitel")->text().isEmpty());
        dialogs.VerifyAllUsed();
        ExpectChoiceListsAsFreshlyCollected();
        if (titlesRefreshed && cds1.State() == reg::RegisterState::Browsing) {
            const ShownTitles shown = Titles();
            const app::TitleList read = app::ReadTitleList(cds1);
            ASSERT_EQ(shown.lines.size(), static_cast<qsizetype>(read.titles.size()));
            for (std::size_t line = 0; line < read.titles.size(); ++line) {
                ASSERT_EQ(shown.lines[static_cast<qsizetype>(line)], Q(std::string(read.titles[line])));
            }
            EXPECT_EQ(shown.selected, read.selectedLine);
            EXPECT_EQ(shown, TitlesReadAfresh());
        }
    }
}

}  // namespace
}  // namespace app_tests
