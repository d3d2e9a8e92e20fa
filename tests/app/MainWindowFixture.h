#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <string>
#include <vector>

#include "app/TformMain.h"
#include "platform/LocaleServices.h"
#include "register/Record.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

namespace app_tests {

// A record of the register as tests write it: "" means no value, the date as dd.mm.yyyy.
struct Rec {
    std::string datum;
    std::string speziell;
    std::string titel;
    std::string stichworte;
    std::string beschreibung;
};

reg::Record ToRecord(const Rec& rec, std::int32_t id);

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The main window on the offscreen platform, its dialogs answered by the scripted double.
class MainWindowTest : public testing::Test {
protected:
    MainWindowTest();
    ~MainWindowTest() override;

    // Puts records into the register and shows the last one, as a successful "Öffnen" does.
    void Load(const std::vector<Rec>& records);
    void LoadTitles(int count);

    template <typename T>
    T* Find(const char* name) {
        T* found = form.findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            ADD_FAILURE() << "no control " << name;
        }
        return found;
    }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    QComboBox* List(const char* name) { return Find<QComboBox>(name); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    QAction* Menu(const char* name) { return Find<QAction>(name); }
    QPlainTextEdit* Memo() { return Find<QPlainTextEdit>("ebxBeschreibung"); }
    QListView* TitleView() { return Find<QListView>("lbxTitel"); }

    void Click(const char* button) { QTest::mouseClick(Button(button), Qt::LeftButton); }
    void Choose(const char* menuItem) { Menu(menuItem)->trigger(); }
    // Picks a line of a drop-down list with the keyboard, as a user does.
    void Pick(const char* list, const QString& entry);
    void ClickTitleLine(int line);
    // Replaces a box's text by typing, as a user does.
    void Type(const char* box, const QString& text);
    // Types into any widget; QTest's own typing knows ASCII only.
    static void TypeInto(QWidget* widget, const QString& text);

    QStringList TitleLines();
    int SelectedTitleLine();
    QStringList Entries(const char* list);
    QString Shown(const char* box) { return Edit(box)->text(); }
    // The counters as "position/count".
    QString Counters() { return Shown("ebxDsnr") + QLatin1Char('/') + Shown("ebxDsanzahl"); }
    bool Framed(const char* panel) { return Find<QFrame>(panel)->frameShape() != QFrame::NoFrame; }
    std::vector<std::string> StoredTitles();

    platform::LocaleServices locale{"de_DE"};
    testing_support::ScriptedDialogs dialogs;
    TformMain form{dialogs, locale};
    reg::Register& cds1 = form.DataSet();
};

}  // namespace app_tests
