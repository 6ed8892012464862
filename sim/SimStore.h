#pragma once
// A simulated detector kept in a folder between runs: memory0.bin, memory1.bin, device.conf
// (plug state, readiness, geometry, pending faults), and the logs commands.log and violations.log.
// The identity record in memory0.bin is answered as it is stored; a folder saved before that
// (without "identity=stored" in device.conf) gets the geometry of device.conf written into it.
#include "SimDevice.h"
#include "UsbApi.h"

#include <memory>
#include <string>
#include <vector>

std::unique_ptr<TSimDevice> LoadSimDevice(const std::string& dir, std::string& error);
// Writes memories and settings back; appends the commands and violations logged since loading.
bool SaveSimDevice(TSimDevice& device, const std::string& dir, std::string& error);

std::vector<std::string> SimPresetNames();
// Resets the device to a preset: "factory-fresh", "system", "demo".
bool ApplySimPreset(TSimDevice& device, const std::string& preset, std::string& error);
// Creates or overwrites the folder's detector with a preset.
bool InitSimFolder(const std::string& dir, const std::string& preset, std::string& error);

// Keeps one folder's detector loaded and bound to the USB call table for a program's run.
class TSimSession {
public:
    explicit TSimSession(std::string dir);
    ~TSimSession();
    bool Open(std::string& error);
    bool Save(std::string& error);
    TSimDevice& Device() { return *Dev; }
    const TUsbApi* Api() const { return UsbApi; }

private:
    std::string Dir;
    std::unique_ptr<TSimDevice> Dev;
    const TUsbApi* UsbApi = nullptr;
};
