/*
 * Adds a record ID to each line; titles and IDs are exchanged inside the same reset, so whoever
 * reacts to its end finds both from one fill.
 */
#include "app/TitleListModel.h"

#include <QSize>

#include <utility>

namespace app {

TitleListModel::TitleListModel(int lineHeight, QObject* parent) : TextLinesModel(parent), FLineHeight(lineHeight) {}

void TitleListModel::SwapTitles(TextLines& lines, std::vector<std::int32_t>& ids) {
    SwapLines(lines, [&] { std::swap(FIds, ids); });
}

std::int32_t TitleListModel::RecordIdAt(int row) const {
    // Row -1, which an invalid index reports, gives 0.
    return row >= 0 && static_cast<std::size_t>(row) < FIds.size() ? FIds[static_cast<std::size_t>(row)] : 0;
}

QModelIndex TitleListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0 || parent.isValid() || static_cast<std::size_t>(row) >= Lines().size()) {
        return {};
    }
    return createIndex(row, column);
}

QVariant TitleListModel::data(const QModelIndex& index, int role) const {
    if (!HoldsLine(index)) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return LineAt(index);
        case Qt::SizeHintRole:
            // Given a size here, Qt's default delegate measures no text, so layout converts no
            // title to a QString.
            return QSize(0, FLineHeight);
        default:
            return {};
    }
}

}  // namespace app
