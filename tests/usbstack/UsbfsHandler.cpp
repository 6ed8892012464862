/*
 * Answers usbdevfs ioctls on the detector's node in place of the kernel, running bulk transfers
 * synchronously through the simulator. A GObject subclass of UMockdevIoctlBase routes each ioctl
 * to its owning TUsbfsHandler. HandleIoctl works under the testbed's mutex and completes each
 * request once. A submitted URB is queued by its client address, as completed or, on a time-out,
 * as pending; reaps return completed ones in order, and a discard makes a pending one reapable.
 */
#include "UsbfsHandler.h"

#include "SimDevice.h"

#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

extern "C" {
// Parent comes first, so pointers to the base and to this object convert into each other.
struct TSimUsbfsObject {
    UMockdevIoctlBase Parent;
    TUsbfsHandler* Owner;
};
struct TSimUsbfsObjectClass {
    UMockdevIoctlBaseClass Parent;
};
}

// Defines kesta_sim_usbfs_get_type and requires the _init and _class_init functions below.
G_DEFINE_TYPE(TSimUsbfsObject, kesta_sim_usbfs, UMOCKDEV_TYPE_IOCTL_BASE)

namespace {

gboolean SimUsbfsIoctl(UMockdevIoctlBase* base, UMockdevIoctlClient* client) {
    TUsbfsHandler* owner = reinterpret_cast<TSimUsbfsObject*>(base)->Owner;
    // Owner is cleared when the handler is destroyed, and late ioctls then see the device as gone.
    if (!owner) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    return owner->HandleIoctl(client);
}

// A resolved view of client memory; the testbed copies it back when the request completes.
class TClientMemory {
public:
    // A zero length resolves nothing and leaves the object false, so callers with empty buffers
    // must check the length first. On failure the GError is dropped, and only the null Data shows
    // it.
    TClientMemory(UMockdevIoctlData* parent, size_t offset, size_t len) {
        GError* error = nullptr;
        if (len)
            Data = umockdev_ioctl_data_resolve(parent, offset, len, &error);
        if (error)
            g_error_free(error);
    }
    ~TClientMemory() {
        if (Data)
            g_object_unref(Data);
    }
    TClientMemory(const TClientMemory&) = delete;
    TClientMemory& operator=(const TClientMemory&) = delete;

    explicit operator bool() const { return Data != nullptr; }
    uint8_t* Bytes() const { return Data->data; }
    UMockdevIoctlData* Raw() const { return Data; }

private:
    UMockdevIoctlData* Data = nullptr;
};

// Reads the raw pointer the client passed, zero-extended if shorter than 8 bytes. The URB's
// address serves as its identity between submit, discard and reap.
uint64_t PointerValue(UMockdevIoctlData* arg) {
    uint64_t value = 0;
    std::memcpy(&value, arg->data, std::min<size_t>(sizeof value, size_t(arg->data_len)));
    return value;
}

} // namespace

static void kesta_sim_usbfs_init(TSimUsbfsObject* self) {
    self->Owner = nullptr;
}

static void kesta_sim_usbfs_class_init(TSimUsbfsObjectClass* klass) {
    reinterpret_cast<UMockdevIoctlBaseClass*>(klass)->handle_ioctl = SimUsbfsIoctl;
}

// URBs of one open handle, by their address in the client: finished ones wait to be reaped,
// pending ones (a transfer the device never answered) wait to be discarded.
struct TUsbfsHandler::TClient {
    std::deque<uint64_t> Completed;
    std::vector<uint64_t> Pending;
};

TUsbfsHandler::TUsbfsHandler(TSimDevice& sim, std::mutex& mutex) : Sim(sim), Mutex(mutex) {
    auto* object = static_cast<TSimUsbfsObject*>(g_object_new(kesta_sim_usbfs_get_type(), nullptr));
    object->Owner = this;
    Handler = &object->Parent;
}

TUsbfsHandler::~TUsbfsHandler() {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        reinterpret_cast<TSimUsbfsObject*>(Handler)->Owner = nullptr;
    }
    g_object_unref(Handler);
}

