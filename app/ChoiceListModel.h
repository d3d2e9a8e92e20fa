#pragma once

#include <QAbstractListModel>

#include <memory>

#include "filtering/ChoiceEntries.h"

namespace app {

// The entries of a drop-down list, shared with the choice-list builder that made them; a refill
// swaps the whole list in with one reset. The keyword list has tens of thousands of entries, and
// an entry becomes a QString only when a view asks for it.
class ChoiceListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ChoiceListModel(QObject* parent = nullptr);

    void SetEntries(std::shared_ptr<const filtering::ChoiceEntries> entries);
    void Clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::shared_ptr<const filtering::ChoiceEntries> FEntries;  // null for none
};

}  // namespace app
