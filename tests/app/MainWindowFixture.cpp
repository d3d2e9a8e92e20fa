/*
 * Turns short text rows into register records, drives the main window with key and mouse events,
 * and reads back what it shows. Load is the entry for data: it builds an image, opens it in the
 * form's own data set and then has the form refresh its boxes and lists. The input helpers look a
 * control up by object name and act on it through QTest, so the window's normal event handling
 * runs.
 */
#include "tests/app/MainWindowFixture.h"

#include <QItemSelectionModel>

namespace app_tests {

namespace {

std::optional<std::string> Value(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

reg::Record ToRecord(const Rec& rec, std::int32_t id) {
    reg::Record record;
    record.ID = id;
    if (!rec.datum.empty()) {
        // Fixed positions need two-digit days and months: "05.11.2003" gives 05 at 0, 11 at 3 and
        // 2003 at 6. A shorter text makes substr or stoi throw.
        const int day = std::stoi(rec.datum.substr(0, 2));
        const int month = std::stoi(rec.datum.substr(3, 2));
        const int year = std::stoi(rec.datum.substr(6, 4));
        record.Datum = platform::Date::FromYmd(year, month, day);
    }
    record.Speziell = Value(rec.speziell);
    record.Titel = Value(rec.titel);
    record.Stichworte = Value(rec.stichworte);
    record.Beschreibung = Value(rec.beschreibung);
    return record;
}

MainWindowTest::MainWindowTest() {
    form.show();
    // Tests click and grab widgets, so the constructor waits until the window is really on screen.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
}

MainWindowTest::~MainWindowTest() = default;

void MainWindowTest::Load(const std::vector<Rec>& records) {
    reg::RegisterImage image;
    std::int32_t id = 1;
    for (const Rec& rec : records) {
        image.records.push_back(ToRecord(rec, id++));
    }
    // After the loop id is one past the last one used: three records leave 4, and an empty list
    // leaves 1.
    image.autoIncValue = id;
    cds1.Open(std::move(image));
    // The position must be set before ShowRecord, which displays the current record.
    cds1.SetRecNo(cds1.RecordCount());
    form.ShowRecord();
    form.FillChoiceLists();
    form.FillTitleList();
}

void MainWindowTest::LoadTitles(int count) {
    std::vector<Rec> records;
    for (int i = 1; i <= count; ++i) {
        // Appended rather than "T" + ..., which GCC 12 misreads as an overlapping copy at -O2.
        std::string title = "T";
        title += std::to_string(i);
        records.push_back({"", "", title, "", ""});
    }
    Load(records);
}

void MainWindowTest::Pick(const char* list, const QString& entry) {
    QComboBox* combo = List(list);
    const int index = combo->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(index, 0) << "no entry " << entry.toStdString() << " in " << list;
    combo->setFocus();
    // Down from "no entry chosen" reaches the first entry.
    if (combo->currentIndex() > index) {
        // Home goes to the first entry, so the loop below only ever has to move down.
        QTest::keyClick(combo, Qt::Key_Home);
    }
    while (combo->currentIndex() < index) {
        QTest::keyClick(combo, Qt::Key_Down);
    }
}

void MainWindowTest::ClickTitleLine(int line) {
    QListView* view = TitleView();
    const QModelIndex index = view->model()->index(line, 0);
    // A line outside the visible part has a rectangle outside the viewport, and the click would
    // miss it.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

void MainWindowTest::Type(const char* box, const QString& text) {
    QLineEdit* edit = Edit(box);
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
        // Typing an empty text sends no key and would leave the selected old text in place.
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        TypeInto(edit, text);
    }
}

void MainWindowTest::TypeInto(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            // Characters such as "ü" have no Latin key code here, so the event carries them as
            // text.
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

QStringList MainWindowTest::TitleLines() {
    QStringList lines;
    const QAbstractItemModel* model = TitleView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        lines << model->index(row, 0).data().toString();
    }
    return lines;
}

int MainWindowTest::SelectedTitleLine() {
    const QModelIndexList selected = TitleView()->selectionModel()->selectedIndexes();
    // Both no selection and several selected lines give -1.
    return selected.size() == 1 ? selected.front().row() : -1;
}

QStringList MainWindowTest::Entries(const char* list) {
    QStringList entries;
    QComboBox* combo = List(list);
    for (int i = 0; i < combo->count(); ++i) {
        entries << combo->itemText(i);
    }
    return entries;
}

std::vector<std::string> MainWindowTest::StoredTitles() {
    std::vector<std::string> titles;
    for (const reg::Record& record : cds1.AllRecords()) {
        titles.push_back(record.Titel.value_or(""));
    }
    return titles;
}

}  // namespace app_tests