TUsbfsHandler::TClient& TUsbfsHandler::Client(UMockdevIoctlClient* client) {
    // Each open handle gets its own queues, attached to the client object and deleted with it.
    auto* state = static_cast<TClient*>(g_object_get_data(G_OBJECT(client), "kesta-usbfs"));
    if (!state) {
        state = new TClient;
        g_object_set_data_full(G_OBJECT(client), "kesta-usbfs", state,
                               [](gpointer p) { delete static_cast<TClient*>(p); });
    }
    return *state;
}

bool TUsbfsHandler::Alive(UMockdevIoctlClient* client) const {
    const char* node = umockdev_ioctl_client_get_devnode(client);
    // A handle opened on an earlier plug's node stays dead, such as one on 002 after a replug to
    // 003.
    return Sim.Settings.Plugged && node && LiveNode == node;
}

bool TUsbfsHandler::HandleIoctl(UMockdevIoctlClient* client) {
    std::lock_guard<std::mutex> lock(Mutex);
    unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    TClient& state = Client(client);
    bool alive = Alive(client);
    long result = 0;
    int err = 0;
    auto fail = [&](int code) {
        result = -1;
        err = code;
    };

    // Finished transfers can be reaped after the device is gone; everything else fails then.
    if (ReadOnlyNode) {
        fail(EPERM);
    } else if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
        result = ReapUrb(state, client, alive, err);
    } else if (!alive) {
        fail(ENODEV);
    } else if (request == USBDEVFS_CONNECTINFO) {
        TClientMemory info(arg, 0, sizeof(usbdevfs_connectinfo));
        if (!info)
            fail(EFAULT);
        else {
            usbdevfs_connectinfo ci{};
            ci.devnum = unsigned(LiveDevnum);
            ci.slow = 0;
            std::memcpy(info.Bytes(), &ci, sizeof ci);
        }
    } else if (request == USBDEVFS_SETCONFIGURATION || request == USBDEVFS_CLAIMINTERFACE ||
               request == USBDEVFS_RELEASEINTERFACE) {
        TClientMemory value(arg, 0, sizeof(unsigned int));
        unsigned int v = 0;
        if (value)
            std::memcpy(&v, value.Bytes(), sizeof v);
        if (!value) {
            fail(EFAULT);
        } else if (request == USBDEVFS_SETCONFIGURATION) {
            // Configuration 1 is the only one; 0 leaves the device unconfigured.
            if (v <= 1) {
                Configuration = int(v);
                Requests.push_back("set configuration " + std::to_string(v));
            } else {
                fail(EINVAL);
            }
        } else if (Configuration != 1 || v != 0) {
            fail(ENOENT); // no such interface in the active configuration
        } else {
            Requests.push_back(std::string(request == USBDEVFS_CLAIMINTERFACE ? "claim" : "release") +
                               " interface " + std::to_string(v));
        }
    } else if (request == USBDEVFS_SUBMITURB) {
        result = SubmitUrb(state, client, err);
    } else if (request == USBDEVFS_DISCARDURB) {
        result = DiscardUrb(state, client, err);
    } else if (request == USBDEVFS_IOCTL) {
        // A request for the interface's kernel driver (the hub port query): there is none.
        fail(ENOTTY);
    } else {
        // Any request not handled above is logged here for TearDown, which expects none.
        Unanswered.push_back(request);
        fail(ENOTTY);
    }
    umockdev_ioctl_client_complete(client, result, err);
    return true;
}

