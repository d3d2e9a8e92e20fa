#include <QApplication>
#include <QLocale>

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "about/TformAbout.h"
#include "app/CommandLine.h"
#include "app/SessionEnd.h"
#include "app/TformMain.h"
#include "platform/LocaleServices.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/QtFonts.h"
#include "platform/qt/QtTranslations.h"

namespace {

// Prints help, version or a usage error; true when the program is to end with `exitCode`.
bool Answered(const app::CommandLine& commandLine, bool reportFailure, int& exitCode) {
    switch (commandLine.action) {
        case app::CommandLine::Action::Start:
            return false;
        case app::CommandLine::Action::Fail:
            if (!reportFailure) {
                return false;
            }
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
    // Help and version need no window, so they are answered before Qt looks for a display. An
    // unknown option is judged only after Qt has taken its own (-platform, -style, ...).
    int exitCode = 0;
    if (Answered(app::ParseCommandLine(std::vector<std::string>(argv, argv + argc)), false, exitCode)) {
        return exitCode;
    }

    // Opening a register frees the previous one's strings just before it allocates as many
    // again; handing that memory back to the system each time costs a page fault per page.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvaro"));
    // Lets Wayland desktops tie the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Kolvaro"));
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments()) {
        arguments.push_back(argument.toStdString());
    }
    const app::CommandLine commandLine = app::ParseCommandLine(arguments);
    if (Answered(commandLine, true, exitCode)) {
        return exitCode;
    }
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
    }
    return QApplication::exec();
}
