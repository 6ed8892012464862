/*
 * Builds the standard USB device and configuration descriptors byte by byte for the detector and
 * the root hub, and wraps each set in the testbed's text device record. DetectorRecord and
 * RootHubRecord pass their descriptors to Record, which writes them as the device node's contents
 * and as the descriptors attribute. Record also writes the bus, the device number and the
 * major:minor numbers derived from them.
 */
#include "UsbDescriptors.h"

#include <cstdio>

namespace {

// Little-endian, as USB descriptors store words: 0x0200 goes out as 00 02.
void Put16(TDescriptorBytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void DeviceDescriptor(TDescriptorBytes& b, uint8_t cls, uint16_t usb, uint16_t vendor, uint16_t product,
                      uint16_t release) {
    // Length 18 and type 1. The other fields follow in the standard order: bcdUSB, class,
    // subclass, protocol, endpoint 0 packet size, the three IDs, then the string indexes and the
    // configuration count.
    b.insert(b.end(), {18, 1});
    Put16(b, usb);
    b.insert(b.end(), {cls, 0, 0, 64});
    Put16(b, vendor);
    Put16(b, product);
    Put16(b, release);
    b.insert(b.end(), {0, 0, 0, 1}); // no strings, one configuration
}

struct TEndpoint {
    uint8_t Address;
    uint8_t Attributes;
    uint16_t MaxPacket;
    uint8_t Interval;
};

void Configuration(TDescriptorBytes& b, uint8_t ifClass, std::initializer_list<TEndpoint> endpoints) {
    // wTotalLength covers the configuration, interface and endpoint descriptors together. The
    // detector's two endpoints give 9 + 9 + 14 = 32, and the root hub's one endpoint gives 25.
    uint16_t total = uint16_t(9 + 9 + 7 * endpoints.size());
    b.insert(b.end(), {9, 2});
    Put16(b, total);
    b.insert(b.end(), {1, 1, 0, 0x80, 50}); // one interface, configuration 1, bus powered, 100 mA
    // Interface 0, alternate setting 0, with as many endpoints as are listed.
    b.insert(b.end(), {9, 4, 0, 0, uint8_t(endpoints.size()), ifClass, 0, 0, 0});
    for (const TEndpoint& e : endpoints) {
        b.insert(b.end(), {7, 5, e.Address, e.Attributes});
        Put16(b, e.MaxPacket);
        b.push_back(e.Interval);
    }
}

std::string Hex(const TDescriptorBytes& b) {
    std::string s;
    char two[3];
    for (uint8_t v : b) {
        std::snprintf(two, sizeof two, "%02X", v);
        s += two;
    }
    return s;
}

std::string Record(const std::string& sysPath, int devnum, const TDescriptorBytes& desc,
                   const std::string& specific) {
    char num[8];
    std::snprintf(num, sizeof num, "%03d", devnum);
    // Drops the leading "/dev/", giving names such as bus/usb/001/002 for the N: line and DEVNAME.
    std::string node = UsbDevNode(DetectorBus, devnum).substr(5);
    // Device number 2 on bus 1 gives minor 1; by this formula each bus spans 128 minors.
    int minor = (DetectorBus - 1) * 128 + devnum - 1;
    // The testbed wants the path below /sys without that prefix.
    std::string path = sysPath.substr(4);
    return "P: " + path + "\nN: " + node + "=" + Hex(desc) + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" +
           "E: DEVNAME=/dev/" + node + "\nE: BUSNUM=001\nE: DEVNUM=" + num +
           "\nE: MAJOR=189\nE: MINOR=" + std::to_string(minor) +
           "\nA: busnum=" + std::to_string(DetectorBus) + "\nA: devnum=" + std::to_string(devnum) +
           "\nA: dev=189:" + std::to_string(minor) +
           "\nA: bNumConfigurations=1\nA: bConfigurationValue=1\nA: bMaxPacketSize0=64\nA: speed=12\nH: " +
           "descriptors=" + Hex(desc) + "\n" + specific;
}

} // namespace

TDescriptorBytes DetectorDescriptors() {
    TDescriptorBytes b;
    DeviceDescriptor(b, 0, 0x0200, 0x1333, 0x0001, 0x0100);
    Configuration(b, 0xFF, {{0x02, 2, 64, 0}, {0x81, 2, 64, 0}});
    return b;
}

TDescriptorBytes RootHubDescriptors() {
    TDescriptorBytes b;
    DeviceDescriptor(b, 9, 0x0200, 0x1D6B, 0x0002, 0x0601);
    Configuration(b, 9, {{0x81, 3, 4, 12}});
    return b;
}

std::string UsbDevNode(int bus, int devnum) {
    char path[32];
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03d/%03d", bus, devnum);
    return path;
}

std::string DetectorRecord(const std::string& sysPath, int devnum) {
    return Record(sysPath, devnum, DetectorDescriptors(),
                  "E: PRODUCT=1333/1/100\nE: TYPE=0/0/0\nE: ID_VENDOR_ID=1333\nE: ID_MODEL_ID=0001\n"
                  "A: idVendor=1333\nA: idProduct=0001\nA: bcdDevice=0100\nA: bDeviceClass=00\n");
}

std::string RootHubRecord(const std::string& sysPath) {
    return Record(sysPath, 1, RootHubDescriptors(),
                  "E: PRODUCT=1d6b/2/601\nE: TYPE=9/0/1\nA: idVendor=1d6b\nA: idProduct=0002\n"
                  "A: bcdDevice=0601\nA: bDeviceClass=09\n");
}
