#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace app {

// The lines of the title list. A list view over this model stays quick with 100,000 titles,
// where one widget item per line would not.
class TitleListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TitleListModel(int lineHeight, QObject* parent = nullptr);

    // Replaces every line at once; the view's selection is gone afterwards.
    void SetTitles(QStringList titles);
    const QStringList& Titles() const { return FTitles; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QStringList FTitles;
    int FLineHeight;
};

}  // namespace app
