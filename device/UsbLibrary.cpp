/*
 * Loads libusb-0.1 at run time with dlopen and fills a TUsbApi table by looking up each of its
 * calls by name, then adds a sysfs scan as the ListedBySystem entry. LoadLibUsb does the loading
 * once per process through function-local statics, so every later call returns the same table or
 * the same error text.
 */
#include "UsbApi.h"

#include <dlfcn.h>
#include <filesystem>
#include <fstream>

namespace {

const char* const LibraryName = "libusb-0.1.so.4";

// The dlsym result is cast to the slot's own pointer type. Called in a chain of &&, so the first
// missing symbol stops the lookups and error names only that one.
template <typename F> bool Resolve(void* lib, const char* name, F& slot, std::string& error) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    if (!slot)
        error = std::string("the USB library lacks ") + name;
    return slot != nullptr;
}

// A sysfs attribute holding a 16-bit number in hex, as idVendor and idProduct do.
bool HexAttribute(const std::filesystem::path& path, uint16_t& value) {
    std::ifstream in(path);
    std::string text;
    // More than four digits is refused so the value fits in 16 bits; "1333" gives
    // ((1*16+3)*16+3)*16+3 = 4915, that is 0x1333.
    if (!(in >> text) || text.empty() || text.size() > 4)
        return false;
    unsigned v = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return false;
        v = v * 16 + unsigned(digit);
    }
    value = uint16_t(v);
    return true;
}

} // namespace

bool UsbDeviceListedInSysfs(uint16_t vendor, uint16_t product) {
    std::error_code ec;
    // The error_code form means a missing or unreadable folder ends the loop with false instead of
    // throwing. Entries with no idVendor file, such as interfaces, fail HexAttribute and are
    // skipped.
    for (std::filesystem::directory_iterator it("/sys/bus/usb/devices", ec), end; !ec && it != end;
         it.increment(ec)) {
        uint16_t v = 0, p = 0;
        if (HexAttribute(it->path() / "idVendor", v) && HexAttribute(it->path() / "idProduct", p) &&
            v == vendor && p == product)
            return true;
    }
    return false;
}

bool LoadUsbLibrary(const char* name, TUsbApi& api, std::string& error) {
    // RTLD_NOW resolves every symbol at load time, so a library with unmet dependencies fails here
    // rather than at its first call.
    void* lib = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error = std::string("cannot load ") + name + ": " + (why ? why : "unknown error") +
                " (install the libusb-0.1-4 package)";
        return false;
    }
    // Filled locally and copied into api only when every call resolved, so a failure leaves the
    // caller's table as it was.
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
    t.ListedBySystem = UsbDeviceListedInSysfs;
    api = t;
    return true;
}

const TUsbApi* LoadLibUsb(std::string& error) {
    static TUsbApi api;
    static std::string loadError;
    // Initialised on the first call only; a failed load is remembered and never tried again.
    static bool loaded = LoadUsbLibrary(LibraryName, api, loadError);
    error = loadError;
    return loaded ? &api : nullptr;
}
