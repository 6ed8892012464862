#pragma once
// What the workstation knows of the attached detector between two attaches: its information
// record, accessors of both memories and the program list over memory 1.
#include "ArcFlash.h"
#include "DeviceInfo.h"
#include "Installer.h"
#include "ProgramList.h"

#include <array>
#include <string>

class TUSBConnection;

class TDetectorState {
public:
    explicit TDetectorState(TUSBConnection& usb) : Usb(usb), ArcFlash{TArcFlash(usb), TArcFlash(usb)} {}

    // Reads the information record and, when the detector carries a system program, the program
    // list. False when the detector is not ready for service work.
    bool Attach();
    // New accessors from DevInfo, both views of memory 1 scanned anew.
    void LoadProgramStore();

    // What the program operations need, over this detector; reloading rescans it.
    TInstallEnv InstallEnv(TPrompter& prompter, TDefragWaiter& waiter, int language, bool verify,
                           std::string backupFolder);

    int32_t SystemRecordAddress() const { return int32_t(::SystemRecordAddress(DevInfo.PageSize[0])); }

    TUSBConnection& Usb;
    TDeviceInfo DevInfo;
    std::array<TArcFlash, 2> ArcFlash;
    TProgramList Programs;
};
