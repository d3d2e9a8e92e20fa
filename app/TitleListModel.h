#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/TextLinesModel.h"

namespace app {

// The lines of the title list: a snapshot of the titles as the last fill read them, and the
// record each names, with the lines of records added since above them.
class TitleListModel final : public TextLinesModel {
    Q_OBJECT

public:
    explicit TitleListModel(int lineHeight, QObject* parent = nullptr);

    // Shows `lines` in place of every line, in one reset; the view's selection is gone
    // afterwards. `ids` names the record of each line. Both get the previous contents back,
    // so their buffers serve the next read.
    void SwapTitles(TextLines& lines, std::vector<std::int32_t>& ids);
    // Puts a line above all others, for a record added to the view: a view told of one
    // inserted row lays out again without reading every line anew.
    void AddTopLine(std::string_view title, std::int32_t id);
    // Takes one line out, for a record gone from the view.
    void RemoveLine(int row);
    // The ID of the record that a line shows; 0 for no line.
    std::int32_t RecordIdAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The view's layout asks for the index of every line; this answers without the default's
    // virtual calls back into the model.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    // How many lines lie above those of the last swap.
    std::size_t TopLineCount() const { return FTopIds.size(); }
    // rowCount without a virtual call: the layout asks for every line's index.
    std::size_t LineCount() const { return FTopIds.size() + Lines().size(); }

    std::vector<std::int32_t> FIds;
    // The lines added since the last swap, the newest last; they stand above FIds' lines.
    TextLines FTopLines;
    std::vector<std::int32_t> FTopIds;
    int FLineHeight;
};

}  // namespace app
