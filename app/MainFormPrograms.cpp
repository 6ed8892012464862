// The device page's program operations and the production page's defragmentation: each handler
// picks files or rows, then runs the core operation that holds the algorithm.
#include "DefragForm.h"
#include "DeviceCommands.h"
#include "Error.h"
#include "FileDialogs.h"
#include "MainForm.h"
#include "Texts.h"

#include <QFileDialog>
#include <QTableWidget>
#include <QToolButton>

// Builds a fresh install environment on every call, so each handler sees the current flash page
// sizes, serial number, verify setting and backups folder; the callback passed last runs
// LoadProgramStore when an operation needs the list read again.
TInstallEnv TMainForm::InstallEnv() {
    return TInstallEnv{Usb,
                       Programs,
                       ArcFlash[0],
                       int32_t(SystemRecordAddress(FlashPageSize[0])),
                       FlashPageSize[1],
                       DevInfo.SerialNo,
                       Prompter,
                       *DefragForm,
                       [this] { LoadProgramStore(); },
                       ShownLanguage(),
                       VerifyWrites,
                       Paths.BackupsDir.toStdString()};
}

void TMainForm::LoadProgToolButClick() {
    TInstallEnv env = InstallEnv();
    auto nextFile = [this]() -> std::string {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        PrepareFileDialog(Tr("IDS_SelectPackage"), ProgramDir, "(*.pkg)|*.PKG", {}, LastPackagePath, dialog);
        // When the RunFileDialog hook is set it replaces the modal exec; a cancelled dialog or an
        // empty selection returns an empty path to RunInstall.
        bool chosen = RunFileDialog ? RunFileDialog(dialog) : dialog.exec() == QDialog::Accepted;
        if (!chosen || dialog.selectedFiles().isEmpty())
            return {};
        QString path = dialog.selectedFiles().first();
        // The remembered path is stored relative to ProgramDir, the same form RestoreSettings
        // reads back from the settings file.
        LastPackagePath = ToProgramRelative(path, ProgramDir);
        return path.toStdString();
    };
    // If the install fails part way, the list is read again so it shows what the device now holds;
    // that reload is guarded too, so its own error is shown rather than thrown.
    if (!Guard([&] { RunInstall(env, nextFile); }))
        Guard([this] { LoadProgramStore(); }); // whatever the device holds now
}

void TMainForm::RemoveProgToolButClick() {
    if (Programs.Count() == 0)
        return;
    int row = ProgramListView->currentRow();
    // With no row selected, the first program is taken and selected, so the list shows which one
    // is being removed.
    if (row < 0) {
        row = 0;
        ProgramListView->selectRow(0);
    }
    TInstallEnv env = InstallEnv();
    bool removed = false;
    // The list is redrawn only when RunRemove reports a removal; a failure reloads it from the
    // device instead.
    if (!Guard([&] { removed = RunRemove(env, row); }))
        Guard([this] { LoadProgramStore(); });
    else if (removed)
        ShowProgramStore(true);
}

void TMainForm::DefragTestButClick() {
    TInstallEnv env = InstallEnv();
    Guard([&] {
        DefragmentAndReload(env);
        SendProgramsChanged(Usb);
    });
}
