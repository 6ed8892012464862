#include "UsbConnection.h"

#include "Error.h"
#include "Format.h"
#include "SessionRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

std::string MemText(const char* verb, uint16_t memID, uint32_t addr, int len) {
    return std::string(verb) + " " + std::to_string(len) + " bytes of memory " + std::to_string(memID) +
           " @" + FormatHex(addr);
}

} // namespace

std::string UsbErrorText(int code) {
    if (code >= 0)
        return "short transfer (" + std::to_string(code) + " bytes)";
    return std::string(std::strerror(-code)) + " (" + std::to_string(code) + ")";
}

bool TUSBConnection::FindDevice(struct usb_device** found) {
    *found = nullptr;
    if (!Api)
        return false;
    // libusb-0.1 on Linux looks for the usbfs folder in usb_init only; without it a scan before
    // the first open finds no bus, and a folder that appears later (the first device on a bus)
    // stays unseen.
    Api->Init();
    Api->FindBusses();
    Api->FindDevices();
    for (struct usb_bus* bus = Api->GetBusses(); bus; bus = bus->next) {
        for (struct usb_device* dev = bus->devices; dev; dev = dev->next) {
            if (dev->descriptor.idVendor == VendorId && dev->descriptor.idProduct == ProductId) {
                *found = dev;
                return true;
            }
        }
    }
    return false;
}

bool TUSBConnection::IsDevicePresent() {
    struct usb_device* dev;
    return FindDevice(&dev);
}

bool TUSBConnection::OpenDevice() {
    if (!Api)
        return false;
    Api->Init();
    struct usb_device* dev;
    FindDevice(&dev);
    // Kept even when the open fails, so the detector plugged in again (at a new node) after the
    // user fixed its access is opened anew.
    Location = dev ? LocationOf(dev) : std::string();
    Handle = dev ? Api->Open(dev) : nullptr;
    if (!Handle)
        return false;
    Api->SetConfiguration(Handle, Configuration);
    // Without write access to the device node libusb still opens it, read-only, and the kernel
    // refuses every request on it: that is a node we cannot use, not a detector that is silent.
    int claimed = Api->ClaimInterface(Handle, Interface);
    if (claimed == -EPERM || claimed == -EACCES) {
        Api->Close(Handle);
        Handle = nullptr;
        return false;
    }
    return true;
}

std::string TUSBConnection::LocationOf(const struct usb_device* dev) {
    return std::string(dev->bus ? dev->bus->dirname : "") + "/" + dev->filename;
}

bool TUSBConnection::CheckConnection() {
    struct usb_device* dev;
    bool listed = FindDevice(&dev);
    // A detector whose node the user may not read is missing from libusb's list but is on the
    // bus: it counts as present without a handle, so the user hears about access.
    bool present = listed || (Api && Api->ListedBySystem && Api->ListedBySystem(VendorId, ProductId));
    // Pulled out and plugged back in before this check ran: the presence is the same, but the
    // handle belongs to a device node that no longer exists.
    bool replugged = listed && Connected && !Location.empty() && LocationOf(dev) != Location;
    // Seen only by the system before, readable now (the access rule was applied to it).
    bool readable = listed && Connected && Location.empty();
    if (Handle && (replugged || (!present && Connected))) {
        // Release the stale handle so the next open starts clean.
        Api->Close(Handle);
        Handle = nullptr;
        Location.clear();
    }
    if (present && (!Connected || replugged || readable))
        OpenDevice();
    bool changed = Connected != present || replugged || readable;
    Connected = present;
    return changed;
}

TUSBConnection::~TUSBConnection() {
    if (Handle && Api) {
        Api->ReleaseInterface(Handle, Interface);
        Api->Close(Handle);
    }
}

void TUSBConnection::Close() {
    if (Connected && Handle) {
        Api->ReleaseInterface(Handle, Interface);
        Api->Close(Handle);
        Handle = nullptr;
    }
}

int TUSBConnection::BulkWrite(const uint8_t* data, int len) {
    // A device that could not be opened has no handle; libusb must not see a null one.
    int result = -ENODEV;
    if (Api && Handle)
        result = Api->BulkWrite(Handle, EndpointOut, reinterpret_cast<const char*>(data), len, TimeoutMs);
    if (Recorder)
        Recorder->Out(EndpointOut, data, len, result);
    return result;
}

