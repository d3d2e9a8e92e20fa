#pragma once

#include <cstdint>
#include <vector>

#include "app/TextLinesModel.h"

namespace app {

// The lines of the title list: a snapshot of the titles as the last fill read them, and the
// record each names.
class TitleListModel : public TextLinesModel {
    Q_OBJECT

public:
    explicit TitleListModel(int lineHeight, QObject* parent = nullptr);

    // Shows `lines` in place of every line, in one reset; the view's selection is gone
    // afterwards. `ids` names the record of each line. Both get the previous contents back,
    // so their buffers serve the next read.
    void SwapTitles(TextLines& lines, std::vector<std::int32_t>& ids);
    // The ID of the record that a line shows; 0 for no line.
    std::int32_t RecordIdAt(int row) const;

    // The view's layout asks for the index of every line; this answers without the default's
    // virtual calls back into the model.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<std::int32_t> FIds;
    int FLineHeight;
};

}  // namespace app
