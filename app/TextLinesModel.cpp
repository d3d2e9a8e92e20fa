/*
 * Answers a view's queries from one TextLines buffer, which is replaced only inside a model reset.
 */
#include "app/TextLinesModel.h"

#include <utility>

#include "app/QtText.h"

namespace app {

TextLinesModel::TextLinesModel(QObject* parent) : QAbstractListModel(parent) {}

void TextLinesModel::SwapLines(TextLines& lines, const std::function<void()>& alongside) {
    beginResetModel();
    std::swap(FLines, lines);
    if (alongside) {
        alongside();
    }
    endResetModel();
}

int TextLinesModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a line, as parent, has no rows.
    return parent.isValid() ? 0 : static_cast<int>(FLines.size());
}

bool TextLinesModel::HoldsLine(const QModelIndex& index) const {
    // Also rejects a row past the end, as an index kept from a longer fill has.
    return index.isValid() && static_cast<std::size_t>(index.row()) < FLines.size();
}

QString TextLinesModel::LineAt(const QModelIndex& index) const {
    return ToQString(FLines[static_cast<std::size_t>(index.row())]);
}

}  // namespace app
