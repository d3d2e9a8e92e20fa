#include "app/DocumentsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace app {

std::string DocumentsFolder() {
    // Qt names the folder even when it does not exist (a fresh account, a server).
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        return documents.toStdString();
    }
    return QDir::homePath().toStdString();
}

}  // namespace app
