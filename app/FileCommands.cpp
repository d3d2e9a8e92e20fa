#include <filesystem>
#include <system_error>

#include "app/BusyCursor.h"
#include "app/EmergencySave.h"
#include "app/JournalRecovery.h"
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
        std::error_code error;
        if (!std::filesystem::exists(fileName, error) && !error) {
            // As in an editor: a name that is not yet a file is the file "Speichern" creates.
            FUi->mnuSpeichern->setEnabled(true);
            FFileName = fileName;
            FFileIdentity.reset();
            StartJournal(fileName);
            return;
        }
        try {
            OpenRegisterFile(fileName);
        } catch (...) {
            // A failed load closes the register; at start that would leave a window in which
            // no command works, so the empty register of the start comes back.
            cds1.Open(reg::RegisterImage());
            throw;
        }
    });
}

void TformMain::OpenRegisterFile(const std::string& fileName) {
    const app::BusyCursor busy;
    cds1.SetFilter("");
    cds1.SetFiltered(false);
    MarkFilterPanel("alle");
    // Taken before reading, so that a change while the file is read counts as another's.
    const std::optional<platform::FileIdentity> identity = platform::IdentityOf(fileName);
    cds1.LoadFromFile(fileName);
    FUi->mnuSpeichern->setEnabled(true);
    FUi->mnuSpeichernunter->setEnabled(true);
    FUi->mnuExportieren->setEnabled(true);
    cds1.SetRecNo(cds1.RecordCount());
    ShowRecord();
    FillChoiceLists();
    FillTitleList();
    FFileName = fileName;
    FFileIdentity = identity;
    StartJournal(fileName);
}

void TformMain::OfferLeftChangesAtStart() {
    platform::RunGuarded(FDialogs, [&] { StartJournal(FFileName); });
}

void TformMain::StartJournal(const std::string& fileName) {
    FJournal.StartFrom(fileName, FFileIdentity);
    std::optional<reg::RegisterImage> taken =
        app::OfferLeftChanges(cds1, fileName, FJournal, app::UnsavedCopyPlaces(fileName), FDialogs, FLocale);
    if (!taken) {
        return;
    }
    // As after "Öffnen", with the changes not yet saved.
    const app::BusyCursor busy;
    cds1.Open(std::move(*taken));
    cds1.SetRecNo(cds1.RecordCount());
    ShowRecord();
    FillChoiceLists();
    FillTitleList();
    FModified = 1;
}

void TformMain::ShowJournalWarning() {
    if (const std::optional<std::string> warning = FJournal.TakeWarning()) {
        platform::ShowErrorBox(FDialogs, platform::ErrorBoxText(*warning));
    }
}

void TformMain::mnuSpeichernClick() {
    platform::RunGuarded(FDialogs, [&] {
        if (FFileName.empty()) {
            // A single CR between the lines; the box shows it as a line break.
            platform::ShowPlainMessage(FDialogs, "Speichern nicht möglich.\rEvtl. \"Speichern unter\" wählen");
            return;
        }
        if (SaveToCurrentFile()) {
            FModified = 0;
        }
    });
}

void TformMain::mnuSpeichernunterClick() {
    platform::RunGuarded(FDialogs, [&] { SaveAs(); });
}

bool TformMain::SaveAs() {
    FUi->mnuSpeichern->setEnabled(true);
    // A closed register has nothing to write; asking for a name first would only hide that.
    cds1.CheckActive();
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
    // The register writes nothing while closed; saying so keeps a failure from passing for a save.
    cds1.CheckActive();
    // Saving drops a pending new record; it is begun again so that the boxes, which still show
    // it, and the record that "Übernehmen" stores stay one.
    app::KeepingPendingRecord(cds1, [&] { cds1.SaveToFile(fileName); });
    FFileIdentity = platform::IdentityOf(fileName);
    FJournal.StartFrom(fileName, FFileIdentity);
}

bool TformMain::SaveToCurrentFile() {
    cds1.CheckActive();
    // As editors do: a version that another program saved since is replaced only when the user
    // says so. A file that has gone loses nothing by the save.
    const std::optional<platform::FileIdentity> now = platform::IdentityOf(FFileName);
    if (now && now != FFileIdentity &&
        !platform::AskConfirmation(FDialogs, "Die Datei " + FFileName +
                                                 " wurde seit dem Öffnen von einem anderen Programm geändert. Trotzdem "
                                                 "speichern und die andere Fassung ersetzen?")) {
        return false;
    }
    SaveRegister(FFileName);
    return true;
}

bool TformMain::AskSaveChanges() {
    if (!HasUnsavedChanges()) {
        return true;
    }
    if (platform::AskQuestion(FDialogs, "Die Daten speichern?")) {
        // A cancelled "Speichern unter", or another program's version kept, is a save that did
        // not happen: the changes stay marked and the calling command ends, as after a failed save.
        if (!FFileName.empty() ? !SaveToCurrentFile() : !SaveAs()) {
            return false;
        }
    } else {
        FJournal.Discard();
    }
    FModified = 0;
    return true;
}

bool TformMain::FormClose() {
    if (!AskSaveChanges()) {
        return false;
    }
    FJournal.Discard();
    return true;
}
