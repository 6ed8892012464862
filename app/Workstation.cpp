#include "Workstation.h"

#include "AboutForm.h"
#include "DefragForm.h"
#include "LoadArcsForm.h"
#include "MainForm.h"
#include "ProgressForm1.h"
#include "SimDevice.h"
#include "SimStore.h"
#include "SimulatorMenu.h"
#include "UpdateProgForm.h"

#include <QCoreApplication>

TWorkstation::TWorkstation(TWorkstationOptions options) : Options(std::move(options)) {
    MainWindow = std::make_unique<TMainForm>(USBConnection, Language, Options.Paths);
    MainForm = MainWindow.get();
    ProgressForm1 = new TProgressForm1(MainForm);
    AboutForm = new TAboutForm(MainForm);
    LoadArcsForm = new TLoadArcsForm(MainForm);
    MainForm->AboutForm = AboutForm;
    ProgressForm1->Prompter = &MainForm->Prompter;
    MainForm->DefragForm = new TDefragForm(MainForm);
    MainForm->Prompter.ProgressForm = ProgressForm1;
    MainForm->Prompter.UpdateForm = new TUpdateProgForm(MainForm);
    LoadArcsForm->Prompter = &MainForm->Prompter;
    QObject::connect(&Watcher, &TDeviceWatcher::DeviceChanged, MainForm, &TMainForm::UpdateUSBConTimerTimer);
    // Long transfers let the window repaint and take device notices between their pieces.
    USBConnection.MessagePump = [] { QCoreApplication::processEvents(); };
}

TWorkstation::~TWorkstation() {
    MainWindow.reset();
    USBConnection.Close();
    if (Sim)
        Sim->Device().OnPlugChange = nullptr;
}

bool TWorkstation::Open(QString& error) {
    std::string reason;
    if (!Options.SimulatorDir.isEmpty()) {
        Sim = std::make_unique<TSimSession>(Options.SimulatorDir.toStdString());
        if (!Sim->Open(reason)) {
            Sim.reset();
            error = QString::fromStdString(reason);
            return false;
        }
        USBConnection.SetApi(Sim->Api());
        // The simulator's plug and unplug arrive the way the system's device notices do.
        Sim->Device().OnPlugChange = [this] { Watcher.Notify(); };
        SimulatorMenu = new TSimulatorMenu(*MainForm, *Sim, Options.SimulatorDir);
        return true;
    }
    const TUsbApi* api = LoadLibUsb(reason);
    Watcher.StartSystemMonitor();
    if (!api) {
        error = QString::fromStdString(reason);
        return false;
    }
    USBConnection.SetApi(api);
    return true;
}

bool TWorkstation::SaveSimulator(QString& error) {
    if (!Sim)
        return true;
    std::string reason;
    if (Sim->Save(reason))
        return true;
    error = QString::fromStdString(reason);
    return false;
}
