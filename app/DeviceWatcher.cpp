/*
 * Turns USB device arrivals and removals into the DeviceChanged signal. StartSystemMonitor opens a
 * udev netlink monitor that only passes usb_device events and reads it through a socket notifier
 * on the event loop. If there is no daemon, or any step of that setup fails, it starts the
 * one-second timer instead, which emits DeviceChanged on every tick. Both the monitor and outside
 * callers go through Notify, which queues the signal.
 */
#include "DeviceWatcher.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <cstring>
#include <libudev.h>

TDeviceWatcher::TDeviceWatcher(QObject* parent) : QObject(parent) {
    // The interval is set here, but the timer only runs if StartSystemMonitor falls back to
    // polling.
    PollTimer.setInterval(1000);
    connect(&PollTimer, &QTimer::timeout, this, &TDeviceWatcher::DeviceChanged);
}

TDeviceWatcher::~TDeviceWatcher() {
    // The notifier goes first, so it stops watching the monitor's descriptor before the monitor is
    // released.
    delete MonitorNotifier;
    if (Monitor)
        udev_monitor_unref(Monitor);
    if (Udev)
        udev_unref(Udev);
}

void TDeviceWatcher::StartSystemMonitor() {
    // Without a running udev daemon the monitor would open fine and stay silent forever. A umockdev
    // testbed delivers its events to the monitor itself, without a daemon.
    bool daemon = QFileInfo::exists("/run/udev/control") || qEnvironmentVariableIsSet("UMOCKDEV_DIR");
    if (daemon && (Udev = udev_new()) != nullptr) {
        Monitor = udev_monitor_new_from_netlink(Udev, "udev");
        if (Monitor && udev_monitor_filter_add_match_subsystem_devtype(Monitor, "usb", "usb_device") >= 0 &&
            udev_monitor_enable_receiving(Monitor) >= 0) {
            MonitorNotifier = new QSocketNotifier(udev_monitor_get_fd(Monitor), QSocketNotifier::Read, this);
            connect(MonitorNotifier, &QSocketNotifier::activated, this, &TDeviceWatcher::ReadMonitor);
            return;
        }
    }
    PollTimer.start();
}

void TDeviceWatcher::ReadMonitor() {
    // Drains every waiting event before returning, until receive yields none. Actions other than
    // add and remove are dropped.
    while (udev_device* dev = udev_monitor_receive_device(Monitor)) {
        const char* action = udev_device_get_action(dev);
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0))
            Notify();
        udev_device_unref(dev);
    }
}

void TDeviceWatcher::Notify() {
    QMetaObject::invokeMethod(this, &TDeviceWatcher::DeviceChanged, Qt::QueuedConnection);
}
