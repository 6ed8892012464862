// The main window's start and close: settings, language, first connection check, page handling.
#include "MainForm.h"

#include "AboutForm.h"
#include "Icons.h"
#include "Language.h"
#include "Texts.h"
#include "UsbConnection.h"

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

bool Persisted(QObject* o) {
    return o->property("Tag").toInt() == TMainForm::PersistTag;
}

} // namespace

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!FirstShowDone) {
        FirstShowDone = true;
        FormShow();
    }
}

void TMainForm::FormShow() {
    RestoreSettings();
    UpdateUSBConTimerTimer();
    ProgramPagesChange();
}

void TMainForm::RestoreSettings() {
    MainToolImages = BuildImageList(MainToolImageNames);
    MainToolDisabledImages = BuildImageList(MainToolDisabledImageNames);
    ProgramImages = BuildImageList(ProgramImageNames);
    ProgDisImages = BuildImageList(ProgDisImageNames);
    QToolButton* mainButtons[] = {nullptr,      nullptr,           SyncToolBut, PrintPreviewToolBut,
                                  PrintToolBut, TakeScreenShotBut, HelpToolBut};
    for (int i = 2; i < 7; ++i)
        mainButtons[i]->setIcon(ToolIcon(MainToolImages[i], MainToolDisabledImages[i]));
    QToolButton* progButtons[] = {LoadProgToolBut, RemoveProgToolBut, UpdateFileManagerBut};
    for (int i = 0; i < 3; ++i)
        progButtons[i]->setIcon(ToolIcon(ProgramImages[i], ProgDisImages[i]));
    SetConnectImage(ConnectImage);

    ProgramDir = Paths.ProgramDir;
    Settings = std::make_unique<QSettings>(Paths.IniPath, QSettings::IniFormat);
    Settings->beginGroup("Misc");
    LastPackagePath = ToProgramRelative(Settings->value("LastPackagePath", "").toString(), ProgramDir);
    LastSysPackagePath = ToProgramRelative(Settings->value("LastSysPackagePath", "").toString(), ProgramDir);
    LastScreenShotName = Settings->value("LastScreenShotName", "").toString();
    FactoryMode = Settings->value("factory", "").toString() == FactoryKey;
    VerifyWrites = Settings->value("VerifyWrites", "1").toString() != "0";
    DeveloperPanel->setVisible(Settings->value("Panel", "0").toString() == "1");
    ProgramPages->setTabVisible(ProgramPages->indexOf(ProgramsSheet), false);
    ProgramPages->setTabVisible(ProgramPages->indexOf(DeveloperSheet), false);
    bool numeric = false;
    int language = Settings->value("Language", TLanguage::Russian).toInt(&numeric);
    Settings->endGroup();
    Language.Apply(numeric ? language : TLanguage::Russian);
    // Other windows follow with the language-change event; this one is needed for the title now.
    ApplyTexts();
    (ShownLanguage() == TLanguage::English ? EnglishCheck : RussianCheck)->setChecked(true);
    QApplication::setApplicationDisplayName(windowTitle());

    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (Persisted(e))
            e->setText(Settings->value("Strings/" + e->objectName(), e->text()).toString());
    for (QCheckBox* c : findChildren<QCheckBox*>())
        if (Persisted(c))
            c->setChecked(Settings->value("Checked/" + c->objectName(), c->isChecked()).toBool());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!Closed) {
        Closed = true;
        FormClose();
    }
    QMainWindow::closeEvent(event);
}

void TMainForm::FormClose() {
    Usb.Close();
    SaveSettings();
}

void TMainForm::SaveSettings() {
    if (!Settings)
        return;
    Settings->beginGroup("Misc");
    Settings->setValue("LastPackagePath", LastPackagePath);
    Settings->setValue("LastSysPackagePath", LastSysPackagePath);
    Settings->setValue("LastScreenShotName", LastScreenShotName);
    Settings->setValue("Language", Language.Active());
    Settings->setValue("VerifyWrites", VerifyWrites ? "1" : "0");
    Settings->endGroup();
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (Persisted(e))
            Settings->setValue("Strings/" + e->objectName(), e->text());
    for (QCheckBox* c : findChildren<QCheckBox*>())
        if (Persisted(c))
            Settings->setValue("Checked/" + c->objectName(), c->isChecked());
    Settings->sync();
    if (Settings->status() != QSettings::NoError)
        Prompter.ShowErrorText(TrFormat("IDS_SettingsWriteError", {Settings->fileName()}));
}

void TMainForm::ChangeLangClick(int tag) {
    Language.Apply(tag);
    ApplyTexts();
    (tag == TLanguage::English ? EnglishCheck : RussianCheck)->setChecked(true);
    if (Usb.Connected)
        FillProgramList(false);
    QApplication::setApplicationDisplayName(windowTitle());
}

void TMainForm::ProgramPagesChange() {
    QWidget* page = ProgramPages->currentWidget();
    if (!page || page->property("Tag").toInt() < 1) {
        PrintPreviewToolBut->setEnabled(false);
        PrintToolBut->setEnabled(false);
        return;
    }
    if (Panel3->parentWidget() != page)
        page->layout()->addWidget(Panel3);
    Panel3->show();
    // The results tables come with archive synchronisation; until then there is nothing to print.
    PrintPreviewToolBut->setEnabled(false);
    PrintToolBut->setEnabled(false);
}

void TMainForm::HelpToolButClick() {
    if (AboutForm)
        AboutForm->exec();
}
