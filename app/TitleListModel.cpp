#include "app/TitleListModel.h"

#include <QSize>

#include <utility>

#include "app/QtText.h"

namespace app {

TitleListModel::TitleListModel(int lineHeight, QObject* parent) : QAbstractListModel(parent), FLineHeight(lineHeight) {}

void TitleListModel::SwapTitles(TextLines& lines, std::vector<std::int32_t>& ids) {
    beginResetModel();
    std::swap(FTitles, lines);
    std::swap(FIds, ids);
    endResetModel();
}

std::int32_t TitleListModel::RecordIdAt(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < FIds.size() ? FIds[static_cast<std::size_t>(row)] : 0;
}

QModelIndex TitleListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0 || parent.isValid() || static_cast<std::size_t>(row) >= FTitles.size()) {
        return {};
    }
    return createIndex(row, column);
}

int TitleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FTitles.size());
}

QVariant TitleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= FTitles.size()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return ToQString(FTitles[static_cast<std::size_t>(index.row())]);
        case Qt::SizeHintRole:
            return QSize(0, FLineHeight);
        default:
            return {};
    }
}

}  // namespace app
