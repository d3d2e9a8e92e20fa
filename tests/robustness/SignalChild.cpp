// The program as a signal finds it: the main window with the same handling of the session's end
// as the program's own start, a register opened from a file and a record applied. Prints "ready"
// once the signals are watched, then runs the event loop until a signal ends it.
//
//   kolvaro_signal_child [--open FILE] [--apply TITLE]

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/SessionEnd.h"
#include "app/TformMain.h"
#include "platform/DialogService.h"
#include "platform/LocaleServices.h"

namespace {

// Nobody is there to answer: every dialog is reported and answered as if cancelled.
class NoDialogs : public platform::DialogService {
public:
    platform::MessageAnswer ShowMessageBox(const platform::MessageBoxRequest& request) override {
        std::fprintf(stderr, "unexpected box: %s\n", request.text.c_str());
        return request.buttons == platform::MessageButtons::Ok ? platform::MessageAnswer::Ok
                                                               : platform::MessageAnswer::No;
    }
    std::optional<std::string> ShowFileDialog(const platform::FileDialogRequest&) override {
        std::fputs("unexpected file dialog\n", stderr);
        return std::nullopt;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const platform::LocaleServices locale = platform::LocaleServices::FromEnvironment();
    NoDialogs dialogs;
    TformMain formMain(dialogs, locale);
    formMain.DataSet().Open({});
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--open") == 0) {
            formMain.OpenFileAtStart(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--apply") == 0) {
            formMain.btnNewClick();
            formMain.findChild<QLineEdit*>(QStringLiteral("ebxTitel"))->setText(QString::fromUtf8(argv[i + 1]));
            formMain.btnUebernehmenClick();
        }
    }
    const app::SessionEnd sessionEnd(formMain);
    formMain.show();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QApplication::exec();
}
