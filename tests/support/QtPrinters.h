#pragma once

#include <QString>

#include <ostream>

QT_BEGIN_NAMESPACE
// Found by argument-dependent lookup, so a failing comparison shows the text, not its bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
