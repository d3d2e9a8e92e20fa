#pragma once

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ChangeJournal.h"
#include "app/FileDialog.h"
#include "app/TitleList.h"
#include "filtering/ChoiceLists.h"
#include "platform/DialogService.h"
#include "platform/FileIdentity.h"
#include "platform/LocaleServices.h"
#include "register/Register.h"

class QCloseEvent;
class TformAbout;

namespace Ui {
class TformMain;
}

namespace app {
class ChoiceListModel;
class TitleListModel;
}  // namespace app

// The main window `formMain`: it owns the register cds1, the three file dialogs and every
// control. Each command is a handler that changes the register and then brings the window in
// line through the refresh routines.
class TformMain : public QMainWindow {
    Q_OBJECT

public:
    // The dialogs and the locale must outlive the window.
    TformMain(platform::DialogService& dialogs, const platform::LocaleServices& locale, QWidget* parent = nullptr);
    ~TformMain() override;

    // The About window that "About" shows; it is created after the main window.
    void AttachAboutWindow(TformAbout& formAbout) { FAboutWindow = &formAbout; }

    reg::Register& DataSet() { return cds1; }
    std::int32_t Modified() const { return FModified; }
    // Only the value 1 counts as modified.
    bool HasUnsavedChanges() const { return FModified == 1; }
    const std::string& FileName() const { return FFileName; }
    const app::FileDialog& OpenDialog() const { return OpenDialog1; }
    const app::FileDialog& SaveDialog() const { return SaveDialog1; }
    const app::FileDialog& ExportDialog() const { return SaveDialog2; }

    // Opens a register file named on the command line exactly as "Öffnen" opens a chosen one,
    // errors in the general error box.
    void OpenFileAtStart(const std::string& fileName);
    // At a start without a file: offers back the changes to the register without a file that an
    // ended program left in its journal.
    void OfferLeftChangesAtStart();
    // The whole register was written as an emergency copy; its journal says so from now on.
    void NoteUnsavedCopy(const std::string& copyPath) { FJournal.CopyWritten(copyPath); }

    // The refresh routines.
    void MarkFilterPanel(std::string_view filterKey);
    void ShowRecord();
    void FillTitleList();
    void FillChoiceLists();

    // Whether the window may close now: asks about unsaved changes and saves as closing the
    // window does, errors in the general error box. Also what a logout asks.
    bool MayClose();

    // The handlers; each body runs guarded, so none lets an error out.
    void mnuOeffnenClick();
    void mnuSpeichernClick();
    void mnuSpeichernunterClick();
    void mnuExportierenClick();
    void mnuBeendenClick();
    void mnuAboutClick();
    void btnFirstClick();
    void btnPriorClick();
    void btnNextClick();
    void btnLastClick();
    void btnNewClick();
    void btnDeleteClick();
    void btnUebernehmenClick();
    void lbxTitelClick();
    void btnAlleClick();
    void btnAllgemeinClick();
    void cbxSpeziellChange();
    void cbxDatumChange();
    void cbxBuchstabeChange();
    void cbxStichwortChange();
    void btnSuchenClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectHandlers();
    void FitLabelsToText();
    void FormCreate();
    // Whether the window may close.
    bool FormClose();
    // Whether the calling command goes on: false when the answer Yes led to no save.
    bool AskSaveChanges();
    // "Speichern unter" without its guard; false when the dialog was cancelled.
    bool SaveAs();
    void SaveRegister(const std::string& fileName);
    // Saves to FFileName; false when the file was changed by another program since it was read
    // or written here and the user keeps that version.
    bool SaveToCurrentFile();
    // "Öffnen" after its dialog: filter off, "alle" framed, load, refresh, remember the name.
    void OpenRegisterFile(const std::string& fileName);
    void ApplyFilter(std::string filterText, std::string_view filterKey);
    // The register now is the file that FFileIdentity names: its journal starts from it, and what
    // an ended program left for it is offered back.
    void StartJournal(const std::string& fileName);
    // Says once in the run, in the general error box, that the journal could not be written.
    void ShowJournalWarning();
    // Puts the title list's highlight back on the line that FillTitleList selected when the
    // view moved it elsewhere on its own (a click below the last line, a press on a line that
    // a rebuild has just replaced).
    void KeepTitleSelection();
    // Notes the current record before a command stores it anew or deletes it, so that the
    // lists need read only what that changed.
    void NoteLeaving();

    std::unique_ptr<Ui::TformMain> FUi;
    app::TitleListModel* FTitleModel;
    // The lines read before the last fill; their buffers take the next read.
    app::TitleList FTitleRead;
    // The register when the title list's lines were last made equal to its view.
    app::TitleLinesMark FTitlesMark;
    // The record that the change since then took out, noted just before it.
    std::optional<filtering::LeavingRecord> FTitleLeaving;
    // The line that the last FillTitleList selected; -1 for none.
    int FTitleLine = -1;
    app::ChoiceListModel* FDatumModel;
    app::ChoiceListModel* FSpeziellModel;
    app::ChoiceListModel* FStichwortModel;
    // Keeps what the choice lists' sort learnt of the texts, from one fill to the next.
    filtering::ChoiceListBuilder FChoiceListBuilder;
    platform::DialogService& FDialogs;
    const platform::LocaleServices& FLocale;
    reg::Register cds1;
    std::int32_t FModified = 0;
    std::string FFileName;
    // FFileName's file as it was read or last written here; nothing when there was none.
    std::optional<platform::FileIdentity> FFileIdentity;
    app::ChangeJournal FJournal;
    app::FileDialog OpenDialog1;
    app::FileDialog SaveDialog1;
    app::FileDialog SaveDialog2;
    TformAbout* FAboutWindow = nullptr;
    std::string FProductUrl;
};
