/*
 * Builds the window's protocol data and sends it to a printer, the preview or a PDF file. Printing
 * goes straight to the given printer as one single-sided copy. The preview uses a new
 * high-resolution printer with the protocol page layout and paints through PaintProtocol whenever
 * the dialog asks. PDF export starts in the folder kept in the settings, asks for a file name,
 * stores its folder, and then writes through SaveProtocolPdf, which reports errors.
 */
#include "ProtocolPrinting.h"

#include "ResultsTable.h"
#include "Texts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>

const char* const ProtocolPdfFolderKey = "Misc/LastProtocolPdfFolder";

TProtocolData WindowProtocol(TProtocolProgram program, const TResultRow& row, const QImage& picture) {
    TProtocolData data = MakeProtocol(program, row, QDateTime::currentDateTime());
    // A null picture leaves whatever Map MakeProtocol filled in.
    if (!picture.isNull())
        data.Map = picture;
    return data;
}

void ShowProtocolReport(QWidget* owner, TProtocolOutput output, const TProtocolData& data,
                        const QPrinterInfo& printerInfo) {
    if (output == TProtocolOutput::Print) {
        // With no default printer installed, QPrinterInfo::defaultPrinter() is null, so this also
        // covers that case.
        if (printerInfo.isNull()) {
            QMessageBox::warning(owner, Tr("IDS_MainCaption"), Tr("IDS_NoPrinter"));
            return;
        }
        QPrinter printer(printerInfo, QPrinter::HighResolution);
        printer.setCopyCount(1);
        printer.setDuplex(QPrinter::DuplexNone);
        printer.setDocName(data.Title);
        if (!PrintProtocol(data, printer))
            QMessageBox::warning(owner, Tr("IDS_MainCaption"), Tr("IDS_NoPrinter"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ProtocolPageLayout());
    printer.setDocName(data.Title);
    QPrintPreviewDialog preview(&printer, owner);
    preview.setWindowTitle(Tr("IDS_HintPreview"));
    // The lambda holds data by reference, and data lives until exec returns. The preview can ask
    // for a repaint many times, for example after a zoom or page change.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&data](QPrinter* target) {
        QPainter painter(target);
        PaintProtocol(data, painter);
    });
    preview.exec();
}

bool SaveProtocolPdf(QWidget* owner, const TProtocolData& data, const QString& path) {
    QString error;
    if (WriteProtocolPdf(data, path, error))
        return true;
    QMessageBox::critical(owner, Tr("IDS_MainCaption"),
                          TrFormat("IDS_PdfSaveError", {QDir::toNativeSeparators(path), error}));
    return false;
}

bool ExportProtocolPdf(QWidget* owner, QSettings& settings, const TProtocolData& data,
                       const std::function<bool(QFileDialog&)>& run) {
    QString folder = settings.value(ProtocolPdfFolderKey, QDir::homePath()).toString();
    // A stored folder that no longer exists, or a stored path that is not a folder, falls back to
    // the home folder.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // A name of " A12 " suggests "A12.pdf" in that folder; a blank name suggests "protocol.pdf".
    QString suggested = QDir(folder).filePath(data.Name.trimmed().isEmpty() ? QStringLiteral("protocol.pdf")
                                                                            : data.Name.trimmed() + ".pdf");
    QFileDialog dialog(owner, Tr("IDS_ExportPdf"), suggested, Tr("IDS_PdfFilter"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("pdf");
    dialog.selectFile(suggested);
    // When given, run replaces exec, and its return value stands for acceptance.
    bool accepted = run ? run(dialog) : dialog.exec() == QDialog::Accepted;
    // An accepted dialog with no file chosen counts as cancelled.
    if (!accepted || dialog.selectedFiles().isEmpty())
        return false;
    QString path = dialog.selectedFiles().first();
    // The folder is stored before the write, so it is remembered even if writing fails.
    settings.setValue(ProtocolPdfFolderKey, QFileInfo(path).absolutePath());
    // Kept at once: the folder is remembered even if the window never closes normally.
    settings.sync();
    return SaveProtocolPdf(owner, data, path);
}
