#include <QSignalBlocker>
#include <QStringList>

#include "app/QtText.h"
#include "app/RecordView.h"
#include "app/TformMain.h"
#include "app/TitleListModel.h"
#include "filtering/ChoiceLists.h"
#include "ui_TformMain.h"

namespace {

QStringList ToQStringList(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) {
        list.push_back(app::ToQString(text));
    }
    return list;
}

void FillList(QComboBox* list, const std::vector<std::string>& entries) {
    list->addItems(ToQStringList(entries));
    // Adding to an empty list would choose its first entry; the refill chooses none.
    list->setCurrentIndex(-1);
}

}  // namespace

void TformMain::ShowRecord() {
    const app::RecordDisplay shown = app::ReadRecordDisplay(cds1);
    FUi->ebxDatum->setText(app::ToQString(shown.datum));
    FUi->ebxSpeziell->setText(app::ToQString(shown.speziell));
    FUi->ebxTitel->setText(app::ToQString(shown.titel));
    FUi->ebxStichworte->setText(app::ToQString(shown.stichworte));
    FUi->ebxBeschreibung->setPlainText(app::ToQString(shown.beschreibung));
    FUi->ebxDsnr->setText(app::ToQString(shown.recNo));
    FUi->ebxDsanzahl->setText(app::ToQString(shown.recordCount));
    FUi->btnDelete->setEnabled(shown.deleteEnabled);
    FUi->btnNext->setEnabled(shown.nextLastEnabled);
    FUi->btnLast->setEnabled(shown.nextLastEnabled);
    FUi->btnPrior->setEnabled(shown.priorFirstEnabled);
    FUi->btnFirst->setEnabled(shown.priorFirstEnabled);
}

void TformMain::FillTitleList() {
    const app::TitleList list = app::ReadTitleList(cds1);
    QItemSelectionModel* selection = FUi->lbxTitel->selectionModel();
    // Selecting a line from here is no user's choice and must not start lbxTitelClick.
    const QSignalBlocker blocker(selection);
    FTitleModel->SetTitles(ToQStringList(list.titles));
    selection->clear();
    if (list.selectedLine >= 0 && list.selectedLine < FTitleModel->rowCount()) {
        const QModelIndex line = FTitleModel->index(list.selectedLine);
        selection->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
        FUi->lbxTitel->scrollTo(line);
    }
    // The view follows the selection model's signals, which were blocked.
    FUi->lbxTitel->viewport()->update();
}

void TformMain::FillChoiceLists() {
    const filtering::ChoiceLists lists = filtering::CollectChoiceLists(cds1, FLocale);
    FUi->cbxDatum->clear();
    FUi->cbxSpeziell->clear();
    FUi->cbxStichwort->clear();
    FillList(FUi->cbxDatum, lists.dates);
    FillList(FUi->cbxSpeziell, lists.categories);
    FillList(FUi->cbxStichwort, lists.keywords);
}
