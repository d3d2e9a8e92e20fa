/*
 * Checks the about window as the user meets it: its fixed look, its focus order, and how it shows,
 * hides and comes back alongside the main window. A fixture builds both windows and attaches one
 * to the other, and the tests then open the about window through the main window's menu action
 * instead of calling show on it. GoogleTest makes a new fixture for each test, so a position,
 * focus or window state set in one does not reach the next. Tests that move, minimise or close the
 * window first wait until it is exposed, because the platform's window system shows it
 * asynchronously.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "about/TformAbout.h"
#include "app/TformMain.h"
#include "platform/LocaleServices.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

class AboutWindowTest : public testing::Test {
protected:
    AboutWindowTest() { formMain.AttachAboutWindow(formAbout); }

    // Records a non-fatal failure for a missing control, as GoogleTest's fatal assertions work
    // only in functions returning void. The name must match the control's object name and T its
    // class.
    template <typename T>
    T* Find(const char* name) {
        T* found = formAbout.findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            ADD_FAILURE() << "no control " << name;
        }
        return found;
    }
    // Triggering the action runs its directly connected slots before it returns, so a test can
    // check visibility on the next line.
    void ChooseAbout() { formMain.findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger(); }

    // The order of these members matters: formMain is given dialogs and locale, so they must be
    // built before it and outlive it. Destruction runs in reverse, so formAbout goes before the
    // main window it is attached to.
    platform::LocaleServices locale{"de_DE"};
    testing_support::ScriptedDialogs dialogs;
    TformMain formMain{dialogs, locale};
    TformAbout formAbout{dialogs};
};

TEST_F(AboutWindowTest, IsAFixedModelessWindowWithoutTitleBarButtons) {
    EXPECT_EQ(formAbout.objectName(), QStringLiteral("formAbout"));
    EXPECT_EQ(formAbout.windowTitle(), QStringLiteral("About Kolvaro"));
    EXPECT_EQ(formAbout.size(), QSize(600, 287));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(formAbout.minimumSize(), QSize(600, 287));
    EXPECT_EQ(formAbout.maximumSize(), QSize(600, 287));
    EXPECT_EQ(formAbout.windowModality(), Qt::NonModal);
    const Qt::WindowFlags flags = formAbout.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "only the hints given count";
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    for (const Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                        Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint}) {
        EXPECT_FALSE(flags.testFlag(button)) << button;
    }
    EXPECT_EQ(formAbout.palette().color(QPalette::Window), QColor(255, 251, 240));
    EXPECT_TRUE(formAbout.autoFillBackground());
}

TEST_F(AboutWindowTest, ShowsTheBannerCreditLineMemoAndButtonWhereDesigned) {
    auto* banner = Find<QLabel>("Image1");
    EXPECT_EQ(banner->geometry(), QRect(0, 0, 600, 100));
    // Checked first, so that a missing image plugin is reported as such and not as a wrong banner
    // size below.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("jpeg")) << "Qt's JPEG plugin is missing";
    EXPECT_EQ(banner->pixmap().size(), QSize(600, 100));
    EXPECT_FALSE(banner->hasScaledContents());

    auto* credit = Find<QLabel>("Label4");
    // The window has not been shown yet, so the style may not have been applied; polishing settles
    // the font before it and the size hint are read.
    credit->ensurePolished();
    EXPECT_EQ(credit->geometry(), QRect(198, 131, 208, 13));
    EXPECT_FALSE(credit->text().isEmpty());
    EXPECT_TRUE(credit->font().bold());
    EXPECT_EQ(credit->font().pixelSize(), 12);
    EXPECT_LE(credit->sizeHint().width(), credit->width()) << "the credit line is cut";

    auto* memo = Find<QPlainTextEdit>("Memo1");
    memo->ensurePolished();
    EXPECT_EQ(memo->geometry(), QRect(180, 170, 261, 86));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(memo->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)) << "the text can be copied";
    EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(memo->font().pixelSize(), 13);
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(255, 251, 240));
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    // Fatal on a mismatch, because the lines below index up to lines[4].
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Dieses Programm wurde für das christliche "));
    EXPECT_EQ(lines[1], QStringLiteral("OpenAir \"Wendavir\" geschrieben."));
    EXPECT_TRUE(lines[2].isEmpty());
    EXPECT_EQ(lines[3], QStringLiteral("Nähere Infos dazu gibt's unter "));
    EXPECT_TRUE(lines[4].contains(QStringLiteral("example.org"))) << lines[4].toStdString();

    auto* close = Find<QPushButton>("btnSchliessen");
    EXPECT_EQ(close->geometry(), QRect(510, 249, 75, 25));
    EXPECT_EQ(close->text(), QStringLiteral("Schließen"));
}

TEST_F(AboutWindowTest, FocusStartsOnSchliessenThenGoesToTheMemo) {
    auto* close = Find<QPushButton>("btnSchliessen");
    auto* memo = Find<QPlainTextEdit>("Memo1");
    // focusWidget also answers for a hidden window: it names the child that gets the focus once
    // the window is activated.
    EXPECT_EQ(formAbout.focusWidget(), close);
    QWidget* next = close->nextInFocusChain();
    // The focus chain also runs through widgets that Tab skips, such as plain labels, so these are
    // stepped over to find where Tab would really go.
    while (!(next->focusPolicy() & Qt::TabFocus)) {
        next = next->nextInFocusChain();
    }
    EXPECT_EQ(next, memo);
}

TEST_F(AboutWindowTest, StartsHiddenAndAboutShowsItCentredBesideAUsableMainWindow) {
    formMain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&formMain));
    EXPECT_FALSE(formAbout.isVisible());
    ChooseAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&formAbout));
    const QPoint centre = formAbout.screen()->availableGeometry().center();
    // The distance is the sum of the horizontal and vertical offsets: 12 across and 8 down still
    // passes, 13 and 8 does not. The slack allows for rounding and the window frame.
    EXPECT_LE((formAbout.frameGeometry().center() - centre).manhattanLength(), 20);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(formMain.isEnabled());
    QTest::mouseClick(formMain.findChild<QPushButton*>(QStringLiteral("btnNew")), Qt::LeftButton);
    EXPECT_EQ(formMain.DataSet().RecNo(), -1) << "the main window still takes commands";
}

TEST_F(AboutWindowTest, AboutOnAShownWindowLeavesItWhereItIs) {
    ChooseAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&formAbout));
    formAbout.move(40, 30);
    // Read back instead of assuming (40, 30), since the window system may adjust a requested
    // position.
    const QPoint place = formAbout.pos();
    ChooseAbout();
    EXPECT_TRUE(formAbout.isVisible());
    EXPECT_EQ(formAbout.pos(), place);
}

TEST_F(AboutWindowTest, AboutBringsBackAMinimisedWindowWithTheFocusOnSchliessen) {
    ChooseAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&formAbout));
    // Takes the focus off the button, so that the last check proves it was set again and not
    // merely left there.
    Find<QPlainTextEdit>("Memo1")->setFocus();
    // "About" comes before the window's own answer to the minimise has run.
    formAbout.setWindowState(Qt::WindowMinimized);
    ChooseAbout();
    EXPECT_FALSE(formAbout.isMinimized());
    EXPECT_TRUE(formAbout.isVisible());
    EXPECT_EQ(formAbout.focusWidget(), Find<QPushButton>("btnSchliessen"));
}

TEST_F(AboutWindowTest, ComesBackByItselfFromAMinimise) {
    ChooseAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&formAbout));
    formAbout.setWindowState(Qt::WindowMinimized);
    // Runs the event loop until the window is restored, for two seconds at most; a plain check
    // would come before any queued answer to the minimise.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !formAbout.isMinimized(); }, 2000)) << "out of reach until \"About\"";
    EXPECT_TRUE(formAbout.isVisible());
}

TEST_F(AboutWindowTest, SchliessenHidesItAndTheNextAboutShowsItWhereItWasHidden) {
    // A QPointer turns null when its object is destroyed, which tells a hidden window from a
    // deleted one.
    QPointer<TformAbout> alive(&formAbout);
    ChooseAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&formAbout));
    formAbout.move(40, 30);
    const QPoint place = formAbout.pos();
    QTest::mouseClick(Find<QPushButton>("btnSchliessen"), Qt::LeftButton);
    EXPECT_FALSE(formAbout.isVisible());
    ChooseAbout();
    EXPECT_TRUE(formAbout.isVisible());
    EXPECT_EQ(formAbout.pos(), place);
    EXPECT_FALSE(alive.isNull());
}

TEST_F(AboutWindowTest, CloseRequestOnlyHidesIt) {
    QPointer<TformAbout> alive(&formAbout);
    ChooseAbout();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&formAbout));
    formAbout.close();
    EXPECT_FALSE(formAbout.isVisible());
    // Lets work queued by the close run before the window is looked at again.
    QApplication::processEvents();
    ASSERT_FALSE(alive.isNull());
    ChooseAbout();
    EXPECT_TRUE(formAbout.isVisible());
}

TEST_F(AboutWindowTest, ClosingTheMainWindowEndsTheProgramWhileAboutIsShown) {
    bool stoppedByWatchdog = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Without this, a failure would hang the test run, as exec would not return. The exit code 1
    // also differs from the 0 expected below.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        stoppedByWatchdog = true;
        QApplication::exit(1);
    });
    watchdog.start(5000);
    // The zero timer fires only once exec is running; closing the main window earlier would ask a
    // loop to quit that has not started, and the request would be lost.
    QTimer::singleShot(0, &formMain, [&] {
        formMain.show();
        ChooseAbout();
        formMain.close();
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(stoppedByWatchdog) << "the shown About window kept the program running";
}

}  // namespace
