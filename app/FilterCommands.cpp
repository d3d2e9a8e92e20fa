/*
 * Turns the text of a filter control into a filter expression and hands it, with the key of the
 * panel to mark, to ApplyFilter, which sets the filter and then brings the window up to date. The
 * command for all records takes the same steps itself, because it has to switch filtering off.
 */
#include "app/QtText.h"
#include "app/TformMain.h"
#include "filtering/FilterTexts.h"
#include "platform/qt/RunGuarded.h"
#include "ui_TformMain.h"

void TformMain::ApplyFilter(std::string filterText, std::string_view filterKey) {
    // An exception from these two calls leaves the panel mark and the shown record untouched,
    // since both are updated only afterwards.
    cds1.SetFilter(std::move(filterText));
    cds1.SetFiltered(true);
    MarkFilterPanel(filterKey);
    // The count is read only once the new filter is in force. ShowRecord comes after the move, so
    // that it shows the record moved to.
    cds1.SetRecNo(cds1.RecordCount());
    ShowRecord();
    FillTitleList();
}

void TformMain::btnAlleClick() {
    platform::RunGuarded(FDialogs, [&] {
        cds1.SetFilter("");
        cds1.SetFiltered(false);
        MarkFilterPanel("alle");
        cds1.SetRecNo(cds1.RecordCount());
        ShowRecord();
        FillTitleList();
    });
}

void TformMain::btnAllgemeinClick() {
    platform::RunGuarded(FDialogs, [&] { ApplyFilter(filtering::GeneralFilter(), "allgemein"); });
}

void TformMain::cbxSpeziellChange() {
    platform::RunGuarded(FDialogs, [&] {
        ApplyFilter(filtering::CategoryFilter(app::ToStdString(FUi->cbxSpeziell->currentText())), "speziell");
    });
}

void TformMain::cbxDatumChange() {
    platform::RunGuarded(
        FDialogs, [&] { ApplyFilter(filtering::DateFilter(app::ToStdString(FUi->cbxDatum->currentText())), "datum"); });
}

void TformMain::cbxBuchstabeChange() {
    platform::RunGuarded(FDialogs, [&] {
        ApplyFilter(filtering::TitleInitialFilter(app::ToStdString(FUi->cbxBuchstabe->currentText())), "titel");
    });
}

void TformMain::cbxStichwortChange() {
    platform::RunGuarded(FDialogs, [&] {
        ApplyFilter(filtering::KeywordFilter(app::ToStdString(FUi->cbxStichwort->currentText())), "stichwort");
    });
}

void TformMain::btnSuchenClick() {
    platform::RunGuarded(
        FDialogs, [&] { ApplyFilter(filtering::SearchFilter(app::ToStdString(FUi->ebxSuchen->text())), "suchen"); });
}
