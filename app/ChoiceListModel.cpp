/*
 * Serves a shared list of strings to Qt views; a null pointer counts as an empty list, and each
 * exchange is wrapped in a model reset.
 */
#include "app/ChoiceListModel.h"

#include <utility>

#include "app/QtText.h"

namespace app {

ChoiceListModel::ChoiceListModel(QObject* parent) : QAbstractListModel(parent) {}

void ChoiceListModel::SetEntries(std::shared_ptr<const filtering::ChoiceEntries> entries) {
    beginResetModel();
    FEntries = std::move(entries);
    endResetModel();
}

void ChoiceListModel::Clear() {
    SetEntries(nullptr);
}

int ChoiceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !FEntries ? 0 : static_cast<int>(FEntries->size());
}

QVariant ChoiceListModel::data(const QModelIndex& index, int role) const {
    // rowCount() is 0 while FEntries is null, so this check also guards the dereference below.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return ToQString((*FEntries)[static_cast<std::size_t>(index.row())]);
        default:
            return {};
    }
}

}  // namespace app
