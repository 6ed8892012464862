/*
 * Builds each device command from a TCmdHeader and runs it through Exchange, which sends the 12
 * header bytes and then reads the answer. Queries go through Query, which first checks the
 * connection flag. Notifications go through Notify, which sends a zero-length command only while
 * connected. Answers are decoded as little-endian 32-bit words. TExchangeBracket pairs the begin
 * and end notices around a scope.
 */
#include "DeviceCommands.h"

#include "Error.h"
#include "Format.h"
#include "LittleEndian.h"
#include "UsbConnection.h"

#include <algorithm>
#include <array>

namespace {

// Sends a query and insists on its answer.
TByteVec Query(TUSBConnection& usb, TCmdHeader header) {
    // Refusing here turns a vanished detector into a named TDeviceError before anything reaches
    // the bus.
    if (!usb.Connected)
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {}, "command " + std::to_string(header.Cmd) + ": no detector"));
    // The reply length asked for is the header's own Len, so the device is told how many bytes to
    // send and Exchange throws if fewer arrive.
    return Exchange(usb, header, header.Len);
}

// Word i of an answer, little-endian; the answer is as long as was asked for.
uint32_t Word(const TByteVec& answer, size_t i) {
    // Word 1, for example, is bytes 4 to 7 of the answer.
    return GetU32(answer.data() + 4 * i);
}

// A notification has no answer and is skipped while the detector is absent.
void Notify(TUSBConnection& usb, uint16_t cmd) {
    if (usb.Connected)
        Exchange(usb, TCmdHeader(cmd, 0, 0, 0), 0);
}

} // namespace

TByteVec Exchange(TUSBConnection& usb, const TCmdHeader& header, int replyLen) {
    auto bytes = header.Bytes();
    // BulkWrite gives a byte count or a negative error code; anything but the full 12 bytes is
    // reported through UsbErrorText.
    int sent = usb.BulkWrite(bytes.data(), TCmdHeader::Size);
    if (sent != TCmdHeader::Size)
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {},
                     "failed to send command " + std::to_string(header.Cmd) + ": " + UsbErrorText(sent)));
    TByteVec answer;
    int got = usb.ReadReply(answer, replyLen);
    // A negative error code also fails this test. For a notification (replyLen 0) only such an
    // error throws.
    if (got < replyLen)
        throw TDeviceError(TMessage("IDS_DeviceIOError", {},
                                    "failed to read the answer to command " + std::to_string(header.Cmd) +
                                        ": " + UsbErrorText(got)));
    return answer;
}

bool IsServiceReady(TUSBConnection& usb) {
    // Any answer other than the not-ready marker counts as ready.
    return Word(Query(usb, TCmdHeader(CmdGetState, 0, 0, 4)), 0) != StateNotReady;
}

TDeviceInfo QueryDeviceInfo(TUSBConnection& usb) {
    return TDeviceInfo::FromBytes(Query(usb, TCmdHeader(CmdGetDeviceInfo, 0, 0, TDeviceInfo::Size)));
}

TArchiveLocation QueryArchiveInfo(TUSBConnection& usb, uint16_t archiveNumber, uint32_t programId) {
    // The archive number travels in the MemID field and the program id in Addr; the two answer
    // words are the address and the length.
    TByteVec a = Query(usb, TCmdHeader(CmdGetArchiveInfo, archiveNumber, programId, 8));
    return {Word(a, 0), Word(a, 1)};
}

uint32_t QueryProgramAddr(TUSBConnection& usb, uint32_t programIndex) {
    // MemID 1 names the program memory; the program's index travels in Addr.
    return Word(Query(usb, TCmdHeader(CmdGetProgramAddr, 1, programIndex, 4)), 0);
}

bool QueryScreenShotsSupported(TUSBConnection& usb) {
    return Word(Query(usb, TCmdHeader(CmdCheckScreenShots, 0, 0, 4)), 0) == ScreenShotsSupported;
}

TScreenInfo QueryScreenInfo(TUSBConnection& usb) {
    TByteVec a = Query(usb, TCmdHeader(CmdGetScreenInfo, 0, 0, 12));
    return {int32_t(Word(a, 0)), int32_t(Word(a, 1)), int32_t(Word(a, 2))};
}

TByteVec QueryScreen(TUSBConnection& usb, const TScreenInfo& info) {
    // A 320 x 240 screen at 2 bytes per pixel, for example, asks for 153600 bytes.
    return Query(usb, TCmdHeader(CmdGetScreen, 0, 0, info.Width * info.Height * info.BytesPerPixel));
}

void SendBeginExchange(TUSBConnection& usb) {
    Notify(usb, CmdBeginExchange);
}
void SendEndExchange(TUSBConnection& usb) {
    Notify(usb, CmdEndExchange);
}
void SendProgramsChanged(TUSBConnection& usb) {
    Notify(usb, CmdProgramsChanged);
}
void SendSystemUpdated(TUSBConnection& usb) {
    Notify(usb, CmdSystemUpdated);
}
void SendStartDefrag(TUSBConnection& usb) {
    // The four-byte answer is read and dropped. Unlike the poll that follows it, the start
    // requires the connection flag.
    Query(usb, TCmdHeader(CmdStartDefrag, 1, 0, 4));
}

TDefragProgress PollDefragProgress(TUSBConnection& usb) {
    TByteVec a = Exchange(usb, TCmdHeader(CmdGetDefragProgress, 0, 0, 8), 8);
    return {Word(a, 0), Word(a, 1)};
}

void WriteDeviceInfo(TUSBConnection& usb, const TDeviceInfo& info) {
    if (!usb.Connected)
        throw TDeviceError(TMessage("IDS_DeviceIOError", {}, "write of the device information: no detector"));
    auto bytes = info.Bytes();
    usb.WriteBlock(bytes.data(), TDeviceInfo::Size, 0, 0);
}

void WriteDeviceInfoVerified(TUSBConnection& usb, const TDeviceInfo& info) {
    const auto bytes = info.Bytes();
    std::array<uint8_t, TDeviceInfo::Size> back{};
    // Attempt 0 writes and compares; a mismatch goes round once more, and a second mismatch
    // (attempt 1) throws.
    for (int attempt = 0;; ++attempt) {
        WriteDeviceInfo(usb, info);
        // The buffer is refilled before each read-back, so bytes from the previous attempt cannot
        // be counted as a match.
        back.fill(0xFF);
        usb.ReadBlock(back.data(), int(back.size()), 0, 0);
        auto differ = std::mismatch(back.begin(), back.end(), bytes.begin());
        if (differ.first == back.end())
            return;
        // The message carries the offset of the first differing byte, in hex.
        if (attempt == 1)
            throw TDeviceError(TMessage("IDS_VerifyFailed",
                                        {FormatHex(uint32_t(differ.first - back.begin()))},
                                        "the identity record reads back otherwise"));
    }
}

TExchangeBracket::TExchangeBracket(TUSBConnection& usb) : Usb(usb) {
    try {
        SendBeginExchange(Usb);
    } catch (const TDeviceError&) {
        // The detector may have heard the command although its answer was lost.
        try {
            SendEndExchange(Usb);
        } catch (const TDeviceError&) {
        }
        // A constructor that throws runs no destructor, so the end notice has to be tried here
        // before the error goes on.
        throw;
    }
}

TExchangeBracket::~TExchangeBracket() {
    // A notice lost on the way is sent once more, so the detector does not stay in the exchange.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            SendEndExchange(Usb);
            return;
        } catch (const TDeviceError&) {
            // The operation's own error already reaches the user; a device gone by now adds nothing.
        }
    }
}
