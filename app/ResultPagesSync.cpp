// The results pages' commands: the synchronisation of the detector's archives and the import of
// an older workstation's Paradox tables.
#include "ResultPages.h"

#include "ArcDefs.h"
#include "ArchiveSync.h"
#include "Detector.h"
#include "FileDialogs.h"
#include "PageContext.h"
#include "ParadoxImport.h"
#include "ResultPanel.h"
#include "Texts.h"

#include <QFile>
#include <QFileDialog>

namespace {

// The records a synchronisation left out, for the message box: which program, archive and record,
// by name and date where readable, then the technical reasons.
QString SkippedRecordsText(const std::vector<TSyncTable>& done, int64_t skipped) {
    // A badly damaged archive may skip hundreds: the box names the first ones, the count the rest.
    constexpr qsizetype Listed = 20;
    QStringList lines, reasons;
    for (const TSyncTable& t : done)
        for (const TSkippedRecord& r : t.SkippedRecords) {
            if (lines.size() == Listed)
                break;
            QStringList label;
            if (r.HasName)
                label << TrFormat("IDS_SyncSkippedName", {QString::fromStdString(r.Name)});
            if (r.HasDateTime)
                label << QString::fromStdString(r.DateTime);
            lines << TrFormat("IDS_SyncSkippedRecord",
                              {Tr(("IDS_" + t.Program + "Sheet").c_str()), QString::number(t.Archive),
                               QString::number(r.Position),
                               label.isEmpty() ? Tr("IDS_SyncRecordUnnamed") : label.join(", ")});
            reasons << QString::fromStdString(t.Table + " #" + std::to_string(r.Position) + ": " + r.Reason);
        }
    if (skipped > Listed)
        lines << TrFormat("IDS_SyncSkippedMore", {QString::number(skipped - Listed)});
    return TrFormat("IDS_SyncRecordsSkipped", {QString::number(skipped)}) + "\n\n" + lines.join('\n') +
           "\n\n" + reasons.join('\n');
}

} // namespace

void TResultPages::SyncToolButClick() {
    TDetector& d = Ctx.Detector;
    if (!d.ProgramsUsable()) {
        // Without a program list there is nothing to walk; say why instead of doing nothing.
        if (d.State() == TAttachState::NoSystem)
            Ctx.Prompter.ShowError(TMessage("IDS_NoSystemProgram"));
        else if (!d.AttachError().Id.empty())
            Ctx.Prompter.ShowError(d.AttachError());
        return;
    }
    Open();
    if (!Session.Database())
        return;
    if (!Session.Database()->IsOpen()) {
        // Nothing can be stored: the detector is not read, and nothing is reported as done.
        Ctx.Prompter.ShowError(DatabaseProblem());
        return;
    }
    // The edited conclusion goes in before the synchronisation renumbers the rows; one the table
    // refuses stays in the box, and the synchronisation would meet the same refusal.
    if (!Panel3->Save())
        return;
    std::vector<TSyncTable> done;
    bool ran = false;
    Ctx.RunOperation([&] {
        TSyncEnv env{d.Usb,
                     *d.Programs.ProgramView,
                     ArcDefsList,
                     *Session.Database(),
                     d.DevInfo.SerialNo,
                     d.DevInfo.FlashSize[1],
                     Ctx.Prompter};
        ran = RunArchiveSync(env, done);
    });
    if (!ran)
        return;
    emit Synchronised();
    // Rows posted before a failure stay, so the grid shows the table as it now is.
    if (Panel3->Table()) {
        Panel3->Reload();
        if (Active && !Panel3->LoadError().Id.empty())
            Active->ShowProblem(MessageText(Panel3->LoadError()));
    }
    int64_t added = 0, skipped = 0;
    bool notSynchronised = false;
    for (const TSyncTable& t : done) {
        added += t.Added;
        skipped += int64_t(t.SkippedRecords.size());
        notSynchronised = notSynchronised || t.Skipped;
    }
    // An archive that could not be synchronised was reported as an error: the synchronisation did
    // not finish for it, so it is not called finished.
    if (!done.empty() && !notSynchronised)
        emit Ctx.StatusMessage(
            skipped ? TrFormat("IDS_SyncDoneSkipped", {QString::number(added), QString::number(skipped)})
                    : TrFormat("IDS_SyncDone", {QString::number(added)}));
    if (skipped)
        Ctx.Prompter.ShowWarningText(SkippedRecordsText(done, skipped));
}

void TResultPages::ImportParadoxMenuItemClick() {
    if (!Active)
        return;
    Open();
    TResultsTable* table = Session.ProgramTable(Active->DefIndex());
    if (!table)
        return;
    if (!table->Writable()) {
        Ctx.Prompter.ShowErrorText(TrFormat("IDS_ResultsTableReadOnly", {table->Name(), table->Problem()}));
        return;
    }
    QFileDialog dialog(Panel3->window());
    dialog.setFileMode(QFileDialog::ExistingFile);
    PrepareFileDialog(Tr("IDS_SelectParadoxTable"), Ctx.ProgramDir, "(*.db)|*.DB", {}, table->Name() + ".DB",
                      dialog);
    if (!Ctx.ExecFileDialog(dialog) || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    Panel3->Save();
    TParadoxImport result;
    if (!Ctx.Guard([&] { result = ImportParadoxTable(QFile::encodeName(path).toStdString(), *table); }))
        return;
    if (Panel3->Table() == table)
        Panel3->Reload();
    const QStringList summary = {table->Name(), QString::number(result.Added), QString::number(result.Read)};
    emit Ctx.StatusMessage(TrFormat("IDS_ParadoxImported", summary));
    // Rows merged or left out, or texts read by a guessed code page: said where it cannot be missed.
    if (!result.Warnings.empty()) {
        QStringList lines;
        for (const TMessage& warning : result.Warnings)
            lines << MessageText(warning);
        std::vector<std::string> args;
        for (const QString& a : summary)
            args.push_back(a.toStdString());
        Ctx.Prompter.ShowInfo(TMessage("IDS_ParadoxImported", args, lines.join("\n").toStdString()));
    }
}
