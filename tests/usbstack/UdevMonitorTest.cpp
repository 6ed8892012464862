// Plug and unplug as uevents on a libudev monitor, filtered as the window's watcher filters them,
// and the connection check each event runs, through the real libusb.
#include "StackTestCase.h"

#include "DeviceCommands.h"
#include "Error.h"
#include "SimDevice.h"
#include "SimStore.h"
#include "UsbConnection.h"

#include <gtest/gtest.h>

#include <libudev.h>
#include <memory>
#include <poll.h>

namespace {

struct TUevent {
    std::string Action;
    std::string SysPath;
    std::string DevNode;
};

// A monitor on the "udev" netlink group for USB devices; the testbed's preload library turns
// the netlink socket into one its uevents reach.
class TUsbMonitor {
public:
    TUsbMonitor() : Udev(udev_new()) {
        Monitor = Udev ? udev_monitor_new_from_netlink(Udev, "udev") : nullptr;
        Ok = Monitor && udev_monitor_filter_add_match_subsystem_devtype(Monitor, "usb", "usb_device") >= 0 &&
             udev_monitor_enable_receiving(Monitor) >= 0;
    }
    ~TUsbMonitor() {
        if (Monitor)
            udev_monitor_unref(Monitor);
        if (Udev)
            udev_unref(Udev);
    }
    bool Ok = false;

    // The next event; an empty action when none comes within the bound.
    TUevent Next() {
        TUevent e;
        pollfd p{udev_monitor_get_fd(Monitor), POLLIN, 0};
        if (poll(&p, 1, 10000) != 1)
            return e;
        if (udev_device* dev = udev_monitor_receive_device(Monitor)) {
            auto text = [](const char* s) { return std::string(s ? s : ""); };
            e = {text(udev_device_get_action(dev)), text(udev_device_get_syspath(dev)),
                 text(udev_device_get_devnode(dev))};
            udev_device_unref(dev);
        }
        return e;
    }

private:
    udev* Udev;
    udev_monitor* Monitor = nullptr;
};

class UdevMonitorTest : public TStackTestCase {
protected:
    void SetUp() override {
        StartTestbed(false);
        ASSERT_FALSE(HasFatalFailure());
        Monitor = std::make_unique<TUsbMonitor>();
        ASSERT_TRUE(Monitor->Ok);
    }

    std::unique_ptr<TUsbMonitor> Monitor;
};

TEST_F(UdevMonitorTest, PlugEventsRunTheConnectionCheckWhichOpensAndDropsTheDetector) {
    EXPECT_FALSE(Usb.CheckConnection()) << "nothing plugged yet";
    const std::vector<std::string> opened = {"set configuration 1", "claim interface 0"};

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Bed->Plug();
        TUevent add = Monitor->Next();
        EXPECT_EQ(add.Action, "add");
        EXPECT_EQ(add.SysPath, Bed->DetectorSysPath());
        // A replugged device comes back under the next device number.
        EXPECT_EQ(add.DevNode, round == 0 ? "/dev/bus/usb/001/002" : "/dev/bus/usb/001/003");

        Bed->Usbfs().Requests.clear();
        EXPECT_TRUE(Usb.CheckConnection());
        EXPECT_TRUE(Usb.Connected);
        EXPECT_EQ(Bed->Usbfs().Requests, opened);
        EXPECT_EQ(Bed->Usbfs().Configuration, 1);
        EXPECT_TRUE(IsServiceReady(Usb));
        EXPECT_TRUE(QueryDeviceInfo(Usb).HasSystemProgram());

        // A second check with nothing changed neither reports a change nor reopens.
        Bed->Usbfs().Requests.clear();
        EXPECT_FALSE(Usb.CheckConnection());
        EXPECT_TRUE(Bed->Usbfs().Requests.empty());

        Bed->Unplug();
        TUevent remove = Monitor->Next();
        EXPECT_EQ(remove.Action, "remove");
        EXPECT_EQ(remove.SysPath, Bed->DetectorSysPath());
        EXPECT_TRUE(Usb.CheckConnection());
        EXPECT_FALSE(Usb.Connected);
    }
}

// A transfer that pulls the detector out sends the removal as the kernel would.
TEST_F(UdevMonitorTest, UnplugDuringATransferSendsTheRemoveEvent) {
    Bed->Plug();
    ASSERT_EQ(Monitor->Next().Action, "add");
    ASSERT_TRUE(Usb.CheckConnection());
    Sim.Faults.push_back({TSimFaultKind::Unplug, Sim.TransferCount() + 1});
    EXPECT_THROW(QueryDeviceInfo(Usb), TDeviceError);
    EXPECT_EQ(Monitor->Next().Action, "remove");
    EXPECT_TRUE(Usb.CheckConnection());
    EXPECT_FALSE(Usb.Connected);
}

} // namespace