long TUsbfsHandler::SubmitUrb(TClient& state, UMockdevIoctlClient* client, int& err) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // The argument is the URB pointer itself, and its value is what a later reap hands back.
    uint64_t address = PointerValue(arg);
    TClientMemory urbMemory(arg, 0, sizeof(usbdevfs_urb));
    if (!urbMemory) {
        err = EFAULT;
        return -1;
    }
    usbdevfs_urb urb;
    std::memcpy(&urb, urbMemory.Bytes(), sizeof urb);
    if (urb.type != USBDEVFS_URB_TYPE_BULK || urb.buffer_length < 0) {
        err = EINVAL;
        return -1;
    }
    // Only the two bulk endpoints of DetectorDescriptors exist, and only in configuration 1.
    if (Configuration != 1 || (urb.endpoint != 0x02 && urb.endpoint != 0x81)) {
        err = ENOENT;
        return -1;
    }
    int len = urb.buffer_length;
    // Resolves the data that the URB's buffer field points at, so the simulator reads or writes
    // client memory directly.
    TClientMemory buffer(urbMemory.Raw(), offsetof(usbdevfs_urb, buffer), size_t(len));
    if (len && !buffer) {
        err = EFAULT;
        return -1;
    }
    uint8_t none = 0;
    uint8_t* bytes = len ? buffer.Bytes() : &none;
    bool in = (urb.endpoint & 0x80) != 0;
    int moved = in ? Sim.BulkRead(bytes, len) : Sim.BulkWrite(bytes, len);
    // Checked after the transfer, so an unplug fault fired during it counts. A failed transfer
    // then ends with -ESHUTDOWN instead of its own error, while one that moved bytes still reports
    // them.
    bool lost = !Sim.Settings.Plugged;

    int status = 0, actual = 0;
    bool pending = false;
    if (moved >= 0) {
        actual = moved;
    } else if (lost) {
        status = -ESHUTDOWN; // the host controller gives back what was in flight at a disconnect
    } else if (moved == -ETIMEDOUT) {
        // The device never answers it: the transfer stays queued until the caller gives up.
        pending = true;
        status = -EINPROGRESS;
    } else {
        status = moved;
    }
    // Every accepted URB is logged, failed and pending ones included.
    Urbs.push_back({urb.endpoint, len, actual, status});

    // Write back status and length only: the buffer pointer in client memory is left as it was.
    auto* live = reinterpret_cast<usbdevfs_urb*>(urbMemory.Bytes());
    live->status = status;
    live->actual_length = actual;
    if (pending)
        state.Pending.push_back(address);
    else
        state.Completed.push_back(address);
    // Called after queueing and with the mutex held, so the URB can still be reaped once the
    // detector is removed.
    if (lost && OnDeviceLost)
        OnDeviceLost();
    // Submission itself succeeds even when the transfer fails; the caller learns the outcome from
    // the status when reaping.
    return 0;
}

long TUsbfsHandler::ReapUrb(TClient& state, UMockdevIoctlClient* client, bool alive, int& err) {
    // Gone devices answer ENODEV. A blocking reap while a URB is pending returns EAGAIN without
    // being logged.
    if (state.Completed.empty()) {
        // A blocking reap with nothing in flight would sleep forever in the kernel; say so instead.
        err = alive ? EAGAIN : ENODEV;
        if (alive && state.Pending.empty() && umockdev_ioctl_client_get_request(client) == USBDEVFS_REAPURB)
            Unanswered.push_back(USBDEVFS_REAPURB);
        return -1;
    }
    TClientMemory context(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*));
    if (!context) {
        err = EFAULT;
        return -1;
    }
    // First in, first out: URBs are reaped in the order they completed or were discarded.
    uint64_t address = state.Completed.front();
    state.Completed.pop_front();
    std::memcpy(context.Bytes(), &address, sizeof address);
    return 0;
}

long TUsbfsHandler::DiscardUrb(TClient& state, UMockdevIoctlClient* client, int& err) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    uint64_t address = PointerValue(arg);
    auto it = std::find(state.Pending.begin(), state.Pending.end(), address);
    // Only a pending URB can be discarded; one already finished gives EINVAL.
    if (it == state.Pending.end()) {
        err = EINVAL;
        return -1;
    }
    TClientMemory urbMemory(arg, 0, sizeof(usbdevfs_urb));
    if (!urbMemory) {
        err = EFAULT;
        return -1;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbMemory.Bytes());
    // Marks the URB as ended with -ENOENT and nothing moved, and makes it reapable; after a
    // time-out this frees the link for the next command.
    urb->status = -ENOENT;
    urb->actual_length = 0;
    state.Pending.erase(it);
    state.Completed.push_back(address);
    return 0;
}
