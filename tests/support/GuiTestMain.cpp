#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "platform/qt/QtFonts.h"

// GUI tests run on the offscreen platform under German conventions, whatever the machine has.
int main(int argc, char** argv) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvaro"));
    platform::InstallFontSubstitutes();
    return RUN_ALL_TESTS();
}
