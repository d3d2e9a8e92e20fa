/*
 * Fills a drop-down list by copying the entries into FSpare and swapping that with the shown
 * lines, so refilling and clearing both end in SwapLines.
 */
#include "app/ChoiceListModel.h"

namespace app {

ChoiceListModel::ChoiceListModel(QObject* parent) : TextLinesModel(parent) {}

void ChoiceListModel::SetEntries(const std::vector<std::string>& entries) {
    FSpare.clear();
    FSpare.reserve(entries.size());
    for (const std::string& entry : entries) {
        FSpare.push_back(entry);
    }
    SwapLines(FSpare);
}

void ChoiceListModel::Clear() {
    FSpare.clear();
    SwapLines(FSpare);
}

QVariant ChoiceListModel::data(const QModelIndex& index, int role) const {
    // Checked first, so that LineAt is asked only for an index that holds a line.
    if (!HoldsLine(index)) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return LineAt(index);
        default:
            return {};
    }
}

}  // namespace app
