/*
 * Loads Qt's base catalogue and keeps it installed in the application while its owner lives.
 */
#include "platform/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace platform {

QtTranslations::QtTranslations(const QLocale& locale) {
    FLoaded = FTranslator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (FLoaded) {
        // The application keeps this address, not a copy, so the destructor withdraws it.
        QCoreApplication::installTranslator(&FTranslator);
    }
}

QtTranslations::~QtTranslations() {
    if (FLoaded) {
        QCoreApplication::removeTranslator(&FTranslator);
    }
}

}  // namespace platform
