#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

#include "app/TextLines.h"

namespace app {

// The entries of a drop-down list. A refill swaps the whole list in with one reset, and an
// entry becomes a QString only when the box or its popup asks for it: the keyword list has
// tens of thousands of entries, and one item object per entry made each refill slow.
class ChoiceListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ChoiceListModel(QObject* parent = nullptr);

    void SetEntries(const std::vector<std::string>& entries);
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void ShowSpare();

    TextLines FEntries;
    // The entries before the last refill; their buffers take the next one.
    TextLines FSpare;
};

}  // namespace app
