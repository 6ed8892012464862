#include "UsbApi.h"

#include <dlfcn.h>

namespace {

const char* const LibraryName = "libusb-0.1.so.4";

template <typename F> bool Resolve(void* lib, const char* name, F& slot, std::string& error) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    if (!slot)
        error = std::string(LibraryName) + " lacks " + name;
    return slot != nullptr;
}

} // namespace

const TUsbApi* LoadLibUsb(std::string& error) {
    static TUsbApi api;
    static bool loaded = false;
    static std::string loadError;
    if (!loaded) {
        loaded = true;
        void* lib = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            loadError = std::string("cannot load ") + LibraryName + ": " + (why ? why : "unknown error") +
                        " (install the libusb-0.1-4 package)";
        } else {
            TUsbApi t;
            bool ok = Resolve(lib, "usb_init", t.Init, loadError) &&
                      Resolve(lib, "usb_find_busses", t.FindBusses, loadError) &&
                      Resolve(lib, "usb_find_devices", t.FindDevices, loadError) &&
                      Resolve(lib, "usb_get_busses", t.GetBusses, loadError) &&
                      Resolve(lib, "usb_open", t.Open, loadError) &&
                      Resolve(lib, "usb_set_configuration", t.SetConfiguration, loadError) &&
                      Resolve(lib, "usb_claim_interface", t.ClaimInterface, loadError) &&
                      Resolve(lib, "usb_bulk_write", t.BulkWrite, loadError) &&
                      Resolve(lib, "usb_bulk_read", t.BulkRead, loadError) &&
                      Resolve(lib, "usb_release_interface", t.ReleaseInterface, loadError) &&
                      Resolve(lib, "usb_close", t.Close, loadError);
            if (ok) {
                api = t;
                loadError.clear();
            } else {
                dlclose(lib);
            }
        }
    }
    error = loadError;
    return loadError.empty() ? &api : nullptr;
}
