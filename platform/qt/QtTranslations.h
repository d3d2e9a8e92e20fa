#pragma once

#include <QTranslator>

class QLocale;

namespace platform {

// Qt's own texts (file dialogs, the edit boxes' context menus) in the language of `locale`,
// from the system's Qt translations, for as long as the object lives. The program's own texts
// are German already and are not translated.
class QtTranslations {
public:
    explicit QtTranslations(const QLocale& locale);
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // False when the system has no translation for the language (or it is English).
    bool Loaded() const { return FLoaded; }

private:
    QTranslator FTranslator;
    bool FLoaded = false;
};

}  // namespace platform
