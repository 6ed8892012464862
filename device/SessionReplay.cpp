/*
 * Replays a TSessionRecording in place of a device. Api returns a table of USB functions that show
 * one device and pass each bulk write and read to the replay bound in Bound. Write checks each
 * write against the next recorded out transfer and Read hands back the next recorded in transfer,
 * both returning the recorded result; the first difference stops the replay with a message, and
 * later transfers fail with -EPROTO. The constructor installs the recorded clock readings as the
 * clock source; the destructor restores the old one and unbinds.
 */
#include "SessionReplay.h"

#include "Format.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// One replay is served at a time: the last to call Api.
TSessionReplay* Bound = nullptr;
struct usb_bus Bus;
struct usb_device Dev;
// Any non-null value: the replay has a single device and no per-handle state.
int HandleToken;

void ReplayInit() {}
int ReplayFindBusses() {
    return 1;
}
// Rebuilt on each call; the device is listed only while a replay is bound, otherwise the bus looks
// empty.
int ReplayFindDevices() {
    std::memset(&Bus, 0, sizeof Bus);
    std::memset(&Dev, 0, sizeof Dev);
    std::strcpy(Bus.dirname, "001");
    std::strcpy(Dev.filename, "001");
    Dev.bus = &Bus;
    Dev.descriptor.bLength = USB_DT_DEVICE_SIZE;
    Dev.descriptor.bDescriptorType = USB_DT_DEVICE;
    Dev.descriptor.idVendor = 0x1333;
    Dev.descriptor.idProduct = 0x0001;
    Dev.descriptor.bNumConfigurations = 1;
    Bus.devices = Bound ? &Dev : nullptr;
    return 0;
}
struct usb_bus* ReplayGetBusses() {
    ReplayFindDevices();
    return &Bus;
}
usb_dev_handle* ReplayOpen(struct usb_device* dev) {
    return Bound && dev == &Dev ? reinterpret_cast<usb_dev_handle*>(&HandleToken) : nullptr;
}
int ReplaySetConfiguration(usb_dev_handle*, int) {
    return 0;
}
int ReplayClaimInterface(usb_dev_handle*, int) {
    return 0;
}
int ReplayBulkWrite(usb_dev_handle*, int ep, const char* bytes, int size, int) {
    // Unbound, transfers fail as if the device had gone.
    return Bound ? Bound->Write(ep, reinterpret_cast<const uint8_t*>(bytes), size) : -ENODEV;
}
int ReplayBulkRead(usb_dev_handle*, int ep, char* bytes, int size, int) {
    return Bound ? Bound->Read(ep, reinterpret_cast<uint8_t*>(bytes), size) : -ENODEV;
}
int ReplayReleaseInterface(usb_dev_handle*, int) {
    return 0;
}
int ReplayClose(usb_dev_handle*) {
    return 0;
}

const TUsbApi ReplayApi = {ReplayInit,     ReplayFindBusses,       ReplayFindDevices,    ReplayGetBusses,
                           ReplayOpen,     ReplaySetConfiguration, ReplayClaimInterface, ReplayBulkWrite,
                           ReplayBulkRead, ReplayReleaseInterface, ReplayClose};

// 255 prints as 0xFF.
std::string ByteText(uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

// The recording's start, for a program that reads the clock more often than it did.
TPackedDateTime DateOf(const std::string& iso) {
    int y = 2000, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    // Fields sscanf cannot read keep the defaults above.
    std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    return TPackedDateTime::Pack(y, mo, d, h, mi, s);
}

} // namespace

TSessionReplay::TSessionReplay(TSessionRecording recording) : Recording(std::move(recording)) {
    PreviousClock = SetClockSource([this] { return NextReading(); });
}

TSessionReplay::~TSessionReplay() {
    SetClockSource(std::move(PreviousClock));
    if (Bound == this)
        Bound = nullptr;
}

const TUsbApi* TSessionReplay::Api() {
    Bound = this;
    return &ReplayApi;
}

TPackedDateTime TSessionReplay::NextReading() {
    const auto& readings = Recording.ClockReadings;
    // Readings come in recorded order; when they run out the last repeats, and with none the
    // recording's date is used.
    if (NextClock < readings.size())
        return TPackedDateTime(readings[NextClock++]);
    return readings.empty() ? DateOf(Recording.Date) : TPackedDateTime(readings.back());
}

