#pragma once

#include "app/TextLinesModel.h"

namespace app {

// The lines of the title list: a snapshot of the titles as the last fill read them.
class TitleListModel : public TextLinesModel {
    Q_OBJECT

public:
    explicit TitleListModel(int lineHeight, QObject* parent = nullptr);

    // Shows `lines` in place of every line, in one reset; the view's selection is gone
    // afterwards. `lines` gets the previous lines back, so their buffers serve the next read.
    void SwapTitles(TextLines& lines) { SwapLines(lines); }

    // The view's layout asks for the index of every line; this answers without the default's
    // virtual calls back into the model.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int FLineHeight;
};

}  // namespace app
