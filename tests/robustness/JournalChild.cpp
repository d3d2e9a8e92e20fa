// The program as a crash finds it: the main window with the program's own handling of the
// session's end, running the commands named on its command line in order. Every box it shows
// goes to standard output as "box <caption>: <text>"; "--dump" writes the register there as the
// window holds it. Prints "ready" at the end and runs the event loop until a signal ends it, or
// closes the window with "--quit". "--change-elsewhere FILE" appends a line break to FILE, as
// another program's write would change it.
//
//   kolvaro_journal_child [--answer yes|no] [--open FILE | --start] [--apply TITLE]
//                         [--first] [--edit TITLE] [--delete] [--change-elsewhere FILE]
//                         [--save] [--dump] [--quit]

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "app/SessionEnd.h"
#include "app/TformMain.h"
#include "platform/DialogService.h"
#include "platform/LocaleServices.h"
#include "tests/robustness/CoverageFlush.h"

namespace {

std::string OneLine(std::string text) {
    for (std::size_t at = 0; (at = text.find_first_of("\r\n", at)) != std::string::npos;) {
        text.replace(at, 1, text[at] == '\r' ? "\\r" : "\\n");
    }
    return text;
}

// Says what it was shown and answers questions as told; deleting is always confirmed.
class PrintedDialogs : public platform::DialogService {
public:
    bool yes = false;

    platform::MessageAnswer ShowMessageBox(const platform::MessageBoxRequest& request) override {
        std::printf("box %s: %s\n", request.caption.c_str(), OneLine(request.text).c_str());
        std::fflush(stdout);
        if (request.buttons == platform::MessageButtons::Ok) {
            return platform::MessageAnswer::Ok;
        }
        return yes || request.text == "Den Eintrag wirklich löschen?" ? platform::MessageAnswer::Yes
                                                                      : platform::MessageAnswer::No;
    }
    std::optional<std::string> ShowFileDialog(const platform::FileDialogRequest&) override {
        std::puts("file dialog");
        return std::nullopt;
    }
};

void Dump(TformMain& formMain) {
    const reg::Register& cds1 = formMain.DataSet();
    for (const reg::Record& record : cds1.AllRecords()) {
        std::string line = "record";
        reg::ForEachField(record, [&](reg::Field, const auto& member) {
            line += " |";
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, std::int32_t>) {
                line += std::to_string(member);
            } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, std::optional<platform::Date>>) {
                line += member ? std::to_string(member->Serial()) : "-";
            } else {
                line += member ? OneLine(std::string(*member)) : "-";
            }
        });
        std::printf("%s\n", line.c_str());
    }
    std::printf("counter %d\nmodified %d\n", cds1.AutoIncValue(), formMain.Modified());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const platform::LocaleServices locale = platform::LocaleServices::FromEnvironment();
    PrintedDialogs dialogs;
    TformMain formMain(dialogs, locale);
    const app::SessionEnd sessionEnd(formMain);
    formMain.show();
    auto* titel = formMain.findChild<QLineEdit*>(QStringLiteral("ebxTitel"));
    bool quit = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (option == "--answer") {
            dialogs.yes = std::strcmp(value, "yes") == 0;
            ++i;
        } else if (option == "--open") {
            formMain.OpenFileAtStart(value);
            ++i;
        } else if (option == "--start") {
            formMain.OfferLeftChangesAtStart();
        } else if (option == "--apply") {
            formMain.btnNewClick();
            titel->setText(QString::fromUtf8(value));
            formMain.btnUebernehmenClick();
            ++i;
        } else if (option == "--edit") {
            titel->setText(QString::fromUtf8(value));
            formMain.btnUebernehmenClick();
            ++i;
        } else if (option == "--first") {
            formMain.btnFirstClick();
        } else if (option == "--delete") {
            formMain.btnDeleteClick();
        } else if (option == "--change-elsewhere") {
            std::ofstream(value, std::ios::app) << "\n";
            ++i;
        } else if (option == "--save") {
            formMain.mnuSpeichernClick();
        } else if (option == "--dump") {
            Dump(formMain);
        } else if (option == "--quit") {
            quit = true;
        }
    }
    if (quit) {
        formMain.close();
    }
    // The test may kill the child once it is ready.
    robustness::FlushCoverage();
    std::puts("ready");
    std::fflush(stdout);
    return quit ? 0 : QApplication::exec();
}