std::string TSessionReplay::DescribeWrite(const uint8_t* data, size_t size, bool dataOfWrite) const {
    if (!dataOfWrite && size == size_t(TCmdHeader::Size)) {
        TCmdHeader h = TCmdHeader::FromBytes(data);
        return "command " + std::to_string(h.Cmd) + " (memory " + std::to_string(h.MemID) + ", address " +
               FormatHex(h.Addr) + ", length " + std::to_string(h.Len) + ")";
    }
    return "a write of " + std::to_string(size) + " bytes";
}

int TSessionReplay::Stop(const std::string& expected, const std::string& sent) {
    if (!Stopped) {
        // Only the first mismatch is kept and reported; Next + 1 is the 1-based number used in the
        // file.
        Stopped = TMessage("IDS_ReplayMismatch", {std::to_string(Next + 1), expected, sent});
        if (OnMismatch)
            OnMismatch(*Stopped);
    }
    return -EPROTO;
}

int TSessionReplay::Write(int endpoint, const uint8_t* data, int size) {
    if (Stopped)
        return -EPROTO;
    bool dataOfWrite = PendingWrite.has_value();
    std::string sent = DescribeWrite(data, size_t(std::max(size, 0)), dataOfWrite);
    // Checks run end, direction, endpoint, size, then content, so the message names the coarsest
    // difference.
    if (Next >= Recording.Transfers.size())
        return Stop("the end of the recording", sent);
    const TSessionTransfer& t = Recording.Transfers[Next];
    if (!t.Out)
        return Stop("a read of " + std::to_string(t.Length) + " bytes", sent);
    std::string expected = DescribeWrite(t.Data.data(), t.Data.size(), dataOfWrite);
    if (endpoint != t.Endpoint)
        return Stop(expected + " to endpoint " + ByteText(uint8_t(t.Endpoint)),
                    sent + " to endpoint " + ByteText(uint8_t(endpoint)));
    if (size != t.Length)
        return Stop(expected, sent);
    // A recorded write holds exactly Length bytes, and size equals Length here, so the comparison
    // stays inside data.
    auto differs = std::mismatch(t.Data.begin(), t.Data.end(), data);
    if (differs.first != t.Data.end()) {
        // A differing command header is described by its fields, not by byte.
        if (!dataOfWrite && size == TCmdHeader::Size)
            return Stop(expected, sent);
        size_t at = size_t(differs.first - t.Data.begin());
        return Stop(expected + " with byte " + std::to_string(at) + " = " + ByteText(*differs.first),
                    sent + " with byte " + std::to_string(at) + " = " + ByteText(*differs.second));
    }
    // The recorded stream says what the next write is: a memory write's data after its header.
    if (dataOfWrite)
        PendingWrite.reset();
    else if (size == TCmdHeader::Size && TCmdHeader::FromBytes(data).Cmd == CmdWriteMem)
        PendingWrite = TCmdHeader::FromBytes(data);
    ++Next;
    // The recorded result, so a short or failed write replays as it happened.
    return t.Result;
}

int TSessionReplay::Read(int endpoint, uint8_t* data, int size) {
    if (Stopped)
        return -EPROTO;
    std::string sent = "a read of " + std::to_string(size) + " bytes";
    if (Next >= Recording.Transfers.size())
        return Stop("the end of the recording", sent);
    const TSessionTransfer& t = Recording.Transfers[Next];
    if (t.Out)
        return Stop(DescribeWrite(t.Data.data(), t.Data.size(), PendingWrite.has_value()), sent);
    if (endpoint != t.Endpoint)
        return Stop("a read from endpoint " + ByteText(uint8_t(t.Endpoint)),
                    "a read from endpoint " + ByteText(uint8_t(endpoint)));
    if (size != t.Length)
        return Stop("a read of " + std::to_string(t.Length) + " bytes", sent);
    // The recorded data holds at most Length bytes and size equals Length, so it fits the caller's
    // buffer.
    std::copy(t.Data.begin(), t.Data.end(), data);
    // Whatever write was pending has been answered.
    PendingWrite.reset();
    ++Next;
    return t.Result;
}
