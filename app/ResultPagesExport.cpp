// The results pages' File -> Export...: the rows the grid shows, as it shows them (filter and
// order), into a CSV file the user names.
#include "ResultPages.h"

#include "PageContext.h"
#include "ProtocolPrinting.h"
#include "ResultPanel.h"
#include "ResultsCsv.h"
#include "ResultsFilterBar.h"
#include "Texts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QSettings>

#include <algorithm>

namespace {

constexpr const char* CsvFolderKey = "Results/CsvFolder";

} // namespace

void TResultPages::ExportCsvClick() {
    TResultsTable* table = Panel3->Table();
    if (!OnResultsPage || !Active || !table)
        return;
    // What is typed in the filter bar is what the user means to export.
    Panel3->FilterBar->ApplyNow();
    QSettings settings(Ctx.Paths.IniPath, QSettings::IniFormat);
    QString folder = settings.value(CsvFolderKey, QDir::homePath()).toString();
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(table->Name() + ".csv");
    QFileDialog dialog(Panel3->window(), Tr("IDS_ExportCsvTitle"), suggested, Tr("IDS_CsvFilter"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("csv");
    dialog.selectFile(suggested);
    if (!Ctx.ExecFileDialog(dialog) || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    settings.setValue(CsvFolderKey, QFileInfo(path).absolutePath());
    settings.sync();

    TDisabledWhile locked(ToolBar);
    Ctx.Guard([&] {
        const TResultsFilter filter = Panel3->RowFilter();
        const int64_t total = table->CountRows(filter);
        // Shown only when the export takes long enough to be worth watching.
        QProgressDialog progress(Tr("IDS_ExportCsvProgress"), Tr("IDS_ButtonCancel"), 0, 100,
                                 Panel3->window());
        progress.setObjectName("ExportCsvProgress");
        progress.setWindowTitle(Tr("IDS_MainCaption"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        const int64_t written =
            WriteResultsCsv(*table, filter, Panel3->ShownOrder(), path, [&](int64_t rows) {
                progress.setValue(total > 0 ? int(std::min<int64_t>(99, rows * 100 / total)) : 0);
                QApplication::processEvents();
                return !progress.wasCanceled();
            });
        progress.close();
        if (written < 0) {
            emit Ctx.StatusMessage(Tr("IDS_ExportCsvCancelled"));
            return;
        }
        emit Ctx.StatusMessage(
            TrFormat("IDS_ExportCsvDone", {QString::number(written), QDir::toNativeSeparators(path)}));
    });
}
