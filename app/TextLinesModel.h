#pragma once

#include <QAbstractListModel>
#include <QString>

#include <functional>

#include "app/TextLines.h"

namespace app {

// A list model over lines kept as UTF-8 in one buffer. A line becomes a QString only when a
// view asks for it, which it does for the few lines it shows: one item object per line made
// each refill of the long lists slow.
class TextLinesModel : public QAbstractListModel {
    Q_OBJECT

public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

protected:
    explicit TextLinesModel(QObject* parent);

    // Shows `lines` in place of every line, in one reset; a view's selection is gone
    // afterwards. `lines` gets the previous lines back, so their buffers serve the next fill.
    // `alongside` runs inside the reset, for what a model keeps beside its lines.
    void SwapLines(TextLines& lines, const std::function<void()>& alongside = {});

    const TextLines& Lines() const { return FLines; }
    // Takes one line out; the caller tells the views.
    void RemoveSwappedLine(std::size_t line) { FLines.erase(line); }
    // Whether `index` names one of the lines.
    bool HoldsLine(const QModelIndex& index) const;
    // The line `index` names; only for an index HoldsLine accepts.
    QString LineAt(const QModelIndex& index) const;

private:
    TextLines FLines;
};

}  // namespace app
