#include "app/ExportWithoutWindow.h"

#include <exception>

#include "export/ExportRows.h"
#include "export/ExportTarget.h"
#include "export/HtmlDocument.h"
#include "platform/DialogService.h"
#include "register/Register.h"

namespace app {

int ExportWithoutWindow(const ExportRequest& request, const platform::LocaleServices& locale, std::ostream& errors) {
    try {
        reg::Register cds1(locale);
        cds1.LoadFromFile(request.registerFile);
        if (request.filter) {
            // As the filter commands do: the text first, then filtering on, which reads it.
            cds1.SetFilter(*request.filter);
            cds1.SetFiltered(true);
        }
        const exporter::ExportRows rows = exporter::CollectExportRows(cds1, locale);
        exporter::CheckExportTarget(request.target, request.registerFile);
        exporter::WriteHtmlExport(request.target, rows);
        return 0;
    } catch (const exporter::UndatedRecordError& error) {
        // A nightly job has no window in which to look for the record: its ID and title say which.
        errors << "kolvaro: " << platform::ErrorBoxText(error.what()) << '\n'
               << "kolvaro: Datensatz " << error.Id() << " „" << error.Title() << "“ hat kein gültiges Datum\n";
    } catch (const std::exception& error) {
        errors << "kolvaro: " << platform::ErrorBoxText(error.what()) << '\n';
    } catch (...) {
        errors << "kolvaro: " << platform::ErrorBoxText("Unbekannter Fehler") << '\n';
    }
    return 1;
}

}  // namespace app
