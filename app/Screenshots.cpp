// Draws the screenshots of docs/screenshots/ by Qt's widget grab: the main window over a small
// register, and the About window. Usage: kolvaro_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTextStream>

#include "about/TformAbout.h"
#include "app/TformMain.h"
#include "platform/qt/QtDialogService.h"
#include "platform/qt/QtFonts.h"

namespace {

// Builds one record of the year 2004. The arguments give the day before the month, while FromYmd
// takes the month first. The ID is left for SampleRegister to set.
reg::Record Sample(int day, int month, const char* speziell, const char* titel, const char* stichworte,
                   const char* beschreibung) {
    reg::Record record;
    record.Datum = platform::Date::FromYmd(2004, month, day);
    record.Speziell = speziell;
    record.Titel = titel;
    record.Stichworte = stichworte;
    record.Beschreibung = beschreibung;
    return record;
}

reg::RegisterImage SampleRegister() {
    reg::RegisterImage image;
    image.records = {
        Sample(12, 1, "", "Jahresplanung 2004", "Planung, Termine", "Die Termine des Jahres sind beschlossen."),
        Sample(3, 2, "Finanzen", "Haushalt", "Haushalt, Finanzen", "Der Haushalt wird angenommen."),
        Sample(15, 3, "Bau", "Neubau der Bühne", "Bau, Bühne",
               "Die Bühne wird erneuert.\r\nDer Bauausschuss legt bis Mai einen Plan vor."),
        Sample(20, 4, "", "Ordnerdienst", "Helfer, Sicherheit", "Zwei Ordner je Eingang."),
        Sample(24, 5, "Finanzen", "Eintrittspreise", "Finanzen, Karten", "Die Preise bleiben gleich."),
    };
    // IDs follow the list order from 1. The five records get 1 to 5 and autoIncValue becomes 6,
    // one past the highest ID in use.
    for (std::size_t i = 0; i < image.records.size(); ++i) {
        image.records[i].ID = static_cast<std::int32_t>(i + 1);
    }
    image.autoIncValue = static_cast<std::int32_t>(image.records.size() + 1);
    return image;
}

// Renders the widget into a pixmap and writes it as PNG. A failed write is reported on standard
// error and returned as false, which main turns into exit code 1.
bool Save(QWidget& window, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    if (!window.grab().save(path, "PNG")) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        return false;
    }
    QTextStream(stdout) << "wrote " << path << '\n';
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: kolvaro_screenshots OUTPUT_FOLDER\n";
        return 2;
    }
    platform::InstallFontSubstitutes();
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    // The locale and the dialog service are declared before the windows that are given them, so
    // they are destroyed after them.
    const platform::LocaleServices locale("de_DE");
    platform::QtDialogService dialogs;
    TformMain formMain(dialogs, locale);
    TformAbout formAbout(dialogs);
    formMain.AttachAboutWindow(formAbout);

    formMain.DataSet().Open(SampleRegister());
    // Picks the record whose description has two lines. The position is set before the three fill
    // calls, as boxes and title selection are read from it.
    formMain.DataSet().SetRecNo(3);
    formMain.ShowRecord();
    formMain.FillChoiceLists();
    formMain.FillTitleList();

    formMain.show();
    formAbout.show();
    // Lets Qt handle the events that showing the windows has queued, before their contents are
    // grabbed.
    QApplication::processEvents();

    // The second picture is not attempted when the first could not be written.
    const bool ok = Save(formMain, folder, QStringLiteral("main-window.png")) &&
                    Save(formAbout, folder, QStringLiteral("about-window.png"));
    return ok ? 0 : 1;
}
