/*
 * Brings the main window's controls in line with the register cds1: the record fields and buttons,
 * the title list and the three choice lists. NoteLeaving has to run before a command stores or
 * deletes the current record. FillTitleList then compares the register with the mark left by its
 * last run, rereads every title or changes only one record's line, and leaves a new mark. The line
 * it selects is kept in FTitleLine, which KeepTitleSelection restores when the view moves the
 * highlight.
 */
#include <QComboBox>
#include <QListView>
#include <QSignalBlocker>

#include <memory>
#include <string>
#include <vector>

#include "app/ChoiceListModel.h"
#include "app/QtText.h"
#include "app/ShownRecord.h"
#include "app/TformMain.h"
#include "app/TitleList.h"
#include "app/TitleListModel.h"
#include "filtering/ChoiceLists.h"
#include "ui_TformMain.h"

namespace {

void FillList(QComboBox* list, app::ChoiceListModel* model,
              const std::shared_ptr<const filtering::ChoiceEntries>& entries) {
    model->SetEntries(entries);
    // A filled list would show its first entry; the refill chooses none.
    list->setCurrentIndex(-1);
}

}  // namespace

void TformMain::ShowRecord() {
    const app::ShownRecord shown = app::ReadShownRecord(cds1);
    FUi->ebxDatum->setText(app::ToQString(shown.datum));
    FUi->ebxSpeziell->setText(app::ToQString(shown.speziell));
    FUi->ebxTitel->setText(app::ToQString(shown.titel));
    FUi->ebxStichworte->setText(app::ToQString(shown.stichworte));
    // Set as plain text, so characters that look like markup appear as they are stored.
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
    // While the records in view are those the lines were read from, the lines stay; after one
    // record added, stored anew or deleted only its line changes, so the view lays out again
    // without every title being read.
    const app::TitleLinesStep step = app::TellTitleLinesChange(cds1, FTitlesMark, FTitleLeaving);
    const app::TitleLinesChange change = step.change;
    // The note describes one change only; kept longer, it would be held against a later change it
    // does not belong to.
    FTitleLeaving.reset();
    int selectedLine = -1;
    if (change == app::TitleLinesChange::Unknown) {
        app::ReadTitleList(cds1, FTitleRead);
        selectedLine = FTitleRead.selectedLine;
    } else {
        selectedLine = app::SelectedTitleLine(cds1);
    }
    QListView* view = FUi->lbxTitel;
    QItemSelectionModel* selection = view->selectionModel();
    // Selecting a line from here is no user's choice and must not start lbxTitelClick.
    const QSignalBlocker blocker(selection);
    if (change == app::TitleLinesChange::Unknown) {
        FTitleModel->SwapTitles(FTitleRead.titles, FTitleRead.ids);
    } else if (change != app::TitleLinesChange::None) {
        // A record stored anew passes through both steps: its old line goes, then it returns on
        // top. The removal comes first because step.line counts the lines before a new top line
        // would shift them by one.
        if (change != app::TitleLinesChange::AddedOnTop) {
            FTitleModel->RemoveLine(step.line);
        }
        if (change != app::TitleLinesChange::TakenOut) {
            const reg::Record* added = cds1.RecordAt(cds1.RecordCount());
            FTitleModel->AddTopLine(app::TitleLineOf(added), added->ID);
        }
    }
    FTitlesMark = app::MarkTitleLines(cds1);
    selection->clear();
    FTitleLine = -1;
    // A line of -1 or one past the model's end selects nothing, and FTitleLine stays -1.
    if (selectedLine >= 0 && selectedLine < FTitleModel->rowCount()) {
        FTitleLine = selectedLine;
        const QModelIndex line = FTitleModel->index(selectedLine);
        selection->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
        view->scrollTo(line);
    }
    // The view follows the selection model's signals, which were blocked.
    view->viewport()->update();
}

void TformMain::KeepTitleSelection() {
    QItemSelectionModel* selection = FUi->lbxTitel->selectionModel();
    const QModelIndexList selected = selection->selectedRows();
    // In order means no selected row when FTitleLine is -1, otherwise exactly that one row.
    if (FTitleLine < 0 ? selected.isEmpty() : selected.size() == 1 && selected.front().row() == FTitleLine) {
        return;
    }
    // The selection model's selectionChanged signal leads back to this method, so correcting the
    // selection unblocked would call it again.
    const QSignalBlocker blocker(selection);
    if (FTitleLine < 0) {
        selection->clearSelection();
    } else {
        selection->select(FTitleModel->index(FTitleLine), QItemSelectionModel::ClearAndSelect);
    }
    FUi->lbxTitel->viewport()->update();
}

void TformMain::NoteLeaving() {
    FChoiceListBuilder.NoteLeaving(cds1);
    FTitleLeaving = filtering::NoteLeavingRecord(cds1);
}

void TformMain::FillChoiceLists() {
    const filtering::SharedChoiceLists& lists = FChoiceListBuilder.Collect(cds1, FLocale);
    FDatumModel->Clear();
    FSpeziellModel->Clear();
    FStichwortModel->Clear();
    FillList(FUi->cbxDatum, FDatumModel, lists.dates);
    FillList(FUi->cbxSpeziell, FSpeziellModel, lists.categories);
    FillList(FUi->cbxStichwort, FStichwortModel, lists.keywords);
}
