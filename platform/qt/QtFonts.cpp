/*
 * Registers the replacement families in order of preference: Liberation Sans first, then DejaVu
 * Sans.
 */
#include "platform/qt/QtFonts.h"

#include <QFont>
#include <QStringList>

namespace platform {

void InstallFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

}  // namespace platform
