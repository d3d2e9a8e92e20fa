#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "about/TformAbout.h"
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/ExportWithoutWindow.h"
#include "app/ProgramIcon.h"
#include "app/SessionEnd.h"
#include "app/TformMain.h"
#include "platform/HeapSettings.h"
#include "platform/LocaleServices.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtTranslations.h"

namespace {

// Prints help, version or a usage error; true when the program is to end with `exitCode`.
bool Answered(const app::CommandLine& commandLine, int& exitCode) {
    switch (commandLine.action) {
        case app::CommandLine::Action::Start:
        case app::CommandLine::Action::Export:
            return false;
        case app::CommandLine::Action::Fail:
            std::fputs(commandLine.message.c_str(), stderr);
            exitCode = 2;
            return true;
        default:
            std::fputs(commandLine.message.c_str(), stdout);
            exitCode = 0;
            return true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::SetUpHeap();
    // The command line is answered before Qt looks for a display, which it aborts without.
    int exitCode = 0;
    const app::CommandLine commandLine = app::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (Answered(commandLine, exitCode)) {
        return exitCode;
    }
    if (commandLine.action == app::CommandLine::Action::Export) {
        return app::ExportWithoutWindow(*commandLine.exportRequest, platform::LocaleServices::FromEnvironment(),
                                        std::cerr);
    }
    if (const std::optional<std::string> missing =
            app::MissingDisplayMessage(commandLine, app::DisplayEnvironment::FromProcess())) {
        std::fputs(missing->c_str(), stderr);
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvaro"));
    // Lets Wayland desktops tie the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Kolvaro"));
    // X11 window managers take the icon from the window itself; every window gets this one.
    QApplication::setWindowIcon(app::ProgramIcon());
    platform::InstallFontSubstitutes();
    const platform::QtTranslations qtTranslations{QLocale()};

    const platform::LocaleServices locale = platform::LocaleServices::FromEnvironment();
    platform::QtDialogService dialogs;
    TformMain formMain(dialogs, locale);
    dialogs.SetParentWindow(&formMain);
    TformAbout formAbout(dialogs);
    formMain.AttachAboutWindow(formAbout);
    const app::SessionEnd sessionEnd(formMain);

    formMain.show();
    if (commandLine.fileName) {
        formMain.OpenFileAtStart(*commandLine.fileName);
    } else {
        formMain.OfferLeftChangesAtStart();
    }
    return QApplication::exec();
}
