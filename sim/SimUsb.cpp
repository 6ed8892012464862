/*
 * Implements the libusb-0.1 call table over the one TSimDevice bound by BindSimUsb, held in
 * file-level globals together with a single static bus and device record. Handles are heap objects
 * holding the plug generation seen at open; Alive compares it with the device's current one, so a
 * handle outlives neither an unplug nor a replug. Bulk transfers reach the device only on
 * endpoints 0x02 and 0x81 after interface 0 is claimed.
 */
#include "SimUsb.h"

#include "SimDevice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct TSimHandle {
    uint32_t Generation;
};

TSimDevice* Device = nullptr;
TSimUsbState State;
struct usb_bus Bus;
struct usb_device Dev;

bool Alive(usb_dev_handle* h) {
    auto* sim = reinterpret_cast<TSimHandle*>(h);
    return Device && sim && Device->Settings.Plugged && sim->Generation == Device->PlugGeneration();
}

void SimInit() {}

int SimFindBusses() {
    return 0;
}

int SimFindDevices() {
    std::memset(&Bus, 0, sizeof Bus);
    std::memset(&Dev, 0, sizeof Dev);
    std::strcpy(Bus.dirname, "001");
    Bus.location = 1;
    // The bus is rebuilt on every call; while unplugged its device list stays null from the
    // memset. Generation 4 gives device file "005".
    if (Device && Device->Settings.Plugged) {
        // Each plug gets the next device number, as the kernel gives it.
        std::snprintf(Dev.filename, sizeof Dev.filename, "%03u", Device->PlugGeneration() % 1000 + 1);
        Dev.bus = &Bus;
        Dev.descriptor.bLength = USB_DT_DEVICE_SIZE;
        Dev.descriptor.bDescriptorType = USB_DT_DEVICE;
        Dev.descriptor.bcdUSB = 0x0200;
        Dev.descriptor.bMaxPacketSize0 = 64;
        Dev.descriptor.idVendor = 0x1333;
        Dev.descriptor.idProduct = 0x0001;
        Dev.descriptor.bNumConfigurations = 1;
        Bus.devices = &Dev;
    }
    return 0;
}

// Rescans first, so each call reflects the current plug state.
struct usb_bus* SimGetBusses() {
    SimFindDevices();
    return &Bus;
}

// Only the record from the bus list is accepted; each open resets the shared configuration and
// claim.
usb_dev_handle* SimOpen(struct usb_device* dev) {
    if (!Device || !Device->Settings.Plugged || dev != &Dev)
        return nullptr;
    ++State.OpenHandles;
    State.Configuration = 0;
    State.ClaimedInterface = -1;
    return reinterpret_cast<usb_dev_handle*>(new TSimHandle{Device->PlugGeneration()});
}

int SimSetConfiguration(usb_dev_handle* h, int configuration) {
    if (!Alive(h))
        return -ENODEV;
    // Configuration 1 and interface 0 are the only ones accepted.
    if (configuration != 1)
        return -EINVAL;
    State.Configuration = configuration;
    return 0;
}

int SimClaimInterface(usb_dev_handle* h, int interface) {
    if (!Alive(h))
        return -ENODEV;
    if (interface != 0)
        return -EINVAL;
    State.ClaimedInterface = interface;
    return 0;
}

int SimBulkWrite(usb_dev_handle* h, int ep, const char* bytes, int size, int) {
    if (!Alive(h))
        return -ENODEV;
    if (ep != 0x02 || State.ClaimedInterface != 0)
        return -EINVAL;
    return Device->BulkWrite(reinterpret_cast<const uint8_t*>(bytes), size);
}

int SimBulkRead(usb_dev_handle* h, int ep, char* bytes, int size, int) {
    if (!Alive(h))
        return -ENODEV;
    if (ep != 0x81 || State.ClaimedInterface != 0)
        return -EINVAL;
    return Device->BulkRead(reinterpret_cast<uint8_t*>(bytes), size);
}

int SimReleaseInterface(usb_dev_handle* h, int) {
    if (!Alive(h))
        return -ENODEV;
    State.ClaimedInterface = -1;
    return 0;
}

// The handle is freed even when its device is gone, so closing never returns -ENODEV.
int SimClose(usb_dev_handle* h) {
    if (!h)
        return -EINVAL;
    delete reinterpret_cast<TSimHandle*>(h);
    --State.OpenHandles;
    return 0;
}

const TUsbApi SimApi = {SimInit,     SimFindBusses,       SimFindDevices,    SimGetBusses,
                        SimOpen,     SimSetConfiguration, SimClaimInterface, SimBulkWrite,
                        SimBulkRead, SimReleaseInterface, SimClose};

} // namespace

// Resets the shared state, so the counts start from zero for each binding.
const TUsbApi* BindSimUsb(TSimDevice* device) {
    Device = device;
    State = TSimUsbState();
    return &SimApi;
}

const TSimUsbState& SimUsbState() {
    return State;
}
