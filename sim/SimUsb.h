#pragma once
// The simulated detector behind the libusb-0.1 call table: a bus list holding the device while it
// is plugged (vendor 0x1333, product 1), handles that die with an unplug, bulk endpoints 0x02 and
// 0x81, and libusb's negative error codes.
#include "UsbApi.h"

class TSimDevice;

// Binds the table to one device (nullptr unbinds). The calls carry no context of their own, so a
// process simulates one detector at a time.
const TUsbApi* BindSimUsb(TSimDevice* device);

// What the last open did, for tests of the opening sequence.
struct TSimUsbState {
    int Configuration = 0;
    int ClaimedInterface = -1;
    int OpenHandles = 0;
};
const TSimUsbState& SimUsbState();
