#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/qt/QtFonts.h"

// GUI tests run on the offscreen platform under German conventions, whatever the machine has.
int main(int argc, char** argv) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The journals and copies that the window keeps go to a folder of this run, never the user's.
    std::string stateHome = (std::filesystem::temp_directory_path() / "kolvaro-gui-test-XXXXXX").string();
    if (mkdtemp(stateHome.data()) == nullptr) {
        return 1;
    }
    setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Kolvaro"));
        platform::InstallFontSubstitutes();
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(stateHome, ignored);
    return result;
}
