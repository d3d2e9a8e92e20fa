#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

#include "app/TextLines.h"

namespace app {

// The lines of the title list: a snapshot of the titles as the last fill read them, kept as
// UTF-8. A line becomes a QString only when the view asks for it, which it does for the few
// lines it shows.
class TitleListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TitleListModel(int lineHeight, QObject* parent = nullptr);

    // Shows `lines` in place of every line, in one reset; the view's selection is gone
    // afterwards. `ids` names the record of each line. Both get the previous contents back,
    // so their buffers serve the next read.
    void SwapTitles(TextLines& lines, std::vector<std::int32_t>& ids);
    const TextLines& Titles() const { return FTitles; }
    // The ID of the record that a line shows; 0 for no line.
    std::int32_t RecordIdAt(int row) const;

    // The view's layout asks for the index of every line; this answers without the default's
    // virtual calls back into the model.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    TextLines FTitles;
    std::vector<std::int32_t> FIds;
    int FLineHeight;
};

}  // namespace app
