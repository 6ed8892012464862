// The main window's start and close: settings, language, first connection check, page handling.
#include "MainForm.h"

#include "Detector.h"
#include "DevicePage.h"
#include "FileDialogs.h"
#include "FleetPage.h"
#include "Icons.h"
#include "Language.h"
#include "ProductionPage.h"
#include "ResultPages.h"
#include "ResultPanel.h"
#include "Texts.h"
#include "UsbConnection.h"
#include "WidgetHelpers.h"
#include "WindowPlace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A widget takes part in RestoreSettings and SaveSettings only when its tag property equals
// PersistTag; other line edits and check boxes are left out of the settings file.
bool Persisted(QObject* o) {
    return o->property(TagProperty).toInt() == PersistTag;
}

} // namespace

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Setup runs on the first show only, so later show events do not read the settings again and
    // overwrite what the user has changed.
    if (!FirstShowDone) {
        FirstShowDone = true;
        FormShow();
    }
}

void TMainForm::FormShow() {
    // Settings come first, so the language, remembered paths, persisted fields and the database
    // location in Results->Session are in place before Results->Open, the fleet refresh and the
    // connection check run.
    RestoreSettings();
    Results->Open();
    Fleet->Refresh();
    UpdateUSBConTimerTimer();
    ProgramPagesChange();
}

void TMainForm::RestoreSettings() {
    MainToolImages = BuildImageList(MainToolImageNames);
    MainToolDisabledImages = BuildImageList(MainToolDisabledImageNames);
    ProgramImages = BuildImageList(ProgramImageNames);
    ProgDisImages = BuildImageList(ProgDisImageNames);
    // Positions 0 and 1 have no button here, so the loop starts at 2; each position matches the
    // same index in MainToolImages.
    QToolButton* mainButtons[] = {nullptr,      nullptr,           SyncToolBut, PrintPreviewToolBut,
                                  PrintToolBut, TakeScreenShotBut, HelpToolBut};
    for (int i = 2; i < 7; ++i)
        mainButtons[i]->setIcon(ToolIcon(MainToolImages[i]));
    ExportPdfToolBut->setIcon(ToolIcon(BuildImageList({"ExportPdf"}).first()));
    ProgramsSheet->SetIcons(ProgramImages);
    SetConnectImage(ConnectImage);

    const QString& dir = Ctx.ProgramDir;
    Settings = std::make_unique<QSettings>(Ctx.Paths.IniPath, QSettings::IniFormat);
    Settings->beginGroup("Misc");
    // Stored paths are made relative to the program directory again, the form the dialogs save
    // them in.
    Ctx.LastPackagePath = ToProgramRelative(Settings->value("LastPackagePath", "").toString(), dir);
    Ctx.LastSysPackagePath = ToProgramRelative(Settings->value("LastSysPackagePath", "").toString(), dir);
    Ctx.PackageFolder = Settings->value("PackageFolder", "").toString();
    Ctx.LastScreenShotName = Settings->value("LastScreenShotName", "").toString();
    // Factory mode is on only when the stored value matches FactoryKey exactly.
    Ctx.FactoryMode = Settings->value("factory", "").toString() == FactoryKey;
    // VerifyWrites stays on for every stored value other than "0", and also when the key is
    // missing.
    Ctx.VerifyWrites = Settings->value("VerifyWrites", "1").toString() != "0";
    DeveloperSheet->SetDeveloperPanelShown(Settings->value("Panel", "0").toString() == "1");
    // Both sheets start hidden here, whatever the settings file holds.
    ProgramPages->setTabVisible(ProgramPages->indexOf(ProgramsSheet), false);
    ProgramPages->setTabVisible(ProgramPages->indexOf(DeveloperSheet), false);
    bool numeric = false;
    // A stored language that is not a number falls back to Russian rather than to the 0 that toInt
    // returns on failure.
    int language = Settings->value("Language", TLanguage::Russian).toInt(&numeric);
    Settings->endGroup();
    ApplyLanguage(numeric ? language : TLanguage::Russian);
    Results->Session.Where = ReadDatabaseSettings(*Settings);
    Panel3->RestoreLayout(*Settings);

    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (Persisted(e))
            e->setText(Settings->value("Strings/" + e->objectName(), e->text()).toString());
    for (QCheckBox* c : findChildren<QCheckBox*>())
        if (Persisted(c))
            c->setChecked(Settings->value("Checked/" + c->objectName(), c->isChecked()).toBool());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The Closed flag makes the shutdown run once even if several close events arrive; the base
    // handler still sees each one.
    if (!Closed) {
        Closed = true;
        FormClose();
    }
    QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
    Results->Close();
    Ctx.Detector.Close();
    SaveSettings();
}

void TMainForm::SaveSettings() {
    // Settings exists only after the first show, so a window closed before it was ever shown
    // writes nothing.
    if (!Settings)
        return;
    Settings->beginGroup("Misc");
    Settings->setValue("LastPackagePath", Ctx.LastPackagePath);
    Settings->setValue("LastSysPackagePath", Ctx.LastSysPackagePath);
    Settings->setValue("PackageFolder", Ctx.PackageFolder);
    Settings->setValue("LastScreenShotName", Ctx.LastScreenShotName);
    Settings->setValue("Language", Language.Active());
    Settings->setValue("VerifyWrites", Ctx.VerifyWrites ? "1" : "0");
    Settings->endGroup();
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (Persisted(e))
            Settings->setValue("Strings/" + e->objectName(), e->text());
    for (QCheckBox* c : findChildren<QCheckBox*>())
        if (Persisted(c))
            Settings->setValue("Checked/" + c->objectName(), c->isChecked());
    SaveWindowPlace(*this, *Settings);
    Panel3->SaveLayout(*Settings);
    // sync writes the file at once, so status reflects this write and a failure is reported
    // instead of lost.
    Settings->sync();
    if (Settings->status() != QSettings::NoError)
        Ctx.Prompter.ShowErrorText(TrFormat("IDS_SettingsWriteError", {Settings->fileName()}));
}

void TMainForm::ChangeLangClick(int tag) {
    ApplyLanguage(tag);
}

void TMainForm::ApplyLanguage(int tag) {
    Language.Apply(tag);
    Ctx.Language = Language.Id();
    // Other windows follow with the language-change event; this one is needed for the title now.
    ApplyTexts();
    (Ctx.Language == TLanguageId::English ? EnglishCheck : RussianCheck)->setChecked(true);
}
