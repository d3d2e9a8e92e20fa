#include "app/TitleListModel.h"

#include <QSize>

namespace app {

TitleListModel::TitleListModel(int lineHeight, QObject* parent) : QAbstractListModel(parent), FLineHeight(lineHeight) {}

void TitleListModel::SetTitles(QStringList titles) {
    beginResetModel();
    FTitles = std::move(titles);
    endResetModel();
}

int TitleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FTitles.size());
}

QVariant TitleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FTitles.size()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return FTitles[index.row()];
        case Qt::SizeHintRole:
            return QSize(0, FLineHeight);
        default:
            return {};
    }
}

}  // namespace app
