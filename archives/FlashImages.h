#pragma once
// Both device memories copied byte for byte into two files of a folder, for inspection and
// archiving of a detector's flash: "ArcFlash0.image" holds the system memory, "ArcFlash1.image"
// the program archive, each exactly as long as its memory, without a header.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TUSBConnection;

// The largest memory taken for real; a bigger figure is a garbled identity record.
inline constexpr uint32_t MaxImageBytes = 256u << 20;

// folder joined with "ArcFlash<memory>.image".
std::string FlashImagePath(const std::string& folder, int memory);

struct TFlashImageProgress {
    std::function<void(int)> Current; // the memory being read: 0, then after each piece, to 100
    std::function<void(int)> Total;   // 50 after memory 0, 100 after memory 1
};

// What DownloadFlashImages refuses before it reads the device, checked alone so a window can
// refuse before it opens: the folder (empty or missing), and with it the sizes.
void CheckFlashImageFolder(const std::string& folder);
void CheckFlashImageTarget(const std::array<uint32_t, 2>& sizes, const std::string& folder);

// Reads memory 0, then memory 1, from address 0 (sizes[m] bytes each) and writes each into its
// file. Each file is written under a temporary name and both are renamed over any earlier images
// only when both memories were read and written whole, so a failure leaves the folder's images as
// they were and no partial file behind.
// Throws TKestaError before the device is read for an empty or missing folder (IDS_ImageFolderEmpty,
// IDS_ImageFolderMissing) or unusable sizes (IDS_ImageSizeInvalid); TDeviceError when a read fails;
// TKestaError (IDS_ImageWriteFailed) when a file cannot be written.
void DownloadFlashImages(TUSBConnection& usb, const std::array<uint32_t, 2>& sizes, const std::string& folder,
                         const TFlashImageProgress& progress = {});
