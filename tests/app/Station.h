#pragma once
// A workstation on a simulated detector in a temporary folder, for the window tests and the
// review renderer: settings written before start, the detector adjusted before the first show,
// restarts over the same folders.
#include "DevicePage.h"
#include "MainForm.h"
#include "ProductionPage.h"
#include "ResultPages.h"
#include "ResultPanel.h"
#include "SimDevice.h"
#include "SimStore.h"
#include "Workstation.h"

#include <QTemporaryDir>
#include <QVariant>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TStation {
public:
    explicit TStation(const std::string& preset = "system");
    ~TStation();

    // Keys such as "Misc/factory", written into the settings file before the next Create.
    void SetIni(const QString& key, const QVariant& value);
    QVariant Ini(const QString& key) const;
    // Builds the workstation and opens the simulator; the window is not shown yet.
    void Create();
    // Shows the window (its first show runs the connection check) and lets posted events run.
    void Show();
    void Start() {
        Create();
        Show();
    }
    // Closes the window (settings are written) and takes everything down.
    void Stop();
    // Runs posted events: device notices, language changes.
    static void Settle();

    TSimDevice& Device() { return Ws->Sim->Device(); }
    TMainForm& Form() { return *Ws->MainForm; }

    QTemporaryDir Root;
    QString ProgramDir;
    QString SimDir;
    QString IniPath;
    // When set before Create, the detector answers from this recorded session instead.
    QString ReplayFile;
    std::unique_ptr<TWorkstation> Ws;
};

struct TFakeProgram {
    std::string Russian; // Windows-1251 bytes
    std::string English;
    uint16_t Id = 32;
    uint16_t Version = 100;
    uint32_t Size = 1024;
};

// Records as an installed program leaves them in memory 1, one after another from address 0.
std::vector<uint8_t> ProgramRecord(const TFakeProgram& p, uint32_t pageSize = 256);
void InstallPrograms(TSimDevice& device, const std::vector<TFakeProgram>& programs);
