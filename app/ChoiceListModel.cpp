#include "app/ChoiceListModel.h"

#include <utility>

#include "app/QtText.h"

namespace app {

ChoiceListModel::ChoiceListModel(QObject* parent) : QAbstractListModel(parent) {}

void ChoiceListModel::SetEntries(const std::vector<std::string>& entries) {
    FSpare.clear();
    FSpare.reserve(entries.size());
    for (const std::string& entry : entries) {
        FSpare.push_back(entry);
    }
    ShowSpare();
}

void ChoiceListModel::Clear() {
    FSpare.clear();
    ShowSpare();
}

void ChoiceListModel::ShowSpare() {
    beginResetModel();
    std::swap(FEntries, FSpare);
    endResetModel();
}

int ChoiceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FEntries.size());
}

QVariant ChoiceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= FEntries.size()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return ToQString(FEntries[static_cast<std::size_t>(index.row())]);
        default:
            return {};
    }
}

}  // namespace app
