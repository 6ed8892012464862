#pragma once
// The eleven libusb-0.1 calls the transport uses, as a table of function pointers. The production
// table comes from the shared library; the simulator supplies its own with the same types.
#include <usb.h>

#include <cstdint>
#include <string>

struct TUsbApi {
    void (*Init)(void) = nullptr;
    int (*FindBusses)(void) = nullptr;
    int (*FindDevices)(void) = nullptr;
    struct usb_bus* (*GetBusses)(void) = nullptr;
    usb_dev_handle* (*Open)(struct usb_device* dev) = nullptr;
    int (*SetConfiguration)(usb_dev_handle* dev, int configuration) = nullptr;
    int (*ClaimInterface)(usb_dev_handle* dev, int interface) = nullptr;
    int (*BulkWrite)(usb_dev_handle* dev, int ep, const char* bytes, int size, int timeout) = nullptr;
    int (*BulkRead)(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout) = nullptr;
    int (*ReleaseInterface)(usb_dev_handle* dev, int interface) = nullptr;
    int (*Close)(usb_dev_handle* dev) = nullptr;
    // Whether the kernel lists a device with these ids, read from sysfs. libusb-0.1 reads the
    // descriptors through the device node and leaves out a device whose node the user may not
    // read; this tells such a detector from an absent one. Null: the link has no other listing.
    bool (*ListedBySystem)(uint16_t vendor, uint16_t product) = nullptr;
};

// The sysfs listing behind TUsbApi::ListedBySystem.
bool UsbDeviceListedInSysfs(uint16_t vendor, uint16_t product);

// Loads libusb-0.1.so.4 once and returns its table, or nullptr with a reason in error.
const TUsbApi* LoadLibUsb(std::string& error);
// Fills api from the named library; false with a reason when it cannot be loaded or lacks a call.
bool LoadUsbLibrary(const char* name, TUsbApi& api, std::string& error);
