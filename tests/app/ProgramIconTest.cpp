#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include "app/ProgramIcon.h"

namespace app_tests {
namespace {

// Each test names the icon themes it sees, so that an installed copy of the program can't
// answer in place of the one under test.
class ProgramIconTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FThemes.isValid());
        FSavedPaths = QIcon::themeSearchPaths();
        FSavedTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({FThemes.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(FSavedPaths);
        QIcon::setThemeName(FSavedTheme);
    }

    // Installs a one-colour 48-pixel icon under the program's name, as the package installs its own.
    void InstallThemeIcon(QColor colour) {
        const QString theme = FThemes.filePath(QStringLiteral("hicolor"));
        ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/48x48/apps")));
        QFile index(theme + QStringLiteral("/index.theme"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write(
            "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
            "[48x48/apps]\nSize=48\nContext=Applications\nType=Fixed\n");
        index.close();
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(theme + QStringLiteral("/48x48/apps/org.example.Kolvaro.png")));
        // Themes are read once; a new search path makes Qt read them again.
        QIcon::setThemeSearchPaths({FThemes.path()});
    }

    QTemporaryDir FThemes;
    QStringList FSavedPaths;
    QString FSavedTheme;
};

TEST_F(ProgramIconTest, IsTheBuiltInIconInEverySizeWhereNoThemeHoldsIt) {
    const QIcon icon = app::ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage image = icon.pixmap(size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size));
        // The drawing, not a blank square: some pixel in the middle is opaque.
        EXPECT_EQ(image.pixelColor(size / 2, size / 2).alpha(), 255);
    }
}

TEST_F(ProgramIconTest, IsTheThemeIconWhereTheThemeHoldsIt) {
    InstallThemeIcon(Qt::red);
    const QImage image = app::ProgramIcon().pixmap(48).toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(24, 24), QColor(Qt::red));
}

}  // namespace
}  // namespace app_tests
