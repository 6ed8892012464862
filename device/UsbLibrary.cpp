#include "UsbApi.h"

#include <dlfcn.h>

namespace {

const char* const LibraryName = "libusb-0.1.so.4";

template <typename F> bool Resolve(void* lib, const char* name, F& slot, std::string& error) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    if (!slot)
        error = std::string("the USB library lacks ") + name;
    return slot != nullptr;
}

} // namespace

bool LoadUsbLibrary(const char* name, TUsbApi& api, std::string& error) {
    void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error = std::string("cannot load ") + name + ": " + (why ? why : "unknown error") +
                " (install the libusb-0.1-4 package)";
        return false;
    }
    TUsbApi t;
    bool ok = Resolve(lib, "usb_init", t.Init, error) &&
              Resolve(lib, "usb_find_busses", t.FindBusses, error) &&
              Resolve(lib, "usb_find_devices", t.FindDevices, error) &&
              Resolve(lib, "usb_get_busses", t.GetBusses, error) && Resolve(lib, "usb_open", t.Open, error) &&
              Resolve(lib, "usb_set_configuration", t.SetConfiguration, error) &&
              Resolve(lib, "usb_claim_interface", t.ClaimInterface, error) &&
              Resolve(lib, "usb_bulk_write", t.BulkWrite, error) &&
              Resolve(lib, "usb_bulk_read", t.BulkRead, error) &&
              Resolve(lib, "usb_release_interface", t.ReleaseInterface, error) &&
              Resolve(lib, "usb_close", t.Close, error);
    if (!ok) {
        dlclose(lib);
        return false;
    }
    api = t;
    return true;
}

const TUsbApi* LoadLibUsb(std::string& error) {
    static TUsbApi api;
    static std::string loadError;
    static bool loaded = LoadUsbLibrary(LibraryName, api, loadError);
    error = loadError;
    return loaded ? &api : nullptr;
}
