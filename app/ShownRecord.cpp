/*
 * Gathers the current record's texts, its position and the button states in one value, without
 * moving the register.
 */
#include "app/ShownRecord.h"

#include "app/MemoText.h"

namespace app {

ShownRecord ReadShownRecord(const reg::Register& records) {
    ShownRecord shown;
    shown.datum = records.Text(reg::Field::Datum);
    shown.speziell = records.Text(reg::Field::Speziell);
    shown.titel = records.Text(reg::Field::Titel);
    shown.stichworte = records.Text(reg::Field::Stichworte);
    shown.beschreibung = MemoFromStored(records.AsString(reg::Field::Beschreibung));
    const int p = records.RecNo();
    const int n = records.RecordCount();
    shown.recNo = std::to_string(p);
    shown.recordCount = std::to_string(n);
    // Inequalities, not order: the -1 of a pending record enables every move.
    shown.deleteEnabled = n != 0;
    // At 5 of 5 next and last are off; at 1 of 5 prior and first are off.
    shown.nextLastEnabled = p != n && n != 0;
    shown.priorFirstEnabled = p != 1 && n != 0;
    return shown;
}

}  // namespace app