int TUSBConnection::ReadReply(TByteVec& buffer, int len) {
    len = std::max(len, 0);
    buffer.resize((size_t(len) + PacketSize - 1) / PacketSize * PacketSize);
    int result = -ENODEV;
    if (Api && Handle)
        result = Api->BulkRead(Handle, EndpointIn, reinterpret_cast<char*>(buffer.data()), int(buffer.size()),
                               TimeoutMs);
    if (Recorder)
        Recorder->In(EndpointIn, buffer.data(), int(buffer.size()), result);
    buffer.resize(size_t(len));
    return result;
}

void TUSBConnection::CheckedWrite(const uint8_t* data, int len, const std::string& what) {
    // A command sent from the message pump in the middle of a whole exchange would be taken by
    // the detector as the exchange's data.
    if (Midway)
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {}, "cannot " + what + ": another exchange is under way"));
    int result = BulkWrite(data, len);
    if (result != len)
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {}, "failed to " + what + ": " + UsbErrorText(result)));
}

void TUSBConnection::CheckedRead(TByteVec& buffer, int len, const std::string& what) {
    int result = ReadReply(buffer, len);
    if (result < len)
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {}, "failed to " + what + ": " + UsbErrorText(result)));
}

void TUSBConnection::RequireConnected(const char* what) const {
    if (!Connected)
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {}, std::string("failed to ") + what + ": no detector"));
}

void TUSBConnection::SendCommand(TCmdHeader header) {
    if (!Connected)
        return;
    auto bytes = header.Bytes();
    std::string what = "send command " + std::to_string(header.Cmd);
    CheckedWrite(bytes.data(), TCmdHeader::Size, what);
    CheckedRead(Reply, header.Len, "read the answer to command " + std::to_string(header.Cmd));
}

int32_t TUSBConnection::ReplyDword(int i) const {
    size_t at = size_t(i) * 4;
    if (i < 0 || at + 4 > Reply.size())
        return 0;
    return int32_t(uint32_t(Reply[at]) | (uint32_t(Reply[at + 1]) << 8) | (uint32_t(Reply[at + 2]) << 16) |
                   (uint32_t(Reply[at + 3]) << 24));
}

int TUSBConnection::WriteBlock(const uint8_t* data, int len, uint32_t addr, uint16_t memID) {
    auto header = TCmdHeader(CmdWriteMem, memID, addr, len).Bytes();
    std::string what = MemText("write", memID, addr, len);
    CheckedWrite(header.data(), TCmdHeader::Size, what);
    int result = BulkWrite(data, len);
    if (result != len) {
        FinishCutWrite(data, len, result);
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {}, "failed to " + what + ": " + UsbErrorText(result)));
    }
    // The acknowledgement's contents mean nothing, but a missing one means the write did not end.
    int ack = ReadReply(Reply, PacketSize);
    if (ack < 0)
        throw TDeviceError(
            TMessage("IDS_DeviceIOError", {}, "no acknowledgement to " + what + ": " + UsbErrorText(ack)));
    return result;
}

void TUSBConnection::FinishCutWrite(const uint8_t* rest, int len, int result) {
    if (result == -ENODEV)
        return;
    // The detector takes what it still waits for from the repeat and drops the rest, so the next
    // command is read as a command. A time-out does not say how much arrived.
    int sent = std::max(result, 0);
    int again = BulkWrite(rest + sent, len - sent);
    if (again >= 0) {
        TByteVec ack;
        ReadReply(ack, PacketSize);
    }
}

int TUSBConnection::SliceBytes(int len) {
    return std::max(len / 20 / FrameBytes, 1) * FrameBytes;
}

