#pragma once
// What the detector and the bus's root hub present to usbfs: the descriptor bytes the kernel
// serves from the device node, and the device record (sysfs attributes, udev properties, node)
// for the testbed.
#include <cstdint>
#include <string>
#include <vector>

using TDescriptorBytes = std::vector<uint8_t>;

constexpr int DetectorBus = 1;
constexpr int DetectorMajor = 189; // usb_device nodes

// Device descriptor, configuration 1, interface 0 with bulk endpoints 0x02 OUT and 0x81 IN of
// 64-byte packets, as a full-speed detector reports them.
TDescriptorBytes DetectorDescriptors();
// The root hub that keeps the bus folder present while nothing is plugged.
TDescriptorBytes RootHubDescriptors();

// A device record in the testbed's text format: the sysfs folder, its attributes, its udev
// properties and /dev/bus/usb/BBB/DDD holding the descriptors.
std::string DetectorRecord(const std::string& sysPath, int devnum);
std::string RootHubRecord(const std::string& sysPath);

// "/dev/bus/usb/001/005"
std::string UsbDevNode(int bus, int devnum);
