#include "app/PendingRecord.h"
#include "app/TformMain.h"
#include "export/ExportRows.h"
#include "export/ExportTarget.h"
#include "export/HtmlDocument.h"
#include "platform/qt/RunGuarded.h"

void TformMain::mnuExportierenClick() {
    platform::RunGuarded(FDialogs, [&] {
        exporter::ExportRows rows;
        // The walk through the records in view drops a pending new record; it is begun again
        // afterwards (also before a date error is shown), since the boxes still show it.
        app::KeepingPendingRecord(cds1, [&] { rows = exporter::CollectExportRows(cds1, FLocale); });
        // The rows point into the records, which the modal dialog leaves as they are.
        SaveDialog2.StartBeside(FFileName);
        const std::optional<std::string> fileName = SaveDialog2.Execute(FDialogs);
        if (!fileName) {
            return;
        }
        // The dialog's question before replacing a file does not make a register an export.
        exporter::CheckExportTarget(*fileName, FFileName);
        exporter::WriteHtmlExport(*fileName, rows, FProductUrl);
    });
}
