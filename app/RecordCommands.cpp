/*
 * Carries out the window's record commands: moving through the register, beginning, deleting and
 * storing a record, and jumping to the one picked in the title list. Each handler runs inside
 * RunGuarded, changes the position or content of cds1 first and only then refreshes the boxes and
 * lists from it. Deleting a stored record and storing one are also noted in FJournal after cds1
 * has taken the change, and FModified is set so that the change counts as unsaved.
 */
#include "app/MemoText.h"
#include "app/QtText.h"
#include "app/RecordPositions.h"
#include "app/TformMain.h"
#include "app/TitleListModel.h"
#include "platform/qt/RunGuarded.h"
#include "ui_TformMain.h"

void TformMain::btnFirstClick() {
    platform::RunGuarded(FDialogs, [&] {
        cds1.First();
        ShowRecord();
        FillTitleList();
    });
}

void TformMain::btnPriorClick() {
    platform::RunGuarded(FDialogs, [&] {
        cds1.Prior();
        ShowRecord();
        FillTitleList();
    });
}

void TformMain::btnNextClick() {
    platform::RunGuarded(FDialogs, [&] {
        cds1.Next();
        ShowRecord();
        FillTitleList();
    });
}

void TformMain::btnLastClick() {
    platform::RunGuarded(FDialogs, [&] {
        cds1.Last();
        ShowRecord();
        FillTitleList();
    });
}

void TformMain::btnNewClick() {
    platform::RunGuarded(FDialogs, [&] {
        // The filter goes before Append(), so the new record is begun with the whole register in
        // view, and the panel is marked to match.
        cds1.SetFilter("");
        cds1.SetFiltered(false);
        MarkFilterPanel("alle");
        cds1.Append();
        // The title list keeps the lines of its last rebuild.
        ShowRecord();
    });
}

void TformMain::btnDeleteClick() {
    platform::RunGuarded(FDialogs, [&] {
        if (!platform::AskConfirmation(FDialogs, "Den Eintrag wirklich löschen?")) {
            return;
        }
        if (cds1.RecordCount() == 0) {
            return;
        }
        // Position and ID are read before Delete(), since afterwards the current record is no
        // longer the deleted one.
        const int p0 = cds1.RecNo();
        // A pending new record is only dropped; the stored records stay as they were.
        const bool removesRecord = cds1.State() != reg::RegisterState::Inserting;
        const std::int32_t id = cds1.CurrentRecord() != nullptr ? cds1.CurrentRecord()->ID : 0;
        NoteLeaving();
        cds1.Delete();
        if (removesRecord) {
            FJournal.Deleted(id, cds1.AutoIncValue());
        }
        FModified = 1;
        cds1.SetFiltered(false);
        ShowRecord();
        FillChoiceLists();
        // Filtering is on again before RecordCount() is read, so the new position is worked out
        // from the records then in view.
        cds1.SetFiltered(true);
        cds1.SetRecNo(app::PositionAfterDelete(p0, cds1.RecordCount()));
        ShowRecord();
        FillTitleList();
        ShowJournalWarning();
    });
}

void TformMain::btnUebernehmenClick() {
    platform::RunGuarded(FDialogs, [&] {
        const QString datum = FUi->ebxDatum->text();
        const QString titel = FUi->ebxTitel->text();
        const QString stichworte = FUi->ebxStichworte->text();
        const QString beschreibung = FUi->ebxBeschreibung->toPlainText();
        // Checked before Edit(), so a missing title leaves register and journal untouched.
        if (titel.isEmpty()) {
            platform::ShowPlainMessage(FDialogs, "Du musst einen Titel eingeben");
            return;
        }
        NoteLeaving();
        cds1.Edit();
        // An empty date, keyword or description box writes nothing to its field; Titel and
        // Speziell are written in every case.
        if (!datum.isEmpty()) {
            cds1.SetFieldValues("Datum", app::ToStdString(datum));
        }
        cds1.SetFieldValues("Titel", app::ToStdString(titel));
        cds1.SetFieldValues("Speziell", app::ToStdString(FUi->ebxSpeziell->text()));
        if (!stichworte.isEmpty()) {
            cds1.SetFieldValues("Stichworte", app::ToStdString(stichworte));
        }
        if (!beschreibung.isEmpty()) {
            cds1.SetFieldValues("Beschreibung", app::StoredFromMemo(app::ToStdString(beschreibung)));
        }
        cds1.Post();
        // Must follow Post(): the journal takes the stored record from the end of AllRecords().
        FJournal.Stored(cds1.AllRecords().back(), cds1.AutoIncValue());
        cds1.SetRecNo(cds1.RecordCount());
        const bool storedInView = app::StoredRecordIsLastInView(cds1);
        FillChoiceLists();
        FillTitleList();
        // The filter in force took the stored record out of the view: the boxes must show the
        // record that is now current, or the next "Übernehmen" would write them into it.
        if (!storedInView) {
            ShowRecord();
        }
        FModified = 1;
        // Comes last, so the box opens over a window that already shows the stored state.
        ShowJournalWarning();
    });
}

void TformMain::lbxTitelClick() {
    platform::RunGuarded(FDialogs, [&] {
        const int n = cds1.RecordCount();
        const QModelIndex current = FUi->lbxTitel->selectionModel()->currentIndex();
        const int i = current.isValid() ? current.row() : -1;
        // The line names its record; the view may have changed since the list was filled.
        const int position = i < 0 ? 0 : app::PositionOfRecord(cds1, FTitleModel->RecordIdAt(i), n - i);
        cds1.SetRecNo(position != 0 ? position : n - i);
        ShowRecord();
        FillTitleList();
    });
}
