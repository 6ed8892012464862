/*
 * Builds the main window and the dialogs for one run and wires them to one prompter and to device
 * notices. The main window is owned here. The dialogs are its Qt children and go with it. Open
 * then chooses the detector link: a replayed session, a simulator folder or the USB bus. It starts
 * the system device monitor only for the bus. Recording starts before the link opens, so the
 * attach is recorded too. The destructor releases the window before closing USB and detaching the
 * simulator's callback.
 */
#include "Workstation.h"

#include "AboutForm.h"
#include "DefragForm.h"
#include "LoadArcsForm.h"
#include "MainForm.h"
#include "ProgressForm1.h"
#include "ScreenShForm.h"
#include "SessionRecordMenu.h"
#include "SimStore.h"
#include "SimulatorMenu.h"
#include "Texts.h"
#include "UpdateProgForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QToolButton>

TWorkstation::TWorkstation(TWorkstationOptions options) : Options(std::move(options)) {
    MainWindow = std::make_unique<TMainForm>(Detector, Language, Options.Paths);
    // A plain pointer to the same window for the other forms and for main().
    MainForm = MainWindow.get();
    // Journals of program operations sit beside the backups, where kestactl looks for them too.
    Detector.JournalFolder = QDir::cleanPath(Options.Paths.BackupsDir + "/..").toStdString();
    // Parented to the main form, so Qt deletes them with it.
    ProgressForm1 = new TProgressForm1(MainForm);
    AboutForm = new TAboutForm(MainForm);
    LoadArcsForm = new TLoadArcsForm(MainForm);
    MainForm->AboutForm = AboutForm;
    // The one prompter in the main form's context, shared by the progress and archive windows.
    TWindowPrompter& prompter = MainForm->Ctx.Prompter;
    ProgressForm1->Prompter = &prompter;
    MainForm->Ctx.DefragForm = new TDefragForm(MainForm);
    prompter.ProgressForm = ProgressForm1;
    prompter.UpdateForm = new TUpdateProgForm(MainForm);
    LoadArcsForm->Prompter = &prompter;
    prompter.LoadArcsForm = LoadArcsForm;
    MainForm->Ctx.LoadArcsForm = LoadArcsForm;
    RecordMenu = new TSessionRecordMenu(*MainForm, Detector);
    ScreenShForm = new TScreenShForm(MainForm->Ctx, MainForm);
    QObject::connect(MainForm->TakeScreenShotBut, &QToolButton::clicked, ScreenShForm,
                     &TScreenShForm::ScreenShotButClick);
    // Each device notice reaches both the main form's connection check and the screenshot window.
    QObject::connect(&Watcher, &TDeviceWatcher::DeviceChanged, MainForm, &TMainForm::UpdateUSBConTimerTimer);
    QObject::connect(&Watcher, &TDeviceWatcher::DeviceChanged, ScreenShForm, &TScreenShForm::DeviceChange);
    // Long transfers let the window repaint and take device notices between their pieces.
    Detector.Usb.MessagePump = [] { QCoreApplication::processEvents(); };
}

TWorkstation::~TWorkstation() {
    // Deleting the window first also deletes its child dialogs before the link closes.
    MainWindow.reset();
    Detector.Usb.Close();
    if (Sim)
        Sim->Device().OnPlugChange = nullptr;
}

bool TWorkstation::Open(QString& error) {
    std::string reason;
    bool simulated = !Options.SimulatorDir.isEmpty();
    bool replayed = !Options.ReplayFile.isEmpty();
    // Only the real bus needs the system's device notices.
    if (!simulated && !replayed)
        Watcher.StartSystemMonitor();
    // Recorded from the first transfer, the attach included.
    if (!Options.RecordFile.isEmpty()) {
        QString program = QCoreApplication::applicationName() + " " + QCoreApplication::applicationVersion();
        if (!Detector.StartRecording(Options.RecordFile.toStdString(), program.toStdString(),
                                     Options.RecordMaskSerial, reason)) {
            error = TrFormat("IDS_RecordStartFailed", {QString::fromStdString(reason)});
            return false;
        }
        // Lets the record menu show that a recording runs.
        RecordMenu->UpdateState();
    }
    // Replay wins when both are set. An empty SimulatorDir here means the USB bus.
    bool opened = replayed ? Detector.OpenReplay(Options.ReplayFile.toStdString(), reason)
                           : Detector.Open(Options.SimulatorDir.toStdString(), reason);
    if (!opened) {
        error = QString::fromStdString(reason);
        return false;
    }
    if (replayed)
        RecordMenu->ShowReplay(Options.ReplayFile);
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