void TUSBConnection::WriteWhole(const uint8_t* data, int len, uint32_t addr, uint16_t memID,
                                const TProgressFn& progress) {
    len = std::max(len, 0);
    auto header = TCmdHeader(CmdWriteMem, memID, addr, len).Bytes();
    CheckedWrite(header.data(), TCmdHeader::Size, MemText("write", memID, addr, len));
    TMidway midway(Midway);
    if (progress)
        progress(0);
    int slice = SliceBytes(len);
    for (int at = 0; at < len; at += slice) {
        int n = std::min(slice, len - at);
        int result = BulkWrite(data + at, n);
        if (result != n) {
            FinishCutWrite(data + at, len - at, result);
            throw TDeviceError(TMessage("IDS_DeviceIOError", {},
                                        "failed to " + MemText("write", memID, addr + uint32_t(at), n) +
                                            ": " + UsbErrorText(result)));
        }
        if (progress)
            progress(int(int64_t(at + n) * 100 / len));
        if (at + n < len)
            Pump();
    }
    int ack = ReadReply(Reply, PacketSize);
    midway.End();
    if (ack < 0)
        throw TDeviceError(TMessage("IDS_DeviceIOError", {},
                                    "no acknowledgement to " + MemText("write", memID, addr, len) + ": " +
                                        UsbErrorText(ack)));
    Pump();
}

void TUSBConnection::ReadWhole(uint8_t* buffer, int len, uint32_t addr, uint16_t memID,
                               const TProgressFn& progress) {
    len = std::max(len, 0);
    RequireConnected(MemText("read", memID, addr, len).c_str());
    auto header = TCmdHeader(CmdReadMem, memID, addr, len).Bytes();
    CheckedWrite(header.data(), TCmdHeader::Size, MemText("read", memID, addr, len));
    TMidway midway(Midway);
    if (progress)
        progress(0);
    int slice = SliceBytes(len);
    int at = 0;
    do {
        int n = std::min(slice, len - at);
        CheckedRead(Reply, n, MemText("read", memID, addr + uint32_t(at), n));
        std::copy_n(Reply.begin(), n, buffer + at);
        at += n;
        if (progress)
            progress(len ? int(int64_t(at) * 100 / len) : 100);
        if (at < len)
            Pump();
    } while (at < len);
}

void TUSBConnection::Pump() {
    if (MessagePump)
        MessagePump();
}

void TUSBConnection::WriteData(const uint8_t* data, int len, uint32_t addr, uint16_t memID,
                               const TProgressFn& progress) {
    if (len < ChunkThreshold) {
        WriteBlock(data, len, addr, memID);
        return;
    }
    const TProgressFn& report = progress;
    int piece = len / 20;
    int count = len / piece + (len % piece ? 1 : 0);
    int rest = len % piece;
    if (report)
        report(0);
    for (int i = 0; i < count; ++i) {
        int size = (i == count - 1 && rest) ? rest : piece;
        WriteBlock(data, size, addr, memID);
        data += size;
        addr += uint32_t(size);
        if (report)
            report(i * 100 / (count - 1));
        Pump();
    }
}

void TUSBConnection::ReadBlock(uint8_t* buffer, int len, uint32_t addr, uint16_t memID) {
    RequireConnected(MemText("read", memID, addr, len).c_str());
    SendCommand(TCmdHeader(CmdReadMem, memID, addr, len));
    std::copy_n(Reply.begin(), std::min<size_t>(size_t(std::max(len, 0)), Reply.size()), buffer);
}

void TUSBConnection::ReadData(TByteVec& target, uint32_t addr, uint16_t memID, const TProgressFn& progress) {
    int total = int(target.size());
    if (total == 0)
        return;
    // Fewer than 20 bytes cannot be cut in 20 pieces: they go in one.
    int piece = total < 20 ? total : total / 20;
    int count = total / piece + (total % piece ? 1 : 0);
    int rest = total % piece;
    if (progress)
        progress(0);
    int offset = 0;
    for (int i = 0; i < count; ++i) {
        int size = (i == count - 1 && rest) ? rest : piece;
        RequireConnected(MemText("read", memID, addr, size).c_str());
        SendCommand(TCmdHeader(CmdReadMem, memID, addr, size));
        std::copy_n(Reply.begin(), std::min<size_t>(size_t(size), Reply.size()), target.begin() + offset);
        offset += size;
        addr += uint32_t(size);
        if (progress)
            progress(count > 1 ? i * 100 / (count - 1) : 100);
        Pump();
    }
}

int LoadFile(const std::string& path, TByteVec& target) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0)
        return -1;
    in.seekg(0, std::ios::beg);
    target.resize(size_t(size));
    in.read(reinterpret_cast<char*>(target.data()), size);
    return int(in.gcount());
}
