// The results pages' protocol commands: preview, printing and PDF export of the current row.
#include "ResultPages.h"

#include "PageContext.h"
#include "ProtocolPrinting.h"
#include "ResultPanel.h"
#include "ResultsTable.h"
#include "Texts.h"

#include <QMessageBox>
#include <QSettings>

bool TResultPages::CurrentProtocol(TProtocolData& data) {
    if (!OnResultsPage || !Active)
        return false;
    // The protocol shows the conclusion as the memo has it, so an edit goes in first.
    if (!Panel3->Save())
        return false;
    const TResultRow* current = Panel3->CurrentRow();
    if (!current)
        return false;
    TResultRow row = *current;
    if (row.Image.isEmpty())
        row.Image = Panel3->CurrentImage();
    TProtocolProgram program =
        Active->DefIndex() == 0 ? TProtocolProgram::Impedance : TProtocolProgram::EddyCurrent;
    // The window's picture when it shows this row; otherwise the row's own cells are drawn, so a
    // protocol never carries the map of another record.
    data = WindowProtocol(program, row, Panel3->CurrentRowPicture());
    // The laboratory's footer and the inspector, as the settings have them now.
    const TMessage logo =
        ApplyLaboratory(data, QSettings(Ctx.Paths.IniPath, QSettings::IniFormat), Ctx.ProgramDir);
    if (!logo.Id.empty())
        QMessageBox::warning(Panel3->window(), Tr("IDS_MainCaption"), MessageText(logo));
    return true;
}

void TResultPages::PrintPreviewToolButClick() {
    TDisabledWhile locked(ToolBar);
    Ctx.Guard([this] {
        TProtocolData data;
        if (CurrentProtocol(data))
            ShowProtocolReport(Panel3->window(), TProtocolOutput::Preview, data);
    });
}

void TResultPages::PrintToolButClick() {
    TDisabledWhile locked(ToolBar);
    Ctx.Guard([this] {
        TProtocolData data;
        if (CurrentProtocol(data))
            ShowProtocolReport(Panel3->window(), TProtocolOutput::Print, data,
                               DefaultPrinter ? DefaultPrinter() : QPrinterInfo());
    });
}

void TResultPages::ExportPdfClick() {
    TDisabledWhile locked(ToolBar);
    Ctx.Guard([this] {
        TProtocolData data;
        if (!CurrentProtocol(data))
            return;
        // The folder goes straight into the settings file, beside what the window keeps there.
        QSettings settings(Ctx.Paths.IniPath, QSettings::IniFormat);
        ExportProtocolPdf(Panel3->window(), settings, data,
                          [this](QFileDialog& dialog) { return Ctx.ExecFileDialog(dialog); });
    });
}
