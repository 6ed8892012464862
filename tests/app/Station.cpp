/*
 * Runs a workstation on a simulated detector inside a temporary folder that lives as long as the
 * station, so Stop followed by Start restarts it over the same settings, program and simulator
 * folders. The constructor lays out the folders and seeds the simulator from a preset, and SetIni
 * and Ini read and write the settings file directly. Create builds and opens the workstation, Show
 * shows its window, and Stop closes it, saves the simulator and destroys it. ProgramRecord and
 * InstallPrograms build program records straight into memory 1 of the simulated device.
 */
#include "Station.h"

#include "AppPaths.h"
#include "SimRecordWriter.h"
#include "SimStore.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

// A simulator folder that cannot be set up ends the whole test process through qFatal, because no
// test can run without one.
TStation::TStation(const std::string& preset) {
    ProgramDir = Root.filePath("program");
    SimDir = Root.filePath("sim");
    QDir().mkpath(ProgramDir);
    IniPath = QDir(ProgramDir).filePath("kesta-awp.ini");
    std::string error;
    if (!InitSimFolder(SimDir.toStdString(), preset, error))
        qFatal("simulator: %s", error.c_str());
}

TStation::~TStation() {
    Stop();
}

// Each call opens its own QSettings, which writes the value when it goes out of scope, so the
// workstation finds the value when it next reads the file in Create.
void TStation::SetIni(const QString& key, const QVariant& value) {
    QSettings ini(IniPath, QSettings::IniFormat);
    ini.setValue(key, value);
}

QVariant TStation::Ini(const QString& key) const {
    return QSettings(IniPath, QSettings::IniFormat).value(key);
}

// With a replay file set, SimulatorDir stays empty, so the detector's answers come from the
// recording rather than from the simulator folder.
void TStation::Create() {
    TWorkstationOptions options;
    options.Paths = LocateAppFiles(QDir(ProgramDir).filePath("kesta-awp"), Root.filePath("user-config"),
                                   Root.filePath("user-data"));
    if (ReplayFile.isEmpty())
        options.SimulatorDir = SimDir;
    options.ReplayFile = ReplayFile;
    Ws = std::make_unique<TWorkstation>(options);
    QString error;
    if (!Ws->Open(error))
        qFatal("workstation: %s", qPrintable(error));
}

void TStation::Show() {
    Ws->MainForm->show();
    Settle();
}

// Returns at once without a workstation, so the destructor does nothing more after an explicit
// Stop. The window is closed before the simulator is saved and the workstation is destroyed, and
// the final Settle runs events posted during teardown.
void TStation::Stop() {
    if (!Ws)
        return;
    Ws->MainForm->close();
    QString error;
    Ws->SaveSimulator(error);
    Ws.reset();
    Settle();
}

// Runs a fixed three passes, so events posted while handling events from the previous pass also
// run.
void TStation::Settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

std::vector<uint8_t> ProgramRecord(const TFakeProgram& p, uint32_t pageSize) {
    TSimRecordWriter w(pageSize);
    w.Header(3, p.Id, p.Version, 0x21500000 | (12 << 12), 0x21500000, 0);
    w.Item(1, TSimBytes(100, 0x5A), true);
    w.Item(2, SimNames(p.Russian, p.English));
    TSimBytes record = w.Finish();
    // The size is patched into the finished record at offset 8 + 8 + 6 = 22, after Finish has laid
    // out the header and items.
    SimPut32(record, 8 + 8 + 6, p.Size); // Size inside item 0
    return record;
}

// Records go back to back from address 0: for two records of 512 bytes each, the end marker
// 0xFFFFFFFF lands at 1024. Memory 1 must already be large enough for all records and the 4-byte
// marker, because std::copy does not grow it.
void InstallPrograms(TSimDevice& device, const std::vector<TFakeProgram>& programs) {
    TSimBytes& m = device.Memory[1];
    size_t at = 0;
    for (const TFakeProgram& p : programs) {
        std::vector<uint8_t> r = ProgramRecord(p, device.Settings.PageSize[1]);
        std::copy(r.begin(), r.end(), m.begin() + long(at));
        at += r.size();
    }
    SimPut32(m, at, 0xFFFFFFFF);
}
