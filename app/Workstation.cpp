#include "Workstation.h"

#include "AboutForm.h"
#include "DefragForm.h"
#include "LoadArcsForm.h"
#include "MainForm.h"
#include "ProgressForm1.h"
#include "ScreenShForm.h"
#include "SimStore.h"
#include "SimulatorMenu.h"
#include "UpdateProgForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QToolButton>

TWorkstation::TWorkstation(TWorkstationOptions options) : Options(std::move(options)) {
    MainWindow = std::make_unique<TMainForm>(Detector, Language, Options.Paths);
    MainForm = MainWindow.get();
    // Journals of program operations sit beside the backups, where kestactl looks for them too.
    Detector.JournalFolder = QDir::cleanPath(Options.Paths.BackupsDir + "/..").toStdString();
    ProgressForm1 = new TProgressForm1(MainForm);
    AboutForm = new TAboutForm(MainForm);
    LoadArcsForm = new TLoadArcsForm(MainForm);
    MainForm->AboutForm = AboutForm;
    TWindowPrompter& prompter = MainForm->Ctx.Prompter;
    ProgressForm1->Prompter = &prompter;
    MainForm->Ctx.DefragForm = new TDefragForm(MainForm);
    prompter.ProgressForm = ProgressForm1;
    prompter.UpdateForm = new TUpdateProgForm(MainForm);
    LoadArcsForm->Prompter = &prompter;
    prompter.LoadArcsForm = LoadArcsForm;
    MainForm->Ctx.LoadArcsForm = LoadArcsForm;
    ScreenShForm = new TScreenShForm(MainForm->Ctx, MainForm);
    QObject::connect(MainForm->TakeScreenShotBut, &QToolButton::clicked, ScreenShForm,
                     &TScreenShForm::ScreenShotButClick);
    QObject::connect(&Watcher, &TDeviceWatcher::DeviceChanged, MainForm, &TMainForm::UpdateUSBConTimerTimer);
    QObject::connect(&Watcher, &TDeviceWatcher::DeviceChanged, ScreenShForm, &TScreenShForm::DeviceChange);
    // Long transfers let the window repaint and take device notices between their pieces.
    Detector.Usb.MessagePump = [] { QCoreApplication::processEvents(); };
}

TWorkstation::~TWorkstation() {
    MainWindow.reset();
    Detector.Usb.Close();
    if (Sim)
        Sim->Device().OnPlugChange = nullptr;
}

bool TWorkstation::Open(QString& error) {
    std::string reason;
    bool simulated = !Options.SimulatorDir.isEmpty();
    if (!simulated)
        Watcher.StartSystemMonitor();
    if (!Detector.Open(Options.SimulatorDir.toStdString(), reason)) {
        error = QString::fromStdString(reason);
        return false;
    }
    if (simulated) {
        Sim = Detector.Simulator();
        // The simulator's plug and unplug arrive the way the system's device notices do.
        Sim->Device().OnPlugChange = [this] { Watcher.Notify(); };
        SimulatorMenu = new TSimulatorMenu(*MainForm, *Sim, Options.SimulatorDir);
    }
    return true;
}

bool TWorkstation::SaveSimulator(QString& error) {
    std::string reason;
    if (Detector.SaveSimulator(reason))
        return true;
    error = QString::fromStdString(reason);
    return false;
}
