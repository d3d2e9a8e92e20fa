#pragma once

#include <string>
#include <vector>

#include "app/TextLinesModel.h"

namespace app {

// The entries of a drop-down list; a refill swaps the whole list in with one reset. The keyword
// list has tens of thousands of entries.
class ChoiceListModel : public TextLinesModel {
    Q_OBJECT

public:
    explicit ChoiceListModel(QObject* parent = nullptr);

    void SetEntries(const std::vector<std::string>& entries);
    void Clear();

    QVariant data(const QModelIndex& index, int role) const override;

private:
    // The entries before the last refill; their buffers take the next one.
    TextLines FSpare;
};

}  // namespace app
