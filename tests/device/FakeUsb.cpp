/*
 * Stands in for the USB library through a function table, with one bus whose single device is
 * present only while Present is set. Opens and closes are counted, and an open can be made to
 * fail. Every bulk write and read is recorded with its endpoint, size and outgoing bytes. The
 * Result hook chooses what a transfer returns, and read buffers are filled with Fill. All of this
 * state lives in one static instance shared by every test, and Reset restores the defaults.
 */
#include "FakeUsb.h"

#include <cerrno>
#include <cstring>

namespace {

struct usb_bus Bus;
struct usb_device Dev;
int HandleToken;

void Init() {}
int FindBusses() {
    return 1;
}
int FindDevices() {
    return 1;
}

// The bus is rebuilt on every scan, so a change to Present shows up the next time the connection
// looks for devices.
struct usb_bus* GetBusses() {
    std::memset(&Bus, 0, sizeof Bus);
    std::memset(&Dev, 0, sizeof Dev);
    Dev.descriptor.idVendor = 0x1333;
    Dev.descriptor.idProduct = 0x0001;
    Dev.bus = &Bus;
    Bus.devices = TFakeUsb::Get().Present ? &Dev : nullptr;
    return &Bus;
}

usb_dev_handle* Open(struct usb_device*) {
    ++TFakeUsb::Get().Opens;
    // Returns a fixed non-null token unless OpenFails is set; the open is counted either way.
    return TFakeUsb::Get().OpenFails ? nullptr : reinterpret_cast<usb_dev_handle*>(&HandleToken);
}

int SetConfiguration(usb_dev_handle*, int) {
    return 0;
}
int ClaimInterface(usb_dev_handle*, int) {
    return 0;
}
int ReleaseInterface(usb_dev_handle*, int) {
    return 0;
}

int Close(usb_dev_handle*) {
    ++TFakeUsb::Get().Closes;
    return 0;
}

// Result receives the 1-based index of this transfer and its record, and returns the transfer size
// when no hook is set. Only a positive result fills the read buffer, and only the first result
// bytes of it.
int Transfer(int ep, const char* out, char* in, int size) {
    TFakeUsb& f = TFakeUsb::Get();
    TFakeTransfer t{ep, size, {}};
    if (out)
        t.Data.assign(out, out + size);
    f.Transfers.push_back(t);
    int result = f.Result ? f.Result(int(f.Transfers.size()), t) : size;
    if (in && result > 0)
        std::memset(in, f.Fill, size_t(result));
    return result;
}

int BulkWrite(usb_dev_handle*, int ep, const char* bytes, int size, int) {
    return Transfer(ep, bytes, nullptr, size);
}
int BulkRead(usb_dev_handle*, int ep, char* bytes, int size, int) {
    return Transfer(ep, nullptr, bytes, size);
}

const TUsbApi Table = {Init,           FindBusses, FindDevices, GetBusses,        Open, SetConfiguration,
                       ClaimInterface, BulkWrite,  BulkRead,    ReleaseInterface, Close};

} // namespace

TFakeUsb& TFakeUsb::Get() {
    static TFakeUsb fake;
    return fake;
}

const TUsbApi* TFakeUsb::Api() {
    return &Table;
}

// Assigning a default-constructed fake clears the recorded transfers, the counters and the hooks
// together.
void TFakeUsb::Reset() {
    *this = TFakeUsb();
}

// Collects the size of each write on endpoint 0x02 that directly follows a 12-byte write on that
// endpoint, that is, each payload sent after its header. For example, a header followed by 30
// bytes of data yields 30.
std::vector<int> TFakeUsb::WriteDataSizes() const {
    std::vector<int> sizes;
    for (size_t i = 1; i < Transfers.size(); ++i)
        if (Transfers[i].Endpoint == 0x02 && Transfers[i - 1].Endpoint == 0x02 && Transfers[i - 1].Size == 12)
            sizes.push_back(Transfers[i].Size);
    return sizes;
}
