/*
 * Attach rebuilds what is known of the detector from its information record, and LoadProgramStore
 * sets up both memory accessors from that record's page and flash sizes before reading the program
 * list from memory 1. InstallEnv hands over a reload callback that reruns LoadProgramStore.
 */
#include "DetectorState.h"

#include "DeviceCommands.h"

bool TDetectorState::Attach() {
    // Emptied first, so a detector that is not ready, or has no system program, keeps no list from
    // the previous attach.
    Programs.Clear();
    if (!IsServiceReady(Usb))
        return false;
    DevInfo = QueryDeviceInfo(Usb);
    if (DevInfo.HasSystemProgram())
        LoadProgramStore();
    return true;
}

TInstallEnv TDetectorState::InstallEnv(TPrompter& prompter, TDefragWaiter& waiter, int language, bool verify,
                                       std::string backupFolder) {
    return TInstallEnv{Usb,
                       Programs,
                       ArcFlash[0],
                       SystemRecordAddress(),
                       DevInfo.PageSize[1],
                       DevInfo.SerialNo,
                       prompter,
                       waiter,
                       [this] { LoadProgramStore(); },
                       language,
                       verify,
                       std::move(backupFolder)};
}

void TDetectorState::LoadProgramStore() {
    for (size_t i = 0; i < ArcFlash.size(); ++i)
        ArcFlash[i].Init(uint16_t(i), uint16_t(DevInfo.PageSize[i] & 0xFFFF), int32_t(DevInfo.FlashSize[i]));
    Programs.Load(ArcFlash[1]);
}
