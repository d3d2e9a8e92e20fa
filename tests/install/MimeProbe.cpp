// Prints the MIME type that Qt's database gives each file named on the command line,
// one "NAME TYPE" line per file, NAME being the file's base name.
#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QMimeDatabase database;
    QTextStream out(stdout);
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        out << QFileInfo(arguments.at(i)).fileName() << u' ' << database.mimeTypeForFile(arguments.at(i)).name()
            << u'\n';
    }
    return 0;
}
