// The results pages' commands over several rows: the protocols of many rows at once, and the
// other inspections of the current row's part.
#include "ResultPages.h"

#include "PageContext.h"
#include "ProtocolBatch.h"
#include "ProtocolBatchDialog.h"
#include "ProtocolPrinting.h"
#include "ResultPanel.h"
#include "ResultsTable.h"
#include "SameObjectDialog.h"
#include "Texts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSettings>

#include <algorithm>

namespace {

// The progress window of a run: the page being drawn, and Cancel between two pages.
class TBatchProgress {
public:
    // The bar runs from 0 to the number of pages. The Cancel text comes from Qt's own translation
    // context for QProgressDialog, so it reads as that dialog's standard button.
    TBatchProgress(QWidget* owner, int64_t total)
        : Dialog(QString(), QApplication::translate("QProgressDialog", "Cancel"), 0, int(total), owner) {
        Dialog.setObjectName("BatchProgress");
        Dialog.setWindowTitle(Tr("IDS_BatchProtocols"));
        Dialog.setWindowModality(Qt::WindowModal);
        // With auto reset and auto close off, the window is not reset or hidden when the value
        // reaches the maximum. It stays until the object goes out of scope.
        Dialog.setAutoReset(false);
        Dialog.setAutoClose(false);
        // The window appears only after 300 ms, so a run of a few pages does not flash one.
        Dialog.setMinimumDuration(300);
    }
    // The callback captures this, so it may only be used while this progress object is alive. Each
    // caller keeps the object in the same scope as the run.
    TProtocolBatch::TStepFn Step() {
        return [this](int64_t done, int64_t total) {
            // The label shows the page now being drawn, counted from one. With total 5, done 0
            // gives "1 of 5", and done 5 gives min(6, 5) = 5, so the label never passes the total.
            Dialog.setLabelText(TrFormat(
                "IDS_BatchProgress", {QString::number(std::min(done + 1, total)), QString::number(total)}));
            Dialog.setValue(int(done));
            // Cancel is pressed between two pages.
            QApplication::processEvents();
            // Returns false once Cancel was pressed; that is how the run learns to stop.
            return !Dialog.wasCanceled();
        };
    }

private:
    QProgressDialog Dialog;
};

} // namespace

