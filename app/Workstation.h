#pragma once
// Everything one run of the workstation owns, created in start-up order: the detector (real or
// simulated), device notifications, the language, then the windows. main() and the tests build
// it the same way.
#include "AppPaths.h"
#include "Detector.h"
#include "DeviceWatcher.h"
#include "Language.h"

#include <QString>

#include <memory>

class TAboutForm;
class TLoadArcsForm;
class TMainForm;
class TProgressForm1;
class TScreenShForm;
class TSimulatorMenu;
class TSessionRecordMenu;

struct TWorkstationOptions {
    TAppPaths Paths;
    QString SimulatorDir; // empty: the detector on the USB bus
    QString ReplayFile;   // a recorded session that answers instead of a detector
    QString RecordFile;   // where the session is recorded from the start; empty: not
    bool RecordMaskSerial = false;
};

class TWorkstation {
public:
    explicit TWorkstation(TWorkstationOptions options);
    ~TWorkstation();

    // Picks the USB call table and starts device notifications; a reason in error when the
    // window will run without a detector link.
    bool Open(QString& error);
    // Saves the simulated detector, if any; false with a reason when that failed.
    bool SaveSimulator(QString& error);

    TWorkstationOptions Options;
    TDetector Detector;
    // The simulated detector, when the link is one.
    TSimSession* Sim = nullptr;
    TDeviceWatcher Watcher;
    TLanguage Language;
    TMainForm* MainForm = nullptr;
    TProgressForm1* ProgressForm1 = nullptr;
    TAboutForm* AboutForm = nullptr;
    TLoadArcsForm* LoadArcsForm = nullptr;
    TScreenShForm* ScreenShForm = nullptr;
    TSimulatorMenu* SimulatorMenu = nullptr;
    TSessionRecordMenu* RecordMenu = nullptr;

private:
    std::unique_ptr<TMainForm> MainWindow;
};
