/*
 * Builds and drives the umockdev testbed. The root hub record goes in once, while the detector's
 * record and its usbfs ioctl handler are added on each plug and removed on each unplug. Mutex is
 * shared with TUsbfsHandler. RemoveDetector is reached both from Unplug and from the handler's
 * OnDeviceLost, which runs while an ioctl holds the lock, so it takes no lock itself and its
 * callers hold it.
 */
#include "UsbTestbed.h"

#include "SimDevice.h"
#include "UsbDescriptors.h"

#include <umockdev.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

const char* const RootHubPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1";
const char* const DetectorPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";

void AddRecord(UMockdevTestbed* bed, const std::string& record) {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(bed, record.c_str(), &error)) {
        std::string why = error ? error->message : "unknown error";
        if (error)
            g_error_free(error);
        throw std::runtime_error("cannot add a device to the testbed: " + why);
    }
}

} // namespace

bool TUsbTestbed::InMockEnvironment(std::string& why) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        why = "run this test under umockdev-wrapper (LD_PRELOAD lacks libumockdev-preload)";
        return false;
    }
    return true;
}

// The root hub goes in first, so the bus folder exists whether or not the detector is plugged.
TUsbTestbed::TUsbTestbed(TSimDevice& sim) : Sim(sim), Bed(umockdev_testbed_new()), Handler(sim, Mutex) {
    SysPath = DetectorPath;
    AddRecord(Bed, RootHubRecord(RootHubPath));
    Handler.OnDeviceLost = [this] { RemoveDetector(); };
    std::lock_guard<std::mutex> lock(Mutex);
    if (Sim.Settings.Plugged)
        AddDetector();
}

TUsbTestbed::~TUsbTestbed() {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        // Cleared under the lock, so an ioctl finishing at that moment cannot call into a testbed
        // being destroyed.
        Handler.OnDeviceLost = nullptr;
    }
    g_object_unref(Bed);
}

void TUsbTestbed::AddDetector() {
    // Starts at 2 because the root hub holds 1, so the first plug gets 002 and a replug gets 003.
    int devnum = NextDevnum++;
    AddRecord(Bed, DetectorRecord(SysPath, devnum));
    DevNode = UsbDevNode(DetectorBus, devnum);
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(Bed, DevNode.c_str(), Handler.Object(), &error)) {
        std::string why = error ? error->message : "unknown error";
        if (error)
            g_error_free(error);
        throw std::runtime_error("cannot attach the usbfs handler: " + why);
    }
    Handler.LiveNode = DevNode;
    Handler.LiveDevnum = devnum;
    // A fresh device is unconfigured until a set-configuration request arrives, and transfers and
    // claims fail until then.
    Handler.Configuration = 0;
    // Adding the device to the testbed sends its "add" uevent.
}

void TUsbTestbed::RemoveDetector() {
    // Already removed, as when the handler's OnDeviceLost ran before Unplug.
    if (DevNode.empty())
        return;
    // The event is built from the device's sysfs folder, so it goes out before the folder does.
    umockdev_testbed_uevent(Bed, SysPath.c_str(), "remove");
    umockdev_testbed_remove_device(Bed, SysPath.c_str());
    Handler.LiveNode.clear();
    Handler.LiveDevnum = 0;
    DevNode.clear();
}

void TUsbTestbed::Plug() {
    std::lock_guard<std::mutex> lock(Mutex);
    Sim.Plug();
    if (DevNode.empty())
        AddDetector();
}

void TUsbTestbed::HideNode() {
    std::lock_guard<std::mutex> lock(Mutex);
    gchar* root = umockdev_testbed_get_root_dir(Bed);
    std::string node = std::string(root) + DevNode;
    g_free(root);
    if (DevNode.empty() || std::remove(node.c_str()) != 0)
        throw std::runtime_error("cannot take the device node away: " + node);
}

void TUsbTestbed::Unplug() {
    std::lock_guard<std::mutex> lock(Mutex);
    // The simulator is unplugged first, so any later request on the old node fails the handler's
    // Alive check.
    Sim.Unplug();
    RemoveDetector();
}
