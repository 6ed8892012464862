#include "DeviceCommands.h"

#include "Error.h"
#include "LittleEndian.h"
#include "UsbConnection.h"

namespace {

// Sends a query and insists on its answer.
void Query(TUSBConnection& usb, TCmdHeader header) {
    if (!usb.Connected)
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {}, "command " + std::to_string(header.Cmd) + ": no detector"));
    usb.SendCommand(header);
}

} // namespace

bool IsServiceReady(TUSBConnection& usb) {
    Query(usb, TCmdHeader(CmdGetState, 0, 0, 4));
    return uint32_t(usb.ReplyDword(0)) != StateNotReady;
}

TDeviceInfo QueryDeviceInfo(TUSBConnection& usb) {
    Query(usb, TCmdHeader(CmdGetDeviceInfo, 0, 0, TDeviceInfo::Size));
    return TDeviceInfo::FromBytes(usb.ReplyData());
}

TArchiveLocation QueryArchiveInfo(TUSBConnection& usb, uint16_t archiveNumber, uint32_t programId) {
    Query(usb, TCmdHeader(CmdGetArchiveInfo, archiveNumber, programId, 8));
    return {uint32_t(usb.ReplyDword(0)), uint32_t(usb.ReplyDword(1))};
}

uint32_t QueryProgramAddr(TUSBConnection& usb, uint32_t programIndex) {
    Query(usb, TCmdHeader(CmdGetProgramAddr, 1, programIndex, 4));
    return uint32_t(usb.ReplyDword(0));
}

bool QueryScreenShotsSupported(TUSBConnection& usb) {
    Query(usb, TCmdHeader(CmdCheckScreenShots, 0, 0, 4));
    return uint32_t(usb.ReplyDword(0)) == ScreenShotsSupported;
}

TScreenInfo QueryScreenInfo(TUSBConnection& usb) {
    Query(usb, TCmdHeader(CmdGetScreenInfo, 0, 0, 12));
    return {usb.ReplyDword(0), usb.ReplyDword(1), usb.ReplyDword(2)};
}

TByteVec QueryScreen(TUSBConnection& usb, const TScreenInfo& info) {
    Query(usb, TCmdHeader(CmdGetScreen, 0, 0, info.Width * info.Height * info.BytesPerPixel));
    return usb.ReplyData();
}

void SendBeginExchange(TUSBConnection& usb) {
    usb.SendCommand(TCmdHeader(CmdBeginExchange, 0, 0, 0));
}
void SendEndExchange(TUSBConnection& usb) {
    usb.SendCommand(TCmdHeader(CmdEndExchange, 0, 0, 0));
}
void SendProgramsChanged(TUSBConnection& usb) {
    usb.SendCommand(TCmdHeader(CmdProgramsChanged, 0, 0, 0));
}
void SendSystemUpdated(TUSBConnection& usb) {
    usb.SendCommand(TCmdHeader(CmdSystemUpdated, 0, 0, 0));
}
void SendStartDefrag(TUSBConnection& usb) {
    Query(usb, TCmdHeader(CmdStartDefrag, 1, 0, 4));
}

TDefragProgress PollDefragProgress(TUSBConnection& usb) {
    auto header = TCmdHeader(CmdGetDefragProgress, 0, 0, 8).Bytes();
    int sent = usb.BulkWrite(header.data(), TCmdHeader::Size);
    if (sent != TCmdHeader::Size)
        throw TDeviceError(TMessage("IDS_DeviceIOError", {},
                                    "failed to ask for defragmentation progress: " + UsbErrorText(sent)));
    TByteVec answer;
    int got = usb.ReadReply(answer, 8);
    if (got < 8)
        throw TDeviceError(TMessage("IDS_DeviceIOError", {},
                                    "failed to read defragmentation progress: " + UsbErrorText(got)));
    return {GetU32(answer.data()), GetU32(answer.data() + 4)};
}

void WriteDeviceInfo(TUSBConnection& usb, const TDeviceInfo& info) {
    if (!usb.Connected)
        throw TDeviceError(TMessage("IDS_DeviceIOError", {}, "write of the device information: no detector"));
    auto bytes = info.Bytes();
    usb.WriteBlock(bytes.data(), TDeviceInfo::Size, 0, 0);
}

TExchangeBracket::TExchangeBracket(TUSBConnection& usb) : Usb(usb) {
    SendBeginExchange(Usb);
}

TExchangeBracket::~TExchangeBracket() {
    try {
        SendEndExchange(Usb);
    } catch (const TDeviceError&) {
        // The operation's own error already reaches the user; a device gone by now adds nothing.
    }
}
