#include "app/BusyCursor.h"
#include "app/PendingRecord.h"
#include "app/TformMain.h"
#include "platform/qt/RunGuarded.h"
#include "ui_TformMain.h"

void TformMain::mnuOeffnenClick() {
    platform::RunGuarded(FDialogs, [&] {
        if (!AskSaveChanges()) {
            return;
        }
        const std::optional<std::string> fileName = OpenDialog1.Execute(FDialogs);
        if (!fileName) {
            return;
        }
        OpenRegisterFile(*fileName);
    });
}

void TformMain::OpenFileAtStart(const std::string& fileName) {
    platform::RunGuarded(FDialogs, [&] {
        // The dialog would have shown the file, so it shows it next time.
        OpenDialog1.Remember(fileName);
        OpenRegisterFile(fileName);
    });
}

void TformMain::OpenRegisterFile(const std::string& fileName) {
    const app::BusyCursor busy;
    cds1.SetFilter("");
    cds1.SetFiltered(false);
    MarkFilterPanel("alle");
    cds1.LoadFromFile(fileName);
    FUi->mnuSpeichern->setEnabled(true);
    FUi->mnuSpeichernunter->setEnabled(true);
    FUi->mnuExportieren->setEnabled(true);
    cds1.SetRecNo(cds1.RecordCount());
    ShowRecord();
    FillChoiceLists();
    FillTitleList();
    FFileName = fileName;
}

void TformMain::mnuSpeichernClick() {
    platform::RunGuarded(FDialogs, [&] {
        if (FFileName.empty()) {
            // A single CR between the lines; the box shows it as a line break.
            platform::ShowPlainMessage(FDialogs, "Speichern nicht möglich.\rEvtl. \"Speichern unter\" wählen");
            return;
        }
        SaveRegister(FFileName);
        FModified = 0;
    });
}

void TformMain::mnuSpeichernunterClick() {
    platform::RunGuarded(FDialogs, [&] { SaveAs(); });
}

bool TformMain::SaveAs() {
    FUi->mnuSpeichern->setEnabled(true);
    const std::optional<std::string> fileName = SaveDialog1.Execute(FDialogs);
    if (!fileName) {
        return false;
    }
    SaveRegister(*fileName);
    FFileName = *fileName;
    FModified = 0;
    return true;
}

void TformMain::SaveRegister(const std::string& fileName) {
    // Saving drops a pending new record; it is begun again so that the boxes, which still show
    // it, and the record that "Übernehmen" stores stay one.
    app::KeepingPendingRecord(cds1, [&] { cds1.SaveToFile(fileName); });
}

bool TformMain::AskSaveChanges() {
    if (!HasUnsavedChanges()) {
        return true;
    }
    if (platform::AskQuestion(FDialogs, "Die Daten speichern?")) {
        if (!FFileName.empty()) {
            SaveRegister(FFileName);
        } else if (!SaveAs()) {
            // A cancelled "Speichern unter" is a save that did not happen: the changes stay
            // marked and the calling command ends, as after a failed save.
            return false;
        }
    }
    FModified = 0;
    return true;
}

bool TformMain::FormClose() {
    return AskSaveChanges();
}
