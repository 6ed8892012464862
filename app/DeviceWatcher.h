#pragma once
// Tells the window that a USB device arrived or left. On Linux the notice comes from a udev
// monitor read on the event loop; where no udev daemon runs, a 1 s timer asks instead (the check
// it triggers compares presence, so a tick without a change costs one bus scan). The simulator
// reports its plug and unplug through Notify, the same way the monitor does.
#include <QObject>
#include <QTimer>

struct udev;
struct udev_monitor;
class QSocketNotifier;

class TDeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit TDeviceWatcher(QObject* parent = nullptr);
    ~TDeviceWatcher() override;

    // Watches the system's USB devices: the udev monitor, or the poll when there is none.
    void StartSystemMonitor();
    bool Polling() const { return PollTimer.isActive(); }

    // A device arrived or left; DeviceChanged follows from the event loop, never from inside the caller.
    void Notify();

signals:
    void DeviceChanged();

private:
    void ReadMonitor();

    udev* Udev = nullptr;
    udev_monitor* Monitor = nullptr;
    QSocketNotifier* MonitorNotifier = nullptr;
    QTimer PollTimer;
};
