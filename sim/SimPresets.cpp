// Ready-made detectors for demos and tests, written with the simulator's own record writer.
#include "SimRecordWriter.h"
#include "SimStore.h"

namespace {

// Serial 42, made 9 June 2008, loader 1.13, FPGA 1.02, hardware 100; no system program yet.
void WriteIdentity(TSimDevice& d, uint32_t loaderDataAddr) {
    TSimBytes& m = d.Memory[0];
    SimPut32(m, 0x00, 0xFFFFFFFF);
    SimPut32(m, 0x04, loaderDataAddr);
    SimPut16(m, 0x08, 0x0012);
    SimPut32(m, 0x0A, 42);
    SimPut32(m, 0x0E, 0x21500000);
    SimPut32(m, 0x12, 113);
    SimPut32(m, 0x16, d.Settings.PageSize[0]);
    SimPut32(m, 0x1A, d.Settings.PageSize[1]);
    SimPut32(m, 0x1E, 102);
    SimPut32(m, 0x22, 0x00010000);
    SimPut32(m, 0x26, d.Settings.FlashSize[0]);
    SimPut32(m, 0x2A, d.Settings.FlashSize[1]);
    SimPut32(m, 0x2E, 0);
    SimPut32(m, 0x32, 100);
    for (uint32_t a = 0x36; a < 82; ++a)
        m[a] = 0;
}

// The file manager with its loader, as the factory writes it behind the identity record.
void WriteSystemProgram(TSimDevice& d) {
    uint32_t page = d.Settings.PageSize[0];
    uint32_t at = (82 + page - 1) / page * page;
    TSimRecordWriter w(page);
    w.Header(3, 1, 113, 0x21500000, 0x21500000, 0);
    TSimBytes loader(2048);
    for (size_t i = 0; i < loader.size(); ++i)
        loader[i] = uint8_t(i * 7 + 3);
    uint32_t loaderOffset = w.Item(1, loader, true);
    w.Item(2, SimNames("\xD4\xE0\xE9\xEB\xEE\xE2\xFB\xE9 \xEC\xE5\xED\xE5\xE4\xE6\xE5\xF0", "File manager"));
    w.Item(4, TSimBytes(64, 0), true);
    TSimBytes record = w.Finish();
    std::copy(record.begin(), record.end(), d.Memory[0].begin() + at);
    WriteIdentity(d, at + loaderOffset - 10);
}

} // namespace

std::vector<std::string> SimPresetNames() {
    return {"factory-fresh", "system", "demo", "damaged-record"};
}

bool ApplySimPreset(TSimDevice& device, const std::string& preset, std::string& error) {
    device.Settings = TSimSettings();
    device.Reset();
    if (preset == "factory-fresh") {
        WriteIdentity(device, 0);
        return true;
    }
    if (preset == "system") {
        WriteSystemProgram(device);
        return true;
    }
    if (preset == "demo") {
        WriteSystemProgram(device);
        return ApplyDemoPrograms(device, error);
    }
    // The demo detector with one eddy-current record whose C-scan cannot be unpacked, among good ones.
    if (preset == "damaged-record") {
        WriteSystemProgram(device);
        return ApplyDemoPrograms(device, error, true);
    }
    error = "unknown preset '" + preset + "' (known: factory-fresh, system, demo, damaged-record)";
    return false;
}
