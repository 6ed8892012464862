#pragma once
// One small function per device command over one exchange: the header out, the answer back, as
// bytes the caller owns. Queries that read an answer refuse to run while the detector is absent;
// notifications are silently skipped then.
#include "ByteVec.h"
#include "CmdHeader.h"
#include "DeviceInfo.h"

#include <cstdint>

class TUSBConnection;

// Sends header and reads its answer of replyLen bytes, whatever the connection flag says. A
// failed or short transfer throws TDeviceError naming the command.
TByteVec Exchange(TUSBConnection& usb, const TCmdHeader& header, int replyLen);

struct TArchiveLocation {
    uint32_t Address = 0;
    uint32_t Length = 0;
};

struct TScreenInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerPixel = 0;
};

struct TDefragProgress {
    uint32_t Total = 0;
    uint32_t File = 0;
};

bool IsServiceReady(TUSBConnection& usb);
TDeviceInfo QueryDeviceInfo(TUSBConnection& usb);
TArchiveLocation QueryArchiveInfo(TUSBConnection& usb, uint16_t archiveNumber, uint32_t programId);
uint32_t QueryProgramAddr(TUSBConnection& usb, uint32_t programIndex);
bool QueryScreenShotsSupported(TUSBConnection& usb);
TScreenInfo QueryScreenInfo(TUSBConnection& usb);
// The whole screen in one exchange: width x height x bytes per pixel (geometry that passed
// ScreenInfoUsable, so the length fits).
TByteVec QueryScreen(TUSBConnection& usb, const TScreenInfo& info);

void SendBeginExchange(TUSBConnection& usb);
void SendEndExchange(TUSBConnection& usb);
void SendProgramsChanged(TUSBConnection& usb);
void SendSystemUpdated(TUSBConnection& usb);
void SendStartDefrag(TUSBConnection& usb);
// Goes out whether or not the connection flag is set.
TDefragProgress PollDefragProgress(TUSBConnection& usb);

// Writes the whole record to address 0 of memory 0 in one exchange.
void WriteDeviceInfo(TUSBConnection& usb, const TDeviceInfo& info);

// Writes the record and reads it back, as every other write is: a record the memory took wrongly
// would give the next attach another serial number or, worse, another memory geometry. It is
// rewritten whole once more before a difference throws TDeviceError (IDS_VerifyFailed).
void WriteDeviceInfoVerified(TUSBConnection& usb, const TDeviceInfo& info);

// Keeps CmdBeginExchange ... CmdEndExchange around a scope, early exits and errors included.
class TExchangeBracket {
public:
    explicit TExchangeBracket(TUSBConnection& usb);
    ~TExchangeBracket();
    TExchangeBracket(const TExchangeBracket&) = delete;
    TExchangeBracket& operator=(const TExchangeBracket&) = delete;

private:
    TUSBConnection& Usb;
};
