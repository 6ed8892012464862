#pragma once
// Answers the usbdevfs requests of the detector's device node the way the kernel does, with the
// simulated detector behind the bulk endpoints. Hooked into the testbed as its ioctl handler, so
// the real libusb-0.1 talks to the simulator through open/read/ioctl as it would to hardware.
//
// Requests arrive on the testbed's worker thread while the calling thread waits in its ioctl();
// every request holds the mutex shared with the testbed, which guards the detector.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
class TSimDevice;

// One bulk transfer as the device saw it.
struct TUrbRecord {
    uint8_t Endpoint = 0;
    int Length = 0; // bytes offered (IN) or sent (OUT)
    int Actual = 0;
    int Status = 0;
};

class TUsbfsHandler {
public:
    TUsbfsHandler(TSimDevice& sim, std::mutex& mutex);
    ~TUsbfsHandler();
    TUsbfsHandler(const TUsbfsHandler&) = delete;
    TUsbfsHandler& operator=(const TUsbfsHandler&) = delete;

    UMockdevIoctlBase* Object() const { return Handler; }

    // The node of the plugged detector; clients that opened another one see a vanished device.
    // Set under the mutex.
    std::string LiveNode;
    int LiveDevnum = 0;
    // Called under the mutex when a transfer pulled the detector out (an injected unplug).
    std::function<void()> OnDeviceLost;

    // The node as a user without write access opens it (udev's default 0664, no access rule):
    // libusb falls back to reading, so the scan still sees the device, and the kernel refuses
    // every request on such a file with EPERM. Set while no client is inside a request.
    bool ReadOnlyNode = false;

    // Read these under the mutex, or while no client is inside a request.
    int Configuration = 0;
    std::vector<std::string> Requests; // "set configuration 1", "claim interface 0", ...
    std::vector<TUrbRecord> Urbs;
    std::vector<unsigned long> Unanswered; // requests not modelled, or that would hang the kernel

    bool HandleIoctl(UMockdevIoctlClient* client);

private:
    struct TClient;
    TClient& Client(UMockdevIoctlClient* client);
    bool Alive(UMockdevIoctlClient* client) const;
    long SubmitUrb(TClient& state, UMockdevIoctlClient* client, int& err);
    long ReapUrb(TClient& state, UMockdevIoctlClient* client, bool alive, int& err);
    long DiscardUrb(TClient& state, UMockdevIoctlClient* client, int& err);

    TSimDevice& Sim;
    std::mutex& Mutex;
    UMockdevIoctlBase* Handler = nullptr;
};
