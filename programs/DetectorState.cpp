#include "DetectorState.h"

#include "DeviceCommands.h"

bool TDetectorState::Attach() {
    Programs.Clear();
    if (!IsServiceReady(Usb))
        return false;
    DevInfo = QueryDeviceInfo(Usb);
    if (DevInfo.HasSystemProgram())
        LoadProgramStore();
    return true;
}

void TDetectorState::LoadProgramStore() {
    for (size_t i = 0; i < ArcFlash.size(); ++i)
        ArcFlash[i].Init(uint16_t(i), uint16_t(DevInfo.PageSize[i] & 0xFFFF), int32_t(DevInfo.FlashSize[i]));
    Programs.Load(ArcFlash[1]);
}
