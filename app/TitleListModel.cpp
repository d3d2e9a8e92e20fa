/*
 * Answers a Qt list view from two stores: the lines of the last swap, and above them the lines
 * added since, kept newest last. Each row is therefore translated: a row below TopLineCount()
 * reads the added lines from the back, any other reads the swapped lines at row - TopLineCount().
 * Titles and IDs sit in parallel containers and must change together.
 */
#include "app/TitleListModel.h"

#include <QSize>

#include <utility>

#include "app/QtText.h"

namespace app {

TitleListModel::TitleListModel(int lineHeight, QObject* parent) : TextLinesModel(parent), FLineHeight(lineHeight) {}

void TitleListModel::SwapTitles(TextLines& lines, std::vector<std::int32_t>& ids) {
    SwapLines(lines, [&] {
        std::swap(FIds, ids);
        // The added lines belong to the contents being replaced; if kept, they would stand above
        // the new ones.
        FTopLines.clear();
        FTopIds.clear();
    });
}

void TitleListModel::AddTopLine(std::string_view title, std::int32_t id) {
    beginInsertRows(QModelIndex(), 0, 0);
    // Appending makes this row 0 because the added lines are read backwards; nothing stored has to
    // move.
    FTopLines.push_back(title);
    FTopIds.push_back(id);
    endInsertRows();
}

void TitleListModel::RemoveLine(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= LineCount()) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    const auto line = static_cast<std::size_t>(row);
    if (line < TopLineCount()) {
        // With three added lines, row 0 is index 2 and row 2 is index 0.
        const std::size_t top = TopLineCount() - 1 - line;
        FTopLines.erase(top);
        FTopIds.erase(FTopIds.begin() + static_cast<std::ptrdiff_t>(top));
    } else {
        RemoveSwappedLine(line - TopLineCount());
        FIds.erase(FIds.begin() + static_cast<std::ptrdiff_t>(line - TopLineCount()));
    }
    endRemoveRows();
}

std::int32_t TitleListModel::RecordIdAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= LineCount()) {
        return 0;
    }
    const auto line = static_cast<std::size_t>(row);
    return line < TopLineCount() ? FTopIds[TopLineCount() - 1 - line] : FIds[line - TopLineCount()];
}

int TitleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(LineCount());
}

QModelIndex TitleListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0 || parent.isValid() || static_cast<std::size_t>(row) >= LineCount()) {
        return {};
    }
    return createIndex(row, column);
}

QVariant TitleListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || static_cast<std::size_t>(index.row()) >= LineCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: {
            const auto line = static_cast<std::size_t>(index.row());
            return ToQString(line < TopLineCount() ? FTopLines[TopLineCount() - 1 - line]
                                                   : Lines()[line - TopLineCount()]);
        }
        case Qt::SizeHintRole:
            return QSize(0, FLineHeight);
        default:
            return {};
    }
}

}  // namespace app
