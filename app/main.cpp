#include <QApplication>

#include "about/TformAbout.h"
#include "app/TformMain.h"
#include "platform/LocaleServices.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/QtFonts.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvaro"));
    platform::InstallFontSubstitutes();

    const platform::LocaleServices locale = platform::LocaleServices::FromEnvironment();
    platform::QtDialogService dialogs;
    TformMain formMain(dialogs, locale);
    dialogs.SetParentWindow(&formMain);
    TformAbout formAbout(dialogs);
    formMain.AttachAboutWindow(formAbout);

    formMain.show();
    return QApplication::exec();
}