void TResultPages::BatchProtocolsClick() {
    // The tool bar stays disabled for the whole command, dialogs included, until locked leaves
    // scope.
    TDisabledWhile locked(ToolBar);
    Ctx.Guard([this] {
        TResultsTable* table = Panel3->Table();
        // An edited conclusion goes in first: the protocols carry what the box shows.
        if (!OnResultsPage || !Active || !table || !Panel3->Save())
            return;
        // Both lists are taken before the dialog, so the counts it offers match the rows used
        // afterwards.
        const std::vector<int64_t> selected = Panel3->SelectedSeqs(), shown = Panel3->ShownSeqs();
        QWidget* owner = Panel3->window();
        TProtocolBatchDialog dialog(int(selected.size()), int(shown.size()), owner);
        // A set RunBatchDialog replaces exec; its true return stands for an accepted dialog.
        if (!(RunBatchDialog ? RunBatchDialog(dialog) : dialog.exec() == QDialog::Accepted))
            return;
        std::vector<int64_t> seqs = dialog.Rows() == TProtocolBatchDialog::TRows::Selected ? selected : shown;
        // For example, Selected chosen while no row is selected: nothing is produced.
        if (seqs.empty())
            return;
        // Page definition 0 gives the impedance protocol; any other index gives the eddy-current
        // one.
        const TProtocolProgram program =
            Active->DefIndex() == 0 ? TProtocolProgram::Impedance : TProtocolProgram::EddyCurrent;
        TProtocolBatch batch(*table, program, std::move(seqs));
        // The laboratory's footer and the inspector, as the settings have them now.
        const TMessage logo = ApplyLaboratory(
            batch.Laboratory, QSettings(Ctx.Paths.IniPath, QSettings::IniFormat), Ctx.ProgramDir);
        // A logo problem is only a warning; the run goes on with whatever ApplyLaboratory filled
        // in.
        if (!logo.Id.empty())
            QMessageBox::warning(owner, Tr("IDS_MainCaption"), MessageText(logo));

        switch (dialog.Output()) {
        case TProtocolBatchDialog::TOutput::Pdf: {
            QSettings settings(Ctx.Paths.IniPath, QSettings::IniFormat);
            QString folder = settings.value(ProtocolPdfFolderKey, QDir::homePath()).toString();
            // A remembered folder that no longer exists falls back to the home folder.
            if (!QFileInfo(folder).isDir())
                folder = QDir::homePath();
            QString suggested = QDir(folder).filePath(table->Name() + ".pdf");
            QFileDialog files(owner, Tr("IDS_BatchToPdf"), suggested, Tr("IDS_PdfFilter"));
            files.setAcceptMode(QFileDialog::AcceptSave);
            files.setDefaultSuffix("pdf");
            files.selectFile(suggested);
            // A cancelled dialog, or one that returns no file, writes nothing.
            if (!Ctx.ExecFileDialog(files) || files.selectedFiles().isEmpty())
                return;
            const QString path = files.selectedFiles().first();
            // The folder is stored before the run, so the next export offers it even if this one
            // is cancelled.
            settings.setValue(ProtocolPdfFolderKey, QFileInfo(path).absolutePath());
            settings.sync();
            TBatchProgress progress(owner, batch.Count());
            // The status line reports success only when WritePdf returns Done.
            if (batch.WritePdf(path, progress.Step()) == TBatchEnd::Done)
                emit Ctx.StatusMessage(TrFormat(
                    "IDS_BatchSaved", {QString::number(batch.Count()), QDir::toNativeSeparators(path)}));
            return;
        }
        case TProtocolBatchDialog::TOutput::Print: {
            // An empty DefaultPrinter counts as a missing printer, the same as a null default.
            const QPrinterInfo info = DefaultPrinter ? DefaultPrinter() : QPrinterInfo();
            if (info.isNull()) {
                QMessageBox::warning(owner, Tr("IDS_MainCaption"), Tr("IDS_NoPrinter"));
                return;
            }
            QPrinter printer(info, QPrinter::HighResolution);
            printer.setDuplex(QPrinter::DuplexNone);
            printer.setDocName(MakeProtocolTitle(program));
            TBatchProgress progress(owner, batch.Count());
            // A cancelled run still ends the printer's document: the pages drawn so far are
            // printed, as a printer already fed cannot take them back.
            batch.Paint(printer, progress.Step());
            return;
        }
        case TProtocolBatchDialog::TOutput::Preview: {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageLayout(ProtocolPageLayout());
            printer.setDocName(MakeProtocolTitle(program));
            QPrintPreviewDialog preview(&printer, owner);
            preview.setObjectName("BatchPreview");
            preview.setWindowTitle(Tr("IDS_HintPreview"));
            // The lambda captures batch and this by reference. That holds because exec below runs
            // while both are still in scope.
            connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
                // The preview asks again when its page set-up changes: each time with progress.
                Ctx.Guard([&] {
                    // The progress window is parented to the preview, so it is modal over the
                    // preview and not over the main window.
                    TBatchProgress progress(&preview, batch.Count());
                    batch.Paint(*target, progress.Step());
                });
            });
            preview.exec();
            return;
        }
        }
    });
}

void TResultPages::SameObjectClick() {
    Ctx.Guard([this] {
        TResultsTable* table = Panel3->Table();
        // Nothing opens off the results pages, without a bound table, or when the edited
        // conclusion could not be saved.
        if (!OnResultsPage || !Active || !table || !Panel3->Save())
            return;
        const TResultRow* current = Panel3->CurrentRow();
        if (!current)
            return;
        TSameObjectDialog dialog(*table, *current, Panel3->window());
        if (RunSameObjectDialog)
            RunSameObjectDialog(dialog);
        else
            dialog.exec();
    });
}
