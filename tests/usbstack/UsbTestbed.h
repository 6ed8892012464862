#pragma once
// A umockdev testbed holding bus 1 with its root hub and, while plugged, the simulated detector
// as a real-looking USB device: sysfs folder, udev properties, /dev/bus/usb/001/DDD with its
// descriptors, and usbdevfs answered by TUsbfsHandler. Plugging sends the "add" uevent and
// unplugging the "remove" one, as the kernel does; each plug gets the next device number.
//
// The process must run under umockdev-wrapper (the preload library redirects /sys, /dev, ioctl
// and the uevent socket into the testbed); child processes inherit the testbed.
#include "UsbfsHandler.h"

#include <mutex>
#include <string>

typedef struct _UMockdevTestbed UMockdevTestbed;
class TSimDevice;

class TUsbTestbed {
public:
    // Adds the detector at once when the simulator is plugged.
    explicit TUsbTestbed(TSimDevice& sim);
    ~TUsbTestbed();
    TUsbTestbed(const TUsbTestbed&) = delete;
    TUsbTestbed& operator=(const TUsbTestbed&) = delete;

    // False, with a reason, when the preload library is not active.
    static bool InMockEnvironment(std::string& why);

    // Plug and unplug here rather than on the simulator, so the testbed and its events follow.
    void Plug();
    void Unplug();
    bool Plugged() const { return !DevNode.empty(); }
    // Takes the plugged detector's device node away while sysfs keeps listing it, as a node the
    // user may not even read looks to libusb (root reads any node, so a mode would not show it).
    void HideNode();

    const std::string& DetectorSysPath() const { return SysPath; }
    const std::string& DetectorNode() const { return DevNode; }
    TUsbfsHandler& Usbfs() { return Handler; }

private:
    void AddDetector();
    void RemoveDetector();

    TSimDevice& Sim;
    std::mutex Mutex;
    UMockdevTestbed* Bed = nullptr;
    TUsbfsHandler Handler;
    std::string SysPath;
    std::string DevNode; // empty while unplugged
    int NextDevnum = 2;
};
